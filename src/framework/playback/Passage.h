#pragma once

#include "framework/playback/PlayRange.h"
#include "platform/devices/DKAudioBuffer.h"

#include <mutex>
#include <optional>

/// One unbroken stretch of playing, from a start or a jump to the next. `ReadAhead` fills its ring with
/// stereo at the device's rate, and closes it at the end; `PassageRenderer` empties it; the player asks where
/// it is.
class Passage {
public:
    /// A ring with less room than this counts as full.
    static constexpr Frame slack = 256;

    /// Without a position it begins wherever the source is.
    Passage(std::optional<Frame> from, std::optional<PlayRange> range, Frame capacity);

    const std::optional<Frame> from;
    const std::optional<PlayRange> range;
    DKAudioBuffer ring;

    bool isReady() const { return ring.room() < slack || ring.isClosed(); }

    /// Notes that from this frame of the passage on, each covers `step` frames of the source, starting at
    /// `position`. For the thread that fills it.
    void mark(Frame frame, double position, double step);
    /// The source's position after so many frames of the passage.
    Frame positionAfter(Frame frames) const;

    /// Notes that frames went out, starting at this frame of the device's stream. For the audio thread.
    void noteRendered(Frame streamFrame, Frame frames);
    Frame rendered() const { return rendered_; }
    /// How many of its frames have been heard once the stream has got this far.
    Frame heardAt(Frame streamFrame) const;
    bool isOverAt(Frame streamFrame) const;

private:
    struct Mark {
        Frame frame;
        double position;
        double step;
    };

    mutable std::mutex mutex_;
    std::vector<Mark> marks_;
    std::atomic<Frame> origin_ = 0;
    std::atomic<Frame> rendered_ = 0;
};
