#pragma once

#include "framework/pipeline/ZVAudioSource.h"

#include <QVariantMap>

#include <atomic>

/// The base of sources that make sound. On its own it gives silence, at first in stereo at 44,100 Hz.
class ZVSoundGenerator : public ZVAudioSource {
public:
    explicit ZVSoundGenerator(Frame length = 0)
        : length_(length)
    {
    }

    /// Any thread.
    void setLength(Frame length) { length_ = length; }
    /// Comes from the main thread while a preview pulls.
    virtual void setSettings(const QVariantMap&) {}

    // Only while stopped.
    /// Frames at the start that only lead into the sound proper, as the margin that an edit's crossfade
    /// takes: a waveform starts, at its phase 0, after them.
    void setLeadIn(Frame frames) { leadIn_ = frames; }
    Frame leadIn() const { return leadIn_; }
    void setRate(double rate) { format_.sampleRate = rate; }
    void setNumChans(int channels) { format_.channelsPerFrame = channels; }

    DKStreamDescription format() const override { return format_; }
    void start() override { position_ = 0; }
    Frame retrieveData(AudioBlock block) final;
    void jumpTo(Frame position) override { position_ = std::max<Frame>(position, 0); }
    Frame currentPos() const override { return position_; }
    Frame approximateFrames() const override { return length_; }
    double approximatePos() const override;

private:
    /// Fills the whole block, which begins at `currentPos`.
    virtual void generate(AudioBlock block) { block.clear(); }

    DKStreamDescription format_;
    std::atomic<Frame> length_;
    std::atomic<Frame> position_ = 0;
    Frame leadIn_ = 0;
};
