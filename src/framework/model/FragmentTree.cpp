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

/// `collectPeaks` for queries that all overlap the node, so that each node costs one search at most.
void collectOverlapping(const FragmentNode& node, Frame start, int channel, std::span<PeakQuery> queries)
{
    const SoundSummary::Peak peak = node.peaks[channel];
    if (queries.empty() || peak == 0)
        return;

    const Frame end = start + node.length;
    if (queries.size() == 1 && queries[0].from <= start && queries[0].to >= end) {
        queries[0].peak = std::max(queries[0].peak, peak);
    } else if (node.pointer) {
        for (PeakQuery& query : queries) {
            if (query.peak < peak) {
                const Frame from = std::max(query.from, start) - start;
                const Frame to = std::min(query.to, end) - start;
                query.peak = std::max(query.peak, node.pointer->peak(channel, from, to));
            }
        }
    } else {
        // Those that begin before the middle reach into the left, those that end after it into the
        // right: a suffix, of which only the few that straddle the middle begin before it.
        const Frame middle = start + node.left->length;
        const auto split = std::ranges::lower_bound(queries, middle, {}, &PeakQuery::from);
        auto right = split;
        while (right != queries.begin() && std::prev(right)->to > middle)
            --right;
        collectOverlapping(*node.left, start, channel, {queries.begin(), split});
        collectOverlapping(*node.right, middle, channel, {right, queries.end()});
    }
}

} // namespace

void collectPeaks(const FragmentNode& node, Frame start, int channel, std::span<PeakQuery> queries)
{
    const auto first = std::ranges::upper_bound(queries, start, {}, &PeakQuery::to);
    collectOverlapping(
        node, start, channel,
        {first, std::ranges::lower_bound(first, queries.end(), start + node.length, {}, &PeakQuery::from)});
}
