#pragma once

#include "framework/model/ZVDataFragmentPointer.h"

struct FragmentNode;

/// A sound's fragment pointers in order, as the leaves of a balanced tree. Nodes never change: an edit
/// makes new ones along its path and shares the rest. Null is the empty tree.
using FragmentTree = std::shared_ptr<const FragmentNode>;

struct FragmentNode {
    /// A leaf has the pointer; any other node has both children.
    std::optional<ZVDataFragmentPointer> pointer;
    FragmentTree left;
    FragmentTree right;

    int height = 0;
    Frame length = 0;
    Peaks peaks;
    /// Every leaf's summary was measured from its samples.
    bool exactPeaks = true;
};

/// A range of frames whose peak is wanted.
struct PeakQuery {
    Frame from = 0;
    Frame to = 0;
    SoundSummary::Peak peak = 0;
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
/// Raises the peaks of queries that are in ascending order, for a node that begins at frame `start`.
void collectPeaks(const FragmentNode& node, Frame start, int channel, std::span<PeakQuery> queries);
