#pragma once

#include "framework/pipeline/ZVAudioSource.h"
#include "platform/devices/DKAudioBuffer.h"

/// Delivers the frames that are pushed into it. One thread pushes and one pulls, and neither ever waits.
/// While it is empty it is starved; it ends only after `finish`.
class ZVPushThroughSource final : public ZVAudioSource {
public:
    ZVPushThroughSource(int channels, Frame size)
        : format_{.channelsPerFrame = channels}
        , ring_(size, channels)
    {
    }

    /// Only while stopped.
    void setRate(double rate) { format_.sampleRate = rate; }

    /// Returns the frames for which there was room.
    Frame pushData(AudioBlock block) { return ring_.write(block); }
    /// Nothing more will be pushed, so a converter that pulls from here gives its tail.
    void finish() { ring_.close(); }

    DKStreamDescription format() const override { return format_; }
    Frame retrieveData(AudioBlock block) override;
    bool starved() const override { return starved_; }

private:
    DKStreamDescription format_;
    DKAudioBuffer ring_;
    bool starved_ = false;
};
