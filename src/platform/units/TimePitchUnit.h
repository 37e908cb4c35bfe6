#pragma once

#include "platform/units/Unit.h"

#include <memory>

namespace RubberBand {
class RubberBandStretcher;
}

/// Shifts the pitch and keeps the length. Parameter "pitch" is the shift in cents; "quality" (0 to 127)
/// chooses the finer engine from 96 up, when it is next readied. The stretcher's own delay is reported
/// as latency; it depends on the pitch, and is measured again by a reset after the pitch has changed.
/// Unshifted, the input passes unchanged, since the stretcher dims its first few hundred frames; it is fed
/// all the same, so that a shift can begin at any block. Where the input ends, the shifted sound dies away
/// over 20 ms.
class TimePitchUnit final : public Unit {
public:
    static UnitDescription describe();
    TimePitchUnit();
    ~TimePitchUnit() override;

    enum Parameter { pitch, quality };

    /// Any number of channels, all at once.
    bool canProcessChannels(int channels) const override { return channels > 0; }

private:
    Frame prepare(double sampleRate, int channels, Frame maximalBlockFrames) override;
    void release() override;
    void clearHistory() override;
    RenderStatus run(AudioBlock output, PullInput input) override;

    /// Measures the latency at the present pitch, and leaves the stretcher to be restarted.
    Frame measureLatency();
    /// Forgets all that was fed, keeping the latency.
    void restart();
    void createStretcher();
    void feed(AudioBlock block);
    void collect();
    /// Lets the shifted sound die away where the delayed input ends.
    void fadeOut(AudioBlock output) const;
    double pitchScale() const;
    Frame maximalBlockFramesForPad() const;

    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher_;
    double scale_ = 1;
    double sampleRate_ = 0;
    int options_ = 0;
    Frame longestBlock_ = 1;
    Frame latency_ = 0;
    /// The pitch at which the latency was measured.
    double measuredScale_ = 1;
    /// What the stretcher gave, aligned with the input and delayed by the latency.
    std::vector<std::vector<float>> pending_;
    /// The input as it came, delayed as much: what is heard while the pitch is not shifted.
    std::vector<std::vector<float>> dry_;
    Frame toDiscard_ = 0;
    /// Since the last reset: the input that came before it ended, and the frames given out.
    Frame inputFrames_ = 0;
    Frame outputFrames_ = 0;
    bool ended_ = false;
    AudioBuffer input_;
    AudioBuffer scratch_;
    std::vector<const float*> inputPlanes_;
    std::vector<float*> outputPlanes_;
};
