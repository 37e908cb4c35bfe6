#include "platform/dsp/SampleCoding.h"

#include "platform/dsp/Rounding.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

static_assert(std::endian::native == std::endian::little);

namespace {

template <typename Word>
Word reversed(Word word)
{
    if constexpr (sizeof word == 1)
        return word;
    else if constexpr (sizeof word == 2)
        return Word(word << 8 | word >> 8);
    else if constexpr (sizeof word == 4)
        return __builtin_bswap32(word);
    else
        return __builtin_bswap64(word);
}

/// Reads and writes samples that are stored as one `Value`, whose bits fit the unsigned `Word`.
template <typename Value, typename Word, bool bigEndian>
struct WordCoder {
    static constexpr int size = sizeof(Value);
    static constexpr float fullScale = float(1ull << (8 * size - 1));
    static constexpr int zero = std::is_unsigned_v<Value> ? 128 : 0;

    static float read(const std::byte* bytes)
    {
        Word word;
        std::memcpy(&word, bytes, size);
        const auto value = std::bit_cast<Value>(bigEndian ? reversed(word) : word);
        if constexpr (std::is_floating_point_v<Value>)
            return float(value);
        else
            return float(value - zero) * (1 / fullScale);
    }

    static void write(float sample, std::byte* bytes)
    {
        using Real = std::conditional_t < size<4, float, double>;
        Value value;
        if constexpr (std::is_floating_point_v<Value>)
            value = sample;
        else
            value = Value(int(roundAndSaturate<Real>(sample * fullScale, fullScale)) + zero);
        const auto word = bigEndian ? reversed(std::bit_cast<Word>(value)) : std::bit_cast<Word>(value);
        std::memcpy(bytes, &word, size);
    }
};

template <bool bigEndian>
struct Int24Coder {
    static constexpr int size = 3;
    static constexpr int low = bigEndian ? 2 : 0;
    static constexpr int high = 2 - low;

    static float read(const std::byte* bytes)
    {
        return float(int(std::int8_t(bytes[high])) << 16 | int(bytes[1]) << 8 | int(bytes[low])) * 0x1p-23f;
    }

    static void write(float sample, std::byte* bytes)
    {
        const int value = int(roundAndSaturate(sample * 0x1p23f, 0x1p23f));
        bytes[low] = std::byte(value);
        bytes[1] = std::byte(value >> 8);
        bytes[high] = std::byte(value >> 16);
    }
};

template <bool bigEndian>
void withCoder(SampleType type, auto work)
{
    switch (type) {
    case SampleType::UInt8: return work(WordCoder<std::uint8_t, std::uint8_t, false>());
    case SampleType::Int8: return work(WordCoder<std::int8_t, std::uint8_t, false>());
    case SampleType::Int16: return work(WordCoder<std::int16_t, std::uint16_t, bigEndian>());
    case SampleType::Int24: return work(Int24Coder<bigEndian>());
    case SampleType::Int32: return work(WordCoder<std::int32_t, std::uint32_t, bigEndian>());
    case SampleType::Float32: return work(WordCoder<float, std::uint32_t, bigEndian>());
    case SampleType::Float64: return work(WordCoder<double, std::uint64_t, bigEndian>());
    }
}

/// Calls `visit(sample, byteOffset)` for each sample. Mono and stereo have loops of their own because
/// only a constant stride vectorises.
template <int sampleSize>
void forEachSample(AudioBlock block, auto visit)
{
    const Frame frames = block.frames();
    const int channels = block.channels();
    if (channels == 1) {
        float* const mono = block.channel(0).data();
        for (Frame frame = 0; frame < frames; ++frame)
            visit(mono[frame], frame * sampleSize);
    } else if (channels == 2) {
        float* const left = block.channel(0).data();
        float* const right = block.channel(1).data();
#ifndef __clang__ // only g++ knows this pragma
#pragma GCC ivdep
#endif
        for (Frame frame = 0; frame < frames; ++frame) {
            visit(left[frame], 2 * frame * sampleSize);
            visit(right[frame], (2 * frame + 1) * sampleSize);
        }
    } else {
        for (int channel = 0; channel < channels; ++channel) {
            float* const plane = block.channel(channel).data();
            for (Frame frame = 0; frame < frames; ++frame)
                visit(plane[frame], (frame * channels + channel) * sampleSize);
        }
    }
}

void withCoder(const DKStreamDescription& layout, auto work)
{
    if (layout.bigEndian)
        withCoder<true>(layout.sampleType, work);
    else
        withCoder<false>(layout.sampleType, work);
}

template <int size>
void reverseEach(std::span<std::byte> bytes)
{
    for (std::size_t start = 0; start + size <= bytes.size(); start += size) {
        for (int index = 0; index < size / 2; ++index)
            std::swap(bytes[start + index], bytes[start + size - 1 - index]);
    }
}

// The commonest samples, 16 bits of one or two channels in the machine's order, take loops of their own,
// compiled for wider vectors where the processor has them: the same operations, so the same samples.
// The thread sanitizer instruments the chooser that the loader runs before anything is set up, which
// would crash every program at its start; so that build keeps the plain loops.
#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define WIDER_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WIDER_VECTORS
#endif

using Int16 = WordCoder<std::int16_t, std::uint16_t, false>;

bool isMachineInt16(const DKStreamDescription& layout, int channels)
{
    return layout.sampleType == SampleType::Int16 && !layout.bigEndian && (channels == 1 || channels == 2);
}

WIDER_VECTORS
void decodeInt16(const std::byte* bytes, float* left, float* right, Frame frames)
{
    if (!right) {
        for (Frame frame = 0; frame < frames; ++frame)
            left[frame] = Int16::read(bytes + 2 * frame);
        return;
    }
    for (Frame frame = 0; frame < frames; ++frame) {
        left[frame] = Int16::read(bytes + 4 * frame);
        right[frame] = Int16::read(bytes + 4 * frame + 2);
    }
}

WIDER_VECTORS
void encodeInt16(const float* left, const float* right, Frame frames, std::byte* bytes)
{
    if (!right) {
        for (Frame frame = 0; frame < frames; ++frame)
            Int16::write(left[frame], bytes + 2 * frame);
        return;
    }
    for (Frame frame = 0; frame < frames; ++frame) {
        Int16::write(left[frame], bytes + 4 * frame);
        Int16::write(right[frame], bytes + 4 * frame + 2);
    }
}

#if defined(__x86_64__)
// The compiler keeps the signs of zeros and the order of comparisons that no number fails, so it clamps
// the loop above with masks and blends. The processor's own minimum, rounding and saturating packing give
// the same samples in a third of the instructions: no number becomes 0, the top is clamped before the
// rounding, and what lies below the bottom packs to it.
__attribute__((target("avx2"))) __m256i roundedToInt16(const float* samples)
{
    const __m256 scaled = _mm256_mul_ps(_mm256_loadu_ps(samples), _mm256_set1_ps(Int16::fullScale));
    const __m256 numbers = _mm256_and_ps(scaled, _mm256_cmp_ps(scaled, scaled, _CMP_ORD_Q));
    return _mm256_cvtps_epi32(_mm256_min_ps(numbers, _mm256_set1_ps(Int16::fullScale - 1)));
}

/// Encodes the frames that fill whole vectors, and answers how many that was.
__attribute__((target("avx2"))) Frame encodeInt16Vectors(const float* left, const float* right, Frame frames,
                                                         std::byte* bytes)
{
    Frame frame = 0;
    if (!right) {
        for (; frame + 16 <= frames; frame += 16) {
            // Packing works within each half of a vector; the permutation puts the halves in order.
            const __m256i packed =
                _mm256_packs_epi32(roundedToInt16(left + frame), roundedToInt16(left + frame + 8));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + 2 * frame),
                                _mm256_permute4x64_epi64(packed, 0xD8));
        }
        return frame;
    }
    for (; frame + 8 <= frames; frame += 8) {
        // Pairs of left and right, which packing keeps in order within each half.
        const __m256i leftSamples = roundedToInt16(left + frame);
        const __m256i rightSamples = roundedToInt16(right + frame);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + 4 * frame),
                            _mm256_packs_epi32(_mm256_unpacklo_epi32(leftSamples, rightSamples),
                                               _mm256_unpackhi_epi32(leftSamples, rightSamples)));
    }
    return frame;
}

void encodeMachineInt16(const float* left, const float* right, Frame frames, std::byte* bytes)
{
    static const bool wide = __builtin_cpu_supports("avx2");
    const Frame done = wide ? encodeInt16Vectors(left, right, frames, bytes) : 0;
    encodeInt16(left + done, right ? right + done : nullptr, frames - done, bytes + done * (right ? 4 : 2));
}
#else
void encodeMachineInt16(const float* left, const float* right, Frame frames, std::byte* bytes)
{
    encodeInt16(left, right, frames, bytes);
}
#endif

} // namespace

void decodeSamples(std::span<const std::byte> bytes, const DKStreamDescription& layout, AudioBlock block)
{
    assert(block.channels() == layout.channelsPerFrame);
    assert(Frame(bytes.size()) >= block.frames() * layout.bytesPerFrame());
    if (isMachineInt16(layout, block.channels()))
        return decodeInt16(bytes.data(), block.channel(0).data(),
                           block.channels() == 2 ? block.channel(1).data() : nullptr, block.frames());
    withCoder(layout, [&]<typename Coder>(Coder) {
        forEachSample<Coder::size>(block, [data = bytes.data()](float& sample, Frame offset) {
            sample = Coder::read(data + offset);
        });
    });
}

void encodeSamples(AudioBlock block, const DKStreamDescription& layout, std::span<std::byte> bytes)
{
    assert(block.channels() == layout.channelsPerFrame);
    assert(Frame(bytes.size()) >= block.frames() * layout.bytesPerFrame());
    if (isMachineInt16(layout, block.channels()))
        return encodeMachineInt16(block.channel(0).data(),
                                  block.channels() == 2 ? block.channel(1).data() : nullptr, block.frames(),
                                  bytes.data());
    withCoder(layout, [&]<typename Coder>(Coder) {
        forEachSample<Coder::size>(block, [data = bytes.data()](float sample, Frame offset) {
            Coder::write(sample, data + offset);
        });
    });
}

void swapBuffer(std::span<std::byte> bytes, int bytesPerSample)
{
    switch (bytesPerSample) {
    case 2: return reverseEach<2>(bytes);
    case 3: return reverseEach<3>(bytes);
    case 4: return reverseEach<4>(bytes);
    case 8: return reverseEach<8>(bytes);
    }
}
