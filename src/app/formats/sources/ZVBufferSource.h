#pragma once

#include "framework/pipeline/ZVAudioSource.h"
#include "platform/devices/DKAudioBuffer.h"

/// Drains a ring that another thread fills, as readers do that decode several tracks at once. It waits
/// while the ring is empty, and ends once the producer has called `stopReading` and the ring is drained.
class ZVBufferSource final : public ZVAudioSource {
public:
    /// The ring outlives the source. The frames are only what `approximateFrames` tells.
    ZVBufferSource(DKAudioBuffer& buffer, double rate, Frame frames);

    /// For the producer, from its own thread: nothing more will come.
    void stopReading() { buffer_.close(); }

    DKStreamDescription format() const override { return {rate_, buffer_.channels()}; }
    Frame retrieveData(AudioBlock block) override;
    Frame approximateFrames() const override { return totalFrames_; }

private:
    DKAudioBuffer& buffer_;
    const double rate_;
    const Frame totalFrames_;
};
