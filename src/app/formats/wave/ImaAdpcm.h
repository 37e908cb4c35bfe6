#pragma once

#include "app/formats/sources/PacketLayout.h"

#include <cstdint>

/// IMA ADPCM in the blocks of WAVE files: per channel a header with the first sample and the step
/// index, then groups of four bytes per channel, eight samples each, the low nibble first.
namespace imaAdpcm {

/// Samples per channel that a block of that size yields, its header sample included; 0 if it holds
/// not even the headers.
Frame framesPerBlock(std::int64_t blockBytes, int channels);

/// Decodes one block into interleaved samples, and returns the samples per channel: none for a block
/// that is too short or whose header is damaged.
Frame decodeADPCMBlock(std::span<const std::byte> block, std::span<std::int16_t> into, int channels);

/// Packets of one block each, decoded into 16-bit samples.
PacketLayout layout(double rate, int channels, std::int64_t blockBytes);

} // namespace imaAdpcm
