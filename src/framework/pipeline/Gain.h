#pragma once

#include "platform/devices/AudioBlock.h"

#include <array>
#include <functional>

inline void applyGain(AudioBlock block, float gain)
{
    if (gain == 1)
        return;
    for (int channel = 0; channel < block.channels(); ++channel) {
        for (float& sample : block.channel(channel))
            sample *= gain;
    }
}

/// Scales each frame by `gainAt(its index in the block)`, which is asked once for all channels.
template <typename GainAt>
void applyGainCurve(AudioBlock block, GainAt gainAt)
{
    std::array<float, 256> gains;
    for (Frame start = 0; start < block.frames(); start += std::ssize(gains)) {
        const auto stretch = block.slice(start, std::min<Frame>(std::ssize(gains), block.frames() - start));
        for (Frame frame = 0; frame < stretch.frames(); ++frame)
            gains[frame] = float(gainAt(start + frame));
        for (int channel = 0; channel < block.channels(); ++channel) {
            const auto samples = stretch.channel(channel);
            std::ranges::transform(samples, gains, samples.begin(), std::multiplies());
        }
    }
}
