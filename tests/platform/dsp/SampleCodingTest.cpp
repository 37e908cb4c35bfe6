#include "platform/dsp/SampleCoding.h"

#include "platform/dsp/Quantizer.h"
#include "support/Signals.h"
#include "support/Testing.h"

#include <cmath>
#include <numeric>

namespace {

AudioBlock blockOver(Samples& samples, int channels = 1)
{
    const Frame frames = std::ssize(samples) / channels;
    return {samples.data(), channels, frames, frames};
}

QString encoded(Samples samples, DKStreamDescription layout)
{
    QByteArray bytes(std::ssize(samples) * bytesPerSample(layout.sampleType), 0);
    encodeSamples(blockOver(samples, layout.channelsPerFrame), layout,
                  std::as_writable_bytes(std::span(bytes)));
    return bytes.toHex();
}

} // namespace

TEST(SampleCoding, EachTypeHasItsBytesInBothOrders)
{
    using enum SampleType;
    const struct {
        SampleType type;
        const char* bigEndian;
    } cases[] = {
        {UInt8, "c000"},
        {Int8, "4080"},
        {Int16, "40008000"},
        {Int24, "400000800000"},
        {Int32, "4000000080000000"},
        {Float32, "3f000000bf800000"},
        {Float64, "3fe0000000000000bff0000000000000"},
    };
    const Samples samples{0.5f, -1};
    for (const auto& [type, hex] : cases) {
        auto bytes = QByteArray::fromHex(hex);
        for (const bool bigEndian : {true, false}) {
            SCOPED_TRACE(testing::Message() << hex << (bigEndian ? ", big-endian" : ", little-endian"));
            const DKStreamDescription layout{44100, 2, type, bigEndian};
            EXPECT_EQ(encoded(samples, layout), QString(bytes.toHex()));
            Samples decoded(2);
            decodeSamples(std::as_bytes(std::span(bytes)), layout, blockOver(decoded, 2));
            EXPECT_EQ(decoded, samples) << hex;
            swapBuffer(std::as_writable_bytes(std::span(bytes)), bytesPerSample(type));
        }
    }
}

TEST(SampleCoding, RoundsSaturatesAndInterleaves)
{
    EXPECT_EQ(
        encoded({1, -7, INFINITY, NAN, 0.6f / 32768, -1.6f / 32768}, {44100, 1, SampleType::Int16, true}),
        "7fff80007fff00000001fffe");
    EXPECT_EQ(encoded({1, -2}, {44100, 1, SampleType::Int32, true}), "7fffffff80000000");
    EXPECT_EQ(encoded({1, 0x7ffffdp-23f}, {44100, 1, SampleType::Int24, true}), "7fffff7ffffd");
    EXPECT_EQ(encoded(ramp(6, 0, 1.0f / 128), {44100, 3, SampleType::Int8}), "000204010305");
}

TEST(SampleCoding, SixteenBitsInTheMachinesOrderAgreeWithTheOtherOrder)
{
    // Long enough for the widest vectors, with values that round, tie, saturate, lie far past either end,
    // are no number or hardly any.
    Samples samples;
    for (int copy = 0; copy < 20; ++copy)
        samples.insert(samples.end(), {1,
                                       -7,
                                       INFINITY,
                                       NAN,
                                       0.6f / 32768,
                                       -1.6f / 32768,
                                       0.5f / 32768,
                                       1.5f / 32768,
                                       -0.999f,
                                       float(copy) / 40,
                                       -INFINITY,
                                       -NAN,
                                       3e9f,
                                       -3e9f,
                                       32766.5f / 32768,
                                       32767.5f / 32768,
                                       -32768.5f / 32768,
                                       -0.0f,
                                       1e-45f,
                                       -1.00002f,
                                       -2.5f / 32768});
    for (const int channels : {1, 2, 4}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        auto swapped =
            QByteArray::fromHex(encoded(samples, {44100, channels, SampleType::Int16, true}).toLatin1());
        swapBuffer(std::as_writable_bytes(std::span(swapped)), 2);
        EXPECT_EQ(encoded(samples, {44100, channels, SampleType::Int16}), QString(swapped.toHex()));

        Samples little(samples.size());
        Samples big(samples.size());
        decodeSamples(std::as_bytes(std::span(swapped)), {44100, channels, SampleType::Int16},
                      blockOver(little, channels));
        swapBuffer(std::as_writable_bytes(std::span(swapped)), 2);
        decodeSamples(std::as_bytes(std::span(swapped)), {44100, channels, SampleType::Int16, true},
                      blockOver(big, channels));
        EXPECT_EQ(little, big);
    }
}

TEST(SampleCoding, Every16BitValueSurvivesDithering)
{
    std::vector<std::int16_t> values(65536);
    std::iota(values.begin(), values.end(), -32768);
    for (const int channels : {1, 2, 4}) {
        const DKStreamDescription layout{44100, channels, SampleType::Int16};
        AudioBuffer buffer(channels, 65536 / channels);
        decodeSamples(std::as_bytes(std::span(values)), layout, buffer.block());
        Quantizer(16, true).process(buffer.block());

        std::vector<std::int16_t> again(65536);
        encodeSamples(buffer.block(), layout, std::as_writable_bytes(std::span(again)));
        EXPECT_EQ(again, values) << channels;
    }
}

TEST(Quantizer, DitherIsTriangularUnbiasedAndIndependentPerChannel)
{
    constexpr Frame frames = 100'000;
    for (const float level : {0.1f, 0.5f}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        Samples samples(2 * frames, level / 32768);
        Quantizer(16, true).process(blockOver(samples, 2));

        double mean = 0, power = 0, correlation = 0;
        for (Frame frame = 0; frame < frames; ++frame) {
            const double left = samples[frame] * 32768.0 - level;
            mean += left / frames;
            power += left * left / frames;
            correlation += left * (samples[frames + frame] * 32768.0 - level) / frames;
        }
        EXPECT_NEAR(mean, 0, 0.01);
        EXPECT_NEAR(power, 0.25, 0.01);
        EXPECT_NEAR(correlation, 0, 0.01);
    }
}
