#pragma once

#include "platform/devices/AudioBlock.h"
#include "platform/devices/DKRing.h"

/// A ring of frames. Blocks passed to it have its number of channels.
class DKAudioBuffer final : public DKRing {
public:
    DKAudioBuffer(Frame capacityFrames, int channels)
        : DKRing(capacityFrames)
        , storage_(channels, capacity())
        , frames_(storage_.block())
    {
    }

    int channels() const { return frames_.channels(); }

    /// Returns the frames taken. A waiting write takes them all, unless the ring is closed.
    Frame write(AudioBlock block, Wait waitForRoom = Wait::No)
    {
        return produce(block.frames(), waitForRoom, [&](Frame index, Frame done, Frame count) {
            frames_.from(index).copyFrom(block.slice(done, count));
        });
    }

    /// Returns the frames given. A waiting read ends as soon as there are any, or the ring is closed.
    Frame read(AudioBlock block, Wait waitForData = Wait::No)
    {
        return consume(block.frames(), waitForData, [&](Frame index, Frame done, Frame count) {
            block.from(done).copyFrom(frames_.slice(index, count));
        });
    }

private:
    AudioBuffer storage_;
    const AudioBlock frames_;
};
