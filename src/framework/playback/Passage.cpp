#include "framework/playback/Passage.h"

#include <cmath>

Passage::Passage(std::optional<Frame> from, std::optional<PlayRange> range, Frame capacity)
    : from(from)
    , range(range)
    , ring(capacity, 2)
{
}

void Passage::mark(Frame frame, double position, double step)
{
    const std::scoped_lock lock(mutex_);
    marks_.push_back({frame, position, step});
}

Frame Passage::positionAfter(Frame frames) const
{
    const std::scoped_lock lock(mutex_);
    Frame position = from.value_or(0);
    if (const auto next = std::ranges::upper_bound(marks_, frames, {}, &Mark::frame);
        next != marks_.begin()) {
        const Mark& mark = *std::prev(next);
        position = std::llround(mark.position + double(frames - mark.frame) * mark.step);
    }
    return range ? range->confine(position) : position;
}

void Passage::noteRendered(Frame streamFrame, Frame frames)
{
    origin_ = streamFrame - rendered_;
    rendered_ += frames;
}

Frame Passage::heardAt(Frame streamFrame) const
{
    const Frame rendered = rendered_;
    return std::clamp<Frame>(streamFrame - origin_, 0, rendered);
}

bool Passage::isOverAt(Frame streamFrame) const
{
    return ring.isClosed() && ring.count() == 0 && heardAt(streamFrame) == rendered_;
}
