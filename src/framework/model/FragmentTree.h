#pragma once

#include "framework/model/ZVDataFragmentPointer.h"

struct FragmentNode;

/// A sound's fragment pointers in order, as the leaves of a balanced tree. Nodes never change: an edit
/// makes new ones along its path and shares the rest. Null is the empty tree.
using FragmentTree = std::shared_ptr<const FragmentNode>;

// A walk over the tree reads, of each node that it passes, the fields before the pointer, so they come
// first and the fewest cache lines hold them.
struct FragmentNode {
    Peaks peaks;
    Frame length = 0;
    /// A leaf has neither child but the pointer; any other node has both children.
    FragmentTree left;
    FragmentTree right;

    int height = 0;
    /// Every leaf's summary was measured from its samples.
    bool exactPeaks = true;
    std::optional<ZVDataFragmentPointer> pointer;
};

/// A range of frames whose peaks are wanted.
struct PeakQuery {
    Frame from = 0;
    Frame to = 0;
};

/// Ranges, ascending in both ends, and for each the peak of the channels [first, first + channels), at
/// peaks[range * channels + channel - first].
struct PeakQueries {
    std::span<const PeakQuery> ranges;
    int first = 0;
    int channels = 1;
    std::span<SoundSummary::Peak> peaks;
};

FragmentTree leafFor(ZVDataFragmentPointer pointer, int channels);
FragmentTree joinTrees(const FragmentTree& left, const FragmentTree& right);
/// The frames [from, to), as far as they exist.
FragmentTree sliceTree(const FragmentTree& tree, Frame from, Frame to);

const ZVDataFragmentPointer& lastPointer(const FragmentNode& node);
FragmentTree withLastLeaf(const FragmentNode& node, const FragmentTree& leaf);

/// The leaf that holds the frame, which lies within the node, and the frame of the node where it begins.
std::pair<const ZVDataFragmentPointer&, Frame> leafAt(const FragmentNode& node, Frame position);
/// The frames lie within the node.
void readTree(const FragmentNode& node, std::span<std::byte> frames, Frame position, int bytesPerFrame);
/// Raises the queries' peaks to those of a node that begins at frame `start`, in one walk for all the
/// channels.
void collectPeaks(const FragmentNode& node, Frame start, const PeakQueries& queries);
