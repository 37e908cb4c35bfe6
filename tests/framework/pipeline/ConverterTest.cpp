#include "framework/pipeline/ZVAudioConverter.h"
#include "support/Signals.h"
#include "support/Testing.h"

#include <cmath>

TEST(Converter, ResamplingIsCleanAndUnshifted)
{
    const auto source = sourceOf({sine(44100, 1000)});
    source->longestPull = 777;
    ZVAudioConverter converter(source, {48000, 1});
    auto error = pullAll(converter, 1000)[0];
    ASSERT_EQ(error.size(), 48000u);

    const auto ideal = sine(48000, 1000, 48000);
    std::ranges::transform(error, ideal, error.begin(), std::minus());
    EXPECT_LT(20 * std::log10(rootMeanSquare(std::span(error).subspan(1000, 46000)) / rootMeanSquare(ideal)),
              -120);
}

TEST(Converter, LengthIsExactOnEveryRun)
{
    for (const double rate : {8000.0, 22050.0, 44100.5, 48000.0, 192000.0}) {
        for (const Frame frames : {0, 1, 7, 12345}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << frames << " frames");
            ZVAudioConverter converter(sourceOf({noise(frames)}), {rate, 2});
            const auto planes = pullAll(converter);
            EXPECT_EQ(std::ssize(planes[1]), std::llround(double(frames) * rate / 44100))
                << rate << " " << frames;
            EXPECT_EQ(std::ssize(planes[1]), converter.approximateFrames());
            EXPECT_EQ(pullAll(converter, 100), planes);
        }
    }
}

TEST(Converter, MapsChannelsAndQuantizes)
{
    const auto convert = [](Planes planes, DKStreamDescription to, std::optional<int> kept = {}) {
        ZVAudioConverter converter(sourceOf(std::move(planes)), to);
        if (kept)
            converter.setMixType(*kept);
        return pullAll(converter);
    };
    EXPECT_EQ(convert({{1}}, {44100, 2}), (Planes{{1}, {1}}));
    EXPECT_EQ(convert({{1}, {2}}, {44100, 1}), (Planes{{1.5}}));
    EXPECT_EQ(convert({{1}, {2}}, {44100, 1}, 1), (Planes{{2}}));
    EXPECT_EQ(convert({{1}, {2}}, {44100, 3}), (Planes{{1}, {2}, {0}}));
    EXPECT_EQ(convert({{1}, {2}, {5}}, {44100, 2}), (Planes{{3}, {2}}));
    EXPECT_EQ(convert({{0.503f, 2}}, {44100, 1, SampleType::Int8}), (Planes{{0.5f, 127 / 128.0f}}));
}

TEST(Converter, JumpsCountFramesAtTheOutputRate)
{
    ZVAudioConverter converter(sourceOf({ramp(20000)}, 24000), {48000, 1});
    const RunningSource running(converter);
    pullFrames(converter, 100);
    converter.jumpTo(20000);
    EXPECT_NEAR(pullFrames(converter, 2001)[0].back() * 32768, 11000, 0.1);
    EXPECT_EQ(converter.currentPos(), 22001);
}

TEST(Converter, RateChangesWhileRunning)
{
    for (const double firstRate : {44100.0, 48000.0}) {
        SCOPED_TRACE(testing::Message() << "first " << firstRate << " Hz");
        ZVAudioConverter converter(sourceOf({sine(200'000, 441)}), {firstRate, 1});
        const RunningSource running(converter);
        pullFrames(converter, 5000, 512);

        for (const double rate : {22050.0, 88200.0}) {
            SCOPED_TRACE(testing::Message() << "then " << rate << " Hz");
            converter.changeOutputRate(rate);
            pullFrames(converter, 10000, 512);
            const auto samples = pullFrames(converter, 10000, 512)[0];
            ASSERT_EQ(samples.size(), 10000u);
            int cycles = 0;
            for (std::size_t index = 1; index < samples.size(); ++index)
                cycles += samples[index - 1] < 0 && samples[index] >= 0;
            EXPECT_NEAR(cycles, 441 * 10000 / rate, 1) << rate;
        }
        EXPECT_LT(pullFrames(converter, 1'000'000)[0].size(), 400'000u) << "it still ends";
    }
}
