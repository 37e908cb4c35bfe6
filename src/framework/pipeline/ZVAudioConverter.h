#pragma once

#include "framework/pipeline/ZVAudioTransformer.h"
#include "platform/dsp/Quantizer.h"
#include "platform/dsp/Resampler.h"

/// Delivers a source at another rate, with other channels, or on the grid of an integer sample type.
/// Its positions and lengths count frames at the rate that it delivers.
///
/// Mono is copied to every channel. Surplus channels are averaged into those that remain, and channels
/// that have no source are silent.
class ZVAudioConverter final : public ZVBasicAudioTransformer {
public:
    ZVAudioConverter(SourcePtr source, const DKStreamDescription& format);

    static std::shared_ptr<ZVAudioConverter> convert(SourcePtr source, const DKStreamDescription& to);
    /// Converts only rate and channels, and is the source itself when those already agree.
    static SourcePtr adapt(SourcePtr source, const DKStreamDescription& to);

    // These three only while stopped.

    /// When converting to mono, keeps this channel in place of the average.
    void setMixType(int channel) { keptChannel_ = channel; }
    /// A master resamples as well as `setting::highQuality` asks; any other as well as can be.
    void setMaster(bool master) { master_ = master; }

    /// Any thread, also while running.
    void changeOutputRate(double rate) { outputRate_ = rate; }

    DKStreamDescription format() const override;
    void start() override;
    Frame retrieveData(AudioBlock block) override;
    void jumpTo(Frame position) override;
    Frame currentPos() const override { return position_; }
    Frame approximateFrames() const override;

private:
    void reset();
    void followOutputRate();
    Frame pullResampled(AudioBlock block);
    Frame pullReduced(AudioBlock block);
    Frame toOutputFrames(Frame inputFrames) const;
    int workingChannels() const;

    const DKStreamDescription target_;
    DKStreamDescription inputFormat_;
    std::atomic<double> outputRate_;
    std::optional<int> keptChannel_;
    bool dither_ = false;
    bool master_ = false;

    double appliedRate_ = 0;
    bool replacing_ = false;
    std::optional<Resampler> resampler_;
    std::optional<Quantizer> quantizer_;
    AudioBuffer unreduced_;
    AudioBuffer unresampled_;
    std::atomic<Frame> position_ = 0;
};

/// Averages a block's channels into fewer, dealing them out in turn.
void foldChannels(AudioBlock from, AudioBlock to);
