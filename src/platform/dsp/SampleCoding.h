#pragma once

#include "platform/devices/AudioBlock.h"
#include "platform/devices/DKStreamDescription.h"

#include <cstddef>

// Between interleaved bytes and planes of floats. Integers scale by 2^(bits-1) both ways, rounded and
// saturated, so up to 24 bits a round trip is exact. Floats are not clipped.
// The bytes hold at least `block.frames()` frames, and need no alignment.

void decodeSamples(std::span<const std::byte> bytes, const DKStreamDescription& layout, AudioBlock block);
void encodeSamples(AudioBlock block, const DKStreamDescription& layout, std::span<std::byte> bytes);

/// Reverses the byte order of each sample in place.
void swapBuffer(std::span<std::byte> bytes, int bytesPerSample);
