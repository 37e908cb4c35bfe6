#include "framework/model/FragmentTree.h"

namespace {

FragmentTree parentOf(const FragmentTree& left, const FragmentTree& right)
{
    auto node = std::make_shared<FragmentNode>();
    node->left = left;
    node->right = right;
    node->height = std::max(left->height, right->height) + 1;
    node->length = left->length + right->length;
    node->peaks = left->peaks;
    node->exactPeaks = left->exactPeaks && right->exactPeaks;
    for (qsizetype channel = 0; channel < node->peaks.size(); ++channel)
        node->peaks[channel] = std::max(node->peaks[channel], right->peaks[channel]);
    return node;
}

/// The parent of two trees whose heights differ by two at most, rotated as in an AVL tree.
FragmentTree balanced(const FragmentTree& left, const FragmentTree& right)
{
    if (left->height > right->height + 1) {
        const FragmentTree& inner = left->right;
        if (left->left->height >= inner->height)
            return parentOf(left->left, parentOf(inner, right));
        return parentOf(parentOf(left->left, inner->left), parentOf(inner->right, right));
    }
    if (right->height > left->height + 1) {
        const FragmentTree& inner = right->left;
        if (right->right->height >= inner->height)
            return parentOf(parentOf(left, inner), right->right);
        return parentOf(parentOf(left, inner->left), parentOf(inner->right, right->right));
    }
    return parentOf(left, right);
}

} // namespace

FragmentTree leafFor(ZVDataFragmentPointer pointer, int channels)
{
    if (pointer.length() <= 0)
        return nullptr;

    auto node = std::make_shared<FragmentNode>();
    node->length = pointer.length();
    for (int channel = 0; channel < channels; ++channel)
        node->peaks.append(pointer.peak(channel, 0, pointer.length()));
    node->exactPeaks = pointer.summaryIsExact();
    node->pointer = std::move(pointer);
    return node;
}

FragmentTree joinTrees(const FragmentTree& left, const FragmentTree& right)
{
    if (!left || !right)
        return left ? left : right;
    if (left->height > right->height + 1)
        return balanced(left->left, joinTrees(left->right, right));
    if (right->height > left->height + 1)
        return balanced(joinTrees(left, right->left), right->right);
    return parentOf(left, right);
}

FragmentTree sliceTree(const FragmentTree& tree, Frame from, Frame to)
{
    if (!tree)
        return nullptr;
    from = std::max<Frame>(from, 0);
    to = std::min(to, tree->length);
    if (from >= to)
        return nullptr;
    if (to - from == tree->length)
        return tree;
    if (tree->pointer)
        return leafFor(tree->pointer->slice(from, to), int(tree->peaks.size()));

    const Frame middle = tree->left->length;
    return joinTrees(sliceTree(tree->left, from, to), sliceTree(tree->right, from - middle, to - middle));
}

const ZVDataFragmentPointer& lastPointer(const FragmentNode& node)
{
    return node.pointer ? *node.pointer : lastPointer(*node.right);
}

FragmentTree withLastLeaf(const FragmentNode& node, const FragmentTree& leaf)
{
    return node.pointer ? leaf : parentOf(node.left, withLastLeaf(*node.right, leaf));
}

std::pair<const ZVDataFragmentPointer&, Frame> leafAt(const FragmentNode& node, Frame position)
{
    const FragmentNode* inner = &node;
    Frame start = 0;
    while (!inner->pointer) {
        const Frame middle = start + inner->left->length;
        if (position < middle) {
            inner = inner->left.get();
        } else {
            inner = inner->right.get();
            start = middle;
        }
    }
    return {*inner->pointer, start};
}

void readTree(const FragmentNode& node, std::span<std::byte> frames, Frame position, int bytesPerFrame)
{
    if (frames.empty())
        return;
    if (node.pointer)
        return node.pointer->readData(frames, position);

    const Frame middle = node.left->length;
    const Frame leftFrames = std::clamp<Frame>(middle - position, 0, std::ssize(frames) / bytesPerFrame);
    const auto leftBytes = std::size_t(leftFrames * bytesPerFrame);
    readTree(*node.left, frames.first(leftBytes), position, bytesPerFrame);
    readTree(*node.right, frames.subspan(leftBytes), position + leftFrames - middle, bytesPerFrame);
}

namespace {

/// `collectPeaks` for the queries [first, end), which all overlap the node, so that each node costs one
/// search at most.
void collectOverlapping(const FragmentNode& node, Frame start, const PeakQueries& queries, std::size_t first,
                        std::size_t end)
{
    // The right child is wanted only once the left is done: on its way meanwhile, it costs no wait then.
    __builtin_prefetch(node.right.get());
    const auto nodePeak = [&](int channel) { return node.peaks[queries.first + channel]; };
    const auto peakOf = [&](std::size_t query, int channel) -> SoundSummary::Peak& {
        return queries.peaks[query * std::size_t(queries.channels) + std::size_t(channel)];
    };
    bool silent = true;
    for (int channel = 0; channel < queries.channels; ++channel)
        silent = silent && nodePeak(channel) == 0;
    if (first == end || silent)
        return;

    const Frame nodeEnd = start + node.length;
    const PeakQuery& only = queries.ranges[first];
    if (end - first == 1 && only.from <= start && only.to >= nodeEnd) {
        for (int channel = 0; channel < queries.channels; ++channel)
            peakOf(first, channel) = std::max(peakOf(first, channel), nodePeak(channel));
    } else if (!node.left) {
        for (std::size_t query = first; query < end; ++query) {
            const Frame from = std::max(queries.ranges[query].from, start) - start;
            const Frame to = std::min(queries.ranges[query].to, nodeEnd) - start;
            for (int channel = 0; channel < queries.channels; ++channel)
                if (peakOf(query, channel) < nodePeak(channel))
                    peakOf(query, channel) = std::max(peakOf(query, channel),
                                                      node.pointer->peak(queries.first + channel, from, to));
        }
    } else {
        // Those that begin before the middle reach into the left, those that end after it into the
        // right: a suffix, of which only the few that straddle the middle begin before it.
        const Frame middle = start + node.left->length;
        const auto ranges = queries.ranges;
        auto split = std::size_t(std::ranges::lower_bound(ranges.begin() + std::ptrdiff_t(first),
                                                          ranges.begin() + std::ptrdiff_t(end), middle, {},
                                                          &PeakQuery::from)
                                 - ranges.begin());
        std::size_t right = split;
        while (right > first && ranges[right - 1].to > middle)
            --right;
        collectOverlapping(*node.left, start, queries, first, split);
        collectOverlapping(*node.right, middle, queries, right, end);
    }
}

} // namespace

void collectPeaks(const FragmentNode& node, Frame start, const PeakQueries& queries)
{
    const auto ranges = queries.ranges;
    const auto first = std::ranges::upper_bound(ranges, start, {}, &PeakQuery::to);
    const auto end = std::ranges::lower_bound(first, ranges.end(), start + node.length, {}, &PeakQuery::from);
    collectOverlapping(node, start, queries, std::size_t(first - ranges.begin()),
                       std::size_t(end - ranges.begin()));
}
