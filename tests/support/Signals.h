#pragma once

// Test signals, and sources that deliver them.

#include "framework/pipeline/RangedSource.h"

#include <limits>

using Samples = std::vector<float>;
/// One `Samples` to a channel.
using Planes = std::vector<Samples>;

Samples sine(Frame frames, double frequency, double rate = 44100, float amplitude = 0.5f);
/// White, on the grid of 16 bits, and the same for the same seed.
Samples noise(Frame frames, unsigned seed = 1, float amplitude = 0.5f);
/// White, from -0.9 to 0.9 with every bit of a float, and the same for the same seed.
Samples floatNoise(Frame frames, unsigned seed);
/// The default step is that of 16 bits.
Samples ramp(Frame frames, float first = 0, float step = 1.0f / 32768);

/// Infinite when the lengths differ.
double largestDifference(std::span<const float> one, std::span<const float> other);
double rootMeanSquare(std::span<const float> samples);
/// The amplitude of one frequency in the samples; exact for a whole number of its periods.
double amplitudeAt(std::span<const float> samples, double frequency, double rate = 44100);

class VectorSource : public RangedSource {
public:
    explicit VectorSource(Planes planes, double rate = 44100, SampleType type = SampleType::Float32);

    DKStreamDescription format() const override { return format_; }
    void start() override;
    void stop() override { running = false; }
    Frame retrieveData(AudioBlock block) override;
    void jumpTo(Frame position) override { position_ = std::clamp(position, first, end); }
    Frame currentPos() const override { return position_; }
    Frame startPos() const override { return first; }
    Frame endPos() const override { return end; }

    Frame first = 0;
    Frame end = 0;
    /// Makes pulls short in mid-stream.
    Frame longestPull = std::numeric_limits<Frame>::max();
    /// A pull from this position throws a `ZVError`.
    Frame failsAt = std::numeric_limits<Frame>::max();
    bool running = false;

private:
    Planes planes_;
    DKStreamDescription format_;
    Frame position_ = 0;
};

std::shared_ptr<VectorSource> sourceOf(Planes planes, double rate = 44100,
                                       SampleType type = SampleType::Float32);
/// Delivers that many frames of noise, promises as many again, and throws a `ZVError`.
std::shared_ptr<VectorSource> failingSource(Frame goodFrames, int channels = 2, double rate = 44100);

/// Pulls a running source until it has given that many frames, or gives nothing.
Planes pullFrames(ZVAudioSource& source, Frame frames, Frame blockFrames = 4096);
/// Starts a source, pulls it to its end and stops it.
Planes pullAll(ZVAudioSource& source, Frame blockFrames = 4096);
