#pragma once

#include "framework/pipeline/RangedSource.h"
#include "framework/playback/TrackRenderer.h"

#include <atomic>

/// What the track readers share: a range of document frames, silent where the track has no sound.
class TrackSource : public RangedSource {
public:
    Frame startPos() const override { return start_; }
    Frame endPos() const override { return end_; }
    /// Any thread.
    void setStart(Frame position) { start_ = position; }
    void setEnd(Frame position) { end_ = position; }

    void start() override { jumpTo(start_); }
    void jumpTo(Frame position) override
    {
        position_ = std::max<Frame>(start_, std::min<Frame>(position, end_));
        renderer_.reset();
    }
    Frame currentPos() const override { return position_; }

protected:
    TrackSource(Frame start, Frame end)
        : start_(start)
        , end_(end)
        , position_(start)
    {
    }

    /// `retrieveData`, of the track in that state.
    Frame render(const TrackState& track, AudioBlock block)
    {
        block = block.first(std::clamp<Frame>(end_ - position_, 0, block.frames()));
        renderer_.render(track, format().native(), position_, block);
        position_ += block.frames();
        return block.frames();
    }

private:
    std::atomic<Frame> start_;
    std::atomic<Frame> end_;
    std::atomic<Frame> position_;
    TrackRenderer renderer_;
};
