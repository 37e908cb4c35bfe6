#pragma once

#include "platform/units/Unit.h"

#include <memory>

class Resampler;

/// Plays its input faster or slower, and so higher or lower, like a tape. Parameter "rate" is the
/// speed: 2 takes two frames of input for each frame rendered. Changes glide, so they do not click.
class VarispeedUnit final : public Unit {
public:
    static UnitDescription describe();
    VarispeedUnit();
    ~VarispeedUnit() override;

    enum Parameter { rate };
    static constexpr float minimalRate = 0.2f;
    static constexpr float maximalRate = 5.0f;

    /// Any number of channels, all at once.
    bool canProcessChannels(int channels) const override { return channels > 0; }

private:
    Frame prepare(double sampleRate, int channels, Frame maximalBlockFrames) override;
    void release() override;
    void clearHistory() override;
    RenderStatus run(AudioBlock output, PullInput input) override;

    std::unique_ptr<Resampler> resampler_;
    float rate_ = 1;
    AudioBuffer input_;
};
