#pragma once

#include "platform/devices/AudioBlock.h"

/// Watches blocks pass between the program and a device, to keep a recording in time with playback.
/// Called on the audio thread. Times are those of `microsecondsSinceBoot`.
class ZVPlaybackRecorderDelegate {
public:
    virtual ~ZVPlaybackRecorderDelegate() = default;

    /// `time` is when the block's first frame will be heard.
    virtual void willPlaySamples(AudioBlock, std::int64_t /*time*/) {}
    /// `time` is when the block's first frame reached the input.
    virtual void didReceiveSamples(AudioBlock, std::int64_t /*time*/) {}
    virtual void skippedSamples(Frame) {}
};
