#pragma once

#include "platform/devices/AudioBlock.h"

/// Moves samples onto the grid of an integer depth, saturating at full scale.
///
/// Dither is triangular and independent per channel. Stretches that already lie on the grid get none,
/// so that saving what was only opened adds no noise, and digital silence stays silent.
class Quantizer {
public:
    /// Floats hold no more than 24 bits, so a greater depth is only clipped.
    Quantizer(int bits, bool dither);

    void process(AudioBlock block);

private:
    void processStretch(std::span<float> samples);

    int bits_;
    bool dither_;
    std::uint32_t noisePosition_ = 0;
};
