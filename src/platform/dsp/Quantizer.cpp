#include "platform/dsp/Quantizer.h"

#include "platform/dsp/Rounding.h"

namespace {

constexpr Frame stretchFrames = 1024;
constexpr int floatBits = 24;

/// Triangular between -1 and 1. A hash of a counter, since a generator with a state would not vectorise.
float triangularNoise(std::uint32_t position)
{
    std::uint32_t hash = position * 0x9e3779b1u;
    hash = (hash ^ hash >> 16) * 0x7feb352du;
    hash = (hash ^ hash >> 15) * 0x846ca68bu;
    hash ^= hash >> 16;
    return float(int(hash >> 16) - int(hash & 0xffff)) * 0x1p-16f;
}

bool liesOnGrid(std::span<const float> samples, float fullScale)
{
    int misses = 0;
    for (const float sample : samples)
        misses += roundAndSaturate(sample * fullScale, fullScale) != sample * fullScale;
    return misses == 0;
}

} // namespace

Quantizer::Quantizer(int bits, bool dither)
    : bits_(std::max(bits, 1))
    , dither_(dither)
{
}

void Quantizer::process(AudioBlock block)
{
    for (Frame start = 0; start < block.frames(); start += stretchFrames) {
        const auto stretch = block.slice(start, std::min(stretchFrames, block.frames() - start));
        for (int channel = 0; channel < block.channels(); ++channel)
            processStretch(stretch.channel(channel));
    }
}

void Quantizer::processStretch(std::span<float> samples)
{
    if (bits_ > floatBits) {
        for (float& sample : samples)
            sample = std::clamp(sample, -1.0f, 1.0f);
        return;
    }

    const auto fullScale = float(1 << (bits_ - 1));
    const float step = 1 / fullScale;
    if (!dither_) {
        for (float& sample : samples)
            sample = roundAndSaturate(sample * fullScale, fullScale) * step;
    } else if (!liesOnGrid(samples, fullScale)) {
        std::uint32_t position = noisePosition_;
        for (float& sample : samples)
            sample = roundAndSaturate(sample * fullScale + triangularNoise(position++), fullScale) * step;
        noisePosition_ = position;
    }
}
