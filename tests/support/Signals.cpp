#include "support/Signals.h"

#include "framework/core/ZVError.h"

#include <cmath>
#include <numbers>
#include <random>

Samples sine(Frame frames, double frequency, double rate, float amplitude)
{
    Samples samples(frames);
    for (Frame frame = 0; frame < frames; ++frame)
        samples[frame] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(frame) / rate));
    return samples;
}

Samples noise(Frame frames, unsigned seed, float amplitude)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> level(-amplitude, amplitude);
    Samples samples(frames);
    std::ranges::generate(samples, [&] { return std::floor(level(random) * 32768) / 32768; });
    return samples;
}

Samples ramp(Frame frames, float first, float step)
{
    Samples samples(frames);
    for (Frame frame = 0; frame < frames; ++frame)
        samples[frame] = first + float(frame) * step;
    return samples;
}

double largestDifference(std::span<const float> one, std::span<const float> other)
{
    if (one.size() != other.size())
        return INFINITY;
    double largest = 0;
    for (std::size_t index = 0; index < one.size(); ++index) {
        const double difference = std::abs(double(one[index]) - other[index]);
        largest = std::isnan(difference) ? INFINITY : std::max(largest, difference);
    }
    return largest;
}

double rootMeanSquare(std::span<const float> samples)
{
    double sum = 0;
    for (const double sample : samples)
        sum += sample * sample;
    return std::sqrt(sum / double(samples.size()));
}

double amplitudeAt(std::span<const float> samples, double frequency, double rate)
{
    const double step = 2 * std::numbers::pi * frequency / rate;
    double cosines = 0;
    double sines = 0;
    for (std::size_t index = 0; index < samples.size(); ++index) {
        cosines += samples[index] * std::cos(step * double(index));
        sines += samples[index] * std::sin(step * double(index));
    }
    return 2 * std::hypot(cosines, sines) / double(samples.size());
}

VectorSource::VectorSource(Planes planes, double rate, SampleType type)
    : end(std::ssize(planes.at(0)))
    , planes_(std::move(planes))
    , format_{rate, int(planes_.size()), type}
{
}

void VectorSource::start()
{
    position_ = first;
    running = true;
}

Frame VectorSource::retrieveData(AudioBlock block)
{
    if (position_ >= failsAt)
        throw ZVError("The source failed.");

    const Frame frames = std::min({block.frames(), end - position_, failsAt - position_, longestPull});
    for (int channel = 0; channel < block.channels(); ++channel)
        std::copy_n(planes_.at(channel).begin() + position_, frames, block.channel(channel).begin());
    position_ += frames;
    return frames;
}

std::shared_ptr<VectorSource> sourceOf(Planes planes, double rate, SampleType type)
{
    return std::make_shared<VectorSource>(std::move(planes), rate, type);
}

std::shared_ptr<VectorSource> failingSource(Frame goodFrames, int channels, double rate)
{
    auto source = sourceOf(Planes(channels, noise(2 * goodFrames)), rate);
    source->failsAt = goodFrames;
    return source;
}

Planes pullFrames(ZVAudioSource& source, Frame frames, Frame blockFrames)
{
    const int channels = source.format().channelsPerFrame;
    Planes planes(channels);
    AudioBuffer buffer(channels, blockFrames);
    while (frames > 0) {
        const Frame pulled = source.retrieveData(buffer.block().first(std::min(frames, blockFrames)));
        if (pulled == 0)
            break;
        for (int channel = 0; channel < channels; ++channel)
            std::ranges::copy(buffer.block().first(pulled).channel(channel),
                              std::back_inserter(planes[channel]));
        frames -= pulled;
    }
    return planes;
}

Planes pullAll(ZVAudioSource& source, Frame blockFrames)
{
    const RunningSource running(source);
    return pullFrames(source, std::numeric_limits<Frame>::max(), blockFrames);
}

Samples floatNoise(Frame frames, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-0.9f, 0.9f);
    Samples samples(static_cast<std::size_t>(frames));
    for (float& sample : samples)
        sample = uniform(generator);
    return samples;
}
