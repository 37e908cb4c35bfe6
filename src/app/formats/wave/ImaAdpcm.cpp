#include "app/formats/wave/ImaAdpcm.h"

#include "platform/dsp/SampleCoding.h"

#include <array>

namespace imaAdpcm {

namespace {

constexpr std::array<std::int16_t, 89> steps{
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr std::array<int, 8> indexSteps{-1, -1, -1, -1, 2, 4, 6, 8};

struct Channel {
    int sample = 0;
    int index = 0;

    std::int16_t next(int nibble)
    {
        const int step = steps[std::size_t(index)];
        int difference = step >> 3;
        if (nibble & 4)
            difference += step;
        if (nibble & 2)
            difference += step >> 1;
        if (nibble & 1)
            difference += step >> 2;
        sample = std::clamp(nibble & 8 ? sample - difference : sample + difference, -32768, 32767);
        index = std::clamp(index + indexSteps[std::size_t(nibble & 7)], 0, 88);
        return std::int16_t(sample);
    }
};

} // namespace

Frame framesPerBlock(std::int64_t blockBytes, int channels)
{
    if (channels < 1 || blockBytes < 4 * channels)
        return 0;
    return (blockBytes - 4 * channels) / (4 * channels) * 8 + 1;
}

Frame decodeADPCMBlock(std::span<const std::byte> block, std::span<std::int16_t> into, int channels)
{
    const Frame frames = framesPerBlock(std::ssize(block), channels);
    if (frames == 0 || std::ssize(into) < frames * channels)
        return 0;
    const auto byte = [&](std::size_t offset) { return std::uint8_t(block[offset]); };

    std::vector<Channel> state{std::size_t(channels)};
    for (int channel = 0; channel < channels; ++channel) {
        const std::size_t header = 4 * std::size_t(channel);
        state[channel].sample = std::int16_t(byte(header) | byte(header + 1) << 8);
        state[channel].index = byte(header + 2);
        if (state[channel].index > 88 || byte(header + 3) != 0)
            return 0;
        into[channel] = std::int16_t(state[channel].sample);
    }

    const Frame groups = (frames - 1) / 8;
    for (Frame group = 0; group < groups; ++group) {
        for (int channel = 0; channel < channels; ++channel) {
            const std::size_t start =
                4 * std::size_t(channels) * std::size_t(group + 1) + 4 * std::size_t(channel);
            const Frame first = 1 + group * 8;
            for (int offset = 0; offset < 4; ++offset) {
                const int pair = byte(start + offset);
                into[(first + 2 * offset) * channels + channel] = state[channel].next(pair & 0x0F);
                into[(first + 2 * offset + 1) * channels + channel] = state[channel].next(pair >> 4);
            }
        }
    }
    return frames;
}

PacketLayout layout(double rate, int channels, std::int64_t blockBytes)
{
    const DKStreamDescription decoded{rate, channels, SampleType::Int16};
    const Frame frames = framesPerBlock(blockBytes, channels);
    return {
        decoded, blockBytes, frames,
        [decoded, blockBytes, frames, samples = std::vector<std::int16_t>()](std::span<const std::byte> bytes,
                                                                             AudioBlock block) mutable {
            samples.resize(std::size_t(frames * decoded.channelsPerFrame));
            Frame filled = 0;
            for (; !bytes.empty(); bytes = bytes.subspan(std::size_t(blockBytes))) {
                const Frame got =
                    decodeADPCMBlock(bytes.first(std::size_t(blockBytes)), samples, decoded.channelsPerFrame);
                decodeSamples(
                    std::as_bytes(std::span(samples)).first(std::size_t(got) * 2 * decoded.channelsPerFrame),
                    decoded, block.slice(filled, got));
                filled += got;
            }
            return filled;
        }};
}

} // namespace imaAdpcm
