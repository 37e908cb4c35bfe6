#include "app/views/WaveformData.h"

#include "support/Sounds.h"

#include <cmath>

namespace {

WaveformGeometry geometryFor(double zoom, int channels = 1, double width = 1000)
{
    WaveformGeometry geometry;
    geometry.channels = channels;
    geometry.zoom = zoom;
    geometry.pointsWidth = width;
    geometry.pointsHeight = 100;
    geometry.gridWidth = int(width);
    geometry.gridHeight = 100;
    return geometry;
}

CollectedWaveform collect(const SoundData& sound, const WaveformGeometry& geometry)
{
    CollectedWaveform collected;
    collected.block = prepareDisplayBlock(geometry, Qt::blue, Qt::gray, Qt::cyan, Qt::black);
    const std::atomic<bool> abandoned = false;
    EXPECT_TRUE(collectWaveform(sound, geometry, collected, abandoned));
    return collected;
}

/// Five minutes of silence with one full-scale sample in the middle.
SoundData impulse(int channels = 1)
{
    constexpr Frame length = 5 * 60 * 44100;
    Planes planes(std::size_t(channels), Samples(length, 0.0f));
    planes[0][length / 2] = 1.0f;
    return dataOf(planes);
}

} // namespace

TEST(WaveformData, SummaryTakesOverAboveOneHundredthOfTheRate)
{
    EXPECT_FALSE(drawsSummary(441, 44100));
    EXPECT_TRUE(drawsSummary(441.5, 44100));
    EXPECT_EQ(prepareDisplayBlock(geometryFor(441.5), {}, {}, {}, {}).drawSummary, 1);
}

TEST(WaveformData, OneLoudSampleInFiveMinutesShowsAtEveryZoom)
{
    const SoundData sound = impulse();
    for (const double zoom : {40.0, 400.0, 4000.0}) {
        for (const bool gpu : {false, true}) {
            WaveformGeometry geometry = geometryFor(zoom);
            geometry.gpu = gpu;
            // The sample lies in the middle of the view.
            const Frame middle = sound.length() / 2;
            geometry.firstFrame = double(middle) - 500 * zoom;
            const CollectedWaveform values = collect(sound, geometry);
            EXPECT_FLOAT_EQ(*std::max_element(values.channels[0].begin(), values.channels[0].end()), 1.0f)
                << zoom << (gpu ? " gpu" : "");
        }
    }
}

TEST(WaveformData, PeaksAndTroughsSurviveTheReduction)
{
    // Each value stands for 100 frames; a peak and a trough inside one alternate.
    Samples samples(100'000, 0.0f);
    samples[5'020] = 0.9f;
    samples[5'060] = -0.7f;
    std::vector<float> values(1000);
    const std::atomic<bool> abandoned = false;
    ASSERT_TRUE(sampleSound(samples, 100'000, 0, values, {}, abandoned));
    EXPECT_FLOAT_EQ(values[50], -0.7f);
    EXPECT_FLOAT_EQ(values[49], 0.9f);
    // With fewer than 1.5 frames for each value, the values are interpolated.
    std::vector<float> fine(1000);
    Samples ramp(2000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 2000;
    ASSERT_TRUE(sampleSound(ramp, 1400, 0.5, fine, {}, abandoned));
    EXPECT_NEAR(fine[10], (10 * 1.4 + 0.5) / 2000, 1e-6);
}

TEST(WaveformData, EveryChannelIsCollectedForItsOwnLane)
{
    Planes planes;
    for (int channel = 0; channel < 4; ++channel)
        planes.push_back(sine(44100, 440, 44100, 0.2f * float(channel + 1)));
    const SoundData sound = dataOf(planes);
    for (const double zoom : {10.0, 1000.0}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        const CollectedWaveform values = collect(sound, geometryFor(zoom, 4));
        EXPECT_EQ(values.block.nChans, 4);
        EXPECT_EQ(values.block.height, 25u);
        ASSERT_EQ(values.channels.size(), 4u) << zoom;
        for (std::size_t channel = 0; channel < 4; ++channel) {
            const auto& lane = values.channels[channel];
            EXPECT_EQ(lane.size(), values.channels[0].size()) << zoom;
            EXPECT_NEAR(*std::max_element(lane.begin(), lane.end()), 0.2f * float(channel + 1), 0.02f)
                << zoom << " channel " << channel;
        }
    }
}

TEST(WaveformData, TheSelectionAloneDoesNotAskForNewValues)
{
    WaveformGeometry geometry = geometryFor(100, 2);
    const DisplayBlock before = prepareDisplayBlock(geometry, Qt::blue, Qt::gray, Qt::cyan, Qt::black);
    geometry.selection = {1000, 20000, 1};
    const DisplayBlock after = prepareDisplayBlock(geometry, Qt::red, Qt::gray, Qt::cyan, Qt::black);
    EXPECT_TRUE(before.sameValuesAs(after));
    EXPECT_EQ(after.selectionType, 1);
    EXPECT_EQ(after.active, 1);
    geometry.zoom = 101;
    EXPECT_FALSE(before.sameValuesAs(prepareDisplayBlock(geometry, Qt::blue, Qt::gray, Qt::cyan, Qt::black)));
}

TEST(WaveformData, AWaveSeenFromItsCrestStillAlternates)
{
    // 100 frames a value, and a period of 200: some windows begin on a crest.
    Samples samples(100'000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(std::cos(2 * M_PI * double(i) / 200));
    std::vector<float> values(1000);
    const std::atomic<bool> abandoned = false;
    ASSERT_TRUE(sampleSound(samples, 100'000, 0, values, {}, abandoned));
    for (std::size_t i = 1; i + 1 < values.size(); i += 2)
        EXPECT_GT(values[i], 0.9f) << i;
    for (std::size_t i = 2; i + 1 < values.size(); i += 2)
        EXPECT_LT(values[i], -0.9f) << i;
}

TEST(WaveformData, EveryColumnOfASteadyToneReachesBothPeaks)
{
    // Two values to a column, each looking at two values' worth of frames: more than a period of each
    // tone, so every column holds a crest and a trough, even where a window begins on one. At 76 frames
    // a value, 440 Hz puts a period and a half in a window: some run from a crest to a trough.
    const struct {
        double frequency;
        double framesPerValue;
    } cases[] = {{220, 120}, {330, 120}, {440, 76}};
    const std::atomic<bool> abandoned = false;
    for (const auto& [frequency, framesPerValue] : cases) {
        SCOPED_TRACE(testing::Message() << frequency << " Hz");
        Samples samples = sine(441'000, frequency, 44100, 0.708f);
        for (float& sample : samples)
            sample = std::round(sample * 32767) / 32767;
        std::vector<float> values(3000);
        ASSERT_TRUE(sampleSound(samples, framesPerValue * double(values.size()), 0, values, {}, abandoned));
        int notched = 0;
        for (std::size_t i = 0; i + 1 < values.size(); i += 2)
            notched +=
                std::max(values[i], values[i + 1]) < 0.6f || std::min(values[i], values[i + 1]) > -0.6f;
        EXPECT_EQ(notched, 0);
    }
}
