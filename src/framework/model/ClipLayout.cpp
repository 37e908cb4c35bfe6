#include "framework/model/ClipLayout.h"

#include <cmath>

ClipLayout::ClipLayout(Gaps gaps, Frame length)
    : length_(length)
{
    if (!std::ranges::is_sorted(std::as_const(gaps), {}, &Gap::pos))
        std::stable_sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.pos < b.pos; });

    for (const Gap& gap : std::as_const(gaps)) {
        const auto range = ZVSoundSelection(gap.pos, gap.end()).clampedTo(length);
        const bool partsNothing = range.end() == 0 || range.start() == length;
        if (partsNothing)
            continue;
        if (!gaps_.isEmpty() && range.start() <= gaps_.last().end()) {
            Gap& last = gaps_.last();
            last = {last.pos, std::max(last.end(), range.end()) - last.pos, last.locked || gap.locked};
        } else {
            gaps_.append({range.start(), range.length(), gap.locked});
        }
    }
}

bool ClipLayout::posInGap(Frame frame) const
{
    const auto next = std::ranges::upper_bound(gaps_, frame, {}, &Gap::end);
    return frame < 0 || frame > length_ || (next != gaps_.end() && next->pos <= frame);
}

std::optional<Gap> ClipLayout::gapBefore(Frame frame) const
{
    const auto next = std::ranges::upper_bound(gaps_, frame, {}, &Gap::end);
    return next != gaps_.begin() ? std::optional(*std::prev(next)) : std::nullopt;
}

std::optional<Gap> ClipLayout::gapAfter(Frame frame) const
{
    const auto next = std::ranges::upper_bound(gaps_, frame, {}, &Gap::pos);
    return next != gaps_.end() ? std::optional(*next) : std::nullopt;
}

Frame ClipLayout::gapEndBefore(Frame frame) const
{
    const auto gap = gapBefore(frame);
    return gap ? gap->end() : 0;
}

Frame ClipLayout::gapStartAfter(Frame frame) const
{
    const auto gap = gapAfter(frame);
    return gap ? gap->pos : length_;
}

std::vector<Frame> ClipLayout::boundaries() const
{
    std::vector<Frame> frames{0};
    for (const Gap& gap : gaps_)
        frames.insert(frames.end(), {gap.pos, gap.end()});
    frames.push_back(length_);
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

Frame ClipLayout::gapBoundaryBefore(Frame frame) const
{
    const auto frames = boundaries();
    const auto next = std::ranges::lower_bound(frames, frame);
    return next != frames.begin() ? *std::prev(next) : 0;
}

Frame ClipLayout::gapBoundaryAfter(Frame frame) const
{
    const auto frames = boundaries();
    const auto next = std::ranges::upper_bound(frames, frame);
    return next != frames.end() ? *next : length_;
}

ZVSoundSelection ClipLayout::extendSelection(const ZVSoundSelection& selection, Frame frames) const
{
    if (selection.isEmpty() && posInGap(selection.start()))
        return selection;

    const auto range = selection.clampedTo(length_);
    const Frame lastFrame = std::max(range.start(), range.end() - 1);
    return {range.start() - std::min(frames, range.start() - gapEndBefore(range.start())),
            range.end() + std::min(frames, gapStartAfter(lastFrame) - range.end()), range.mask()};
}

ZVSoundSelection ClipLayout::extendedSelection(const ZVSoundSelection& selection) const
{
    auto range = selection.clampedTo(length_);
    if (range.isEmpty()) {
        const Frame frame = std::min(range.start(), length_ - 1);
        return {gapBoundaryBefore(frame + 1), gapBoundaryAfter(frame), range.mask()};
    }
    for (const Gap& gap : gaps_) {
        if (gap.pos <= range.end() && gap.end() >= range.start())
            range = {std::min(range.start(), gap.pos), std::max(range.end(), gap.end()), range.mask()};
    }
    return range;
}

ClipLayout ClipLayout::slice(Frame from, Frame to) const
{
    Gaps gaps = gaps_;
    for (Gap& gap : gaps)
        gap.pos -= from;
    return {gaps, std::max<Frame>(to - from, 0)};
}

ClipLayout ClipLayout::replaced(const ZVSoundSelection& range, Frame newLength) const
{
    const Frame shift = newLength - range.length();
    Gaps gaps;
    for (const Gap& gap : gaps_) {
        if (gap.pos >= range.end()) {
            gaps.append({gap.pos + shift, gap.length, gap.locked});
        } else if (gap.end() <= range.start()) {
            gaps.append(gap);
        } else {
            if (gap.pos < range.start())
                gaps.append({gap.pos, range.start() - gap.pos, gap.locked});
            if (gap.end() > range.end())
                gaps.append({range.end() + shift, gap.end() - range.end(), gap.locked});
        }
    }
    return {gaps, length_ + shift};
}

ClipLayout ClipLayout::withGap(const Gap& gap) const
{
    return {gaps_ + Gaps{gap}, length_};
}

ClipLayout ClipLayout::scaledTo(Frame length) const
{
    const double ratio = length_ > 0 ? double(length) / double(length_) : 0;
    const auto scale = [ratio](Frame frame) { return Frame(std::llround(double(frame) * ratio)); };
    Gaps gaps = gaps_;
    for (Gap& gap : gaps)
        gap = {scale(gap.pos), scale(gap.end()) - scale(gap.pos), gap.locked};
    return {gaps, length};
}
