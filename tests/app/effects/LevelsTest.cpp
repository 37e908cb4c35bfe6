#include "app/effects/Levels.h"
#include "EffectFixture.h"
#include "app/effects/Echo.h"
#include "app/effects/Reverse.h"
#include "framework/core/CTempFile.h"
#include "platform/dsp/SampleCoding.h"

#include <algorithm>

namespace {

float peakOf(const Samples& samples)
{
    float peak = 0;
    for (const float sample : samples)
        peak = std::max(peak, std::abs(sample));
    return peak;
}

using Levels = EffectTest;

/// Clicks of either sign in quiet noise, full scale among them, each channel its own, so that a peak
/// taken from the wrong frames or from one side of zero shows.
Planes clicked(Frame frames, int channels, unsigned seed)
{
    Planes planes;
    for (int channel = 0; channel < channels; ++channel) {
        Samples samples = noise(frames, seed + unsigned(channel), 0.01f);
        for (Frame at = 97 * (channel + 1); at < frames; at += 1531) {
            const float size = at % 29 == 0 ? 1 : float(at % 29 + 3) / 32;
            samples[std::size_t(at)] = at / 1531 % 2 ? -size : size;
        }
        planes.push_back(std::move(samples));
    }
    return planes;
}

std::vector<float> peaksOf(const Planes& planes, const ZVSoundSelection& range)
{
    std::vector<float> peaks;
    for (const Samples& samples : planes) {
        float peak = 0;
        for (Frame frame = range.start(); frame < range.end(); ++frame)
            peak = std::max(peak, std::abs(samples[std::size_t(frame)]));
        peaks.push_back(std::max(peak, 1e-10f));
    }
    return peaks;
}

} // namespace

TEST_F(Levels, PeaksNormaliseTogetherOrIndependently)
{
    for (const bool independently : {false, true}) {
        SCOPED_TRACE(independently ? "independently" : "together");
        const TrackPtr track = make({sine(20000, 1000, 44100, 0.5f), sine(20000, 500, 44100, 0.25f)});
        const Planes after = edited(track, [&](ZVTrack& t) {
            EXPECT_TRUE(normalizeTrack(t, t.sound().selection(),
                                       {{"ref", 0}, {"indep", independently}, {"level", 1.0}}, none));
        });
        EXPECT_NEAR(peakOf(after[0]), 1.0, 1e-4) << independently;
        EXPECT_NEAR(peakOf(after[1]), independently ? 1.0 : 0.5, 1e-4) << independently;
    }
}

TEST(LevelMeasure, PeaksAreTheSamplesOwnWhereverTheRangeCuts)
{
    for (const int bytes : {1, 2, 3, 4}) {
        SCOPED_TRACE(testing::Message() << bytes << " bytes");
        // Pieces of other sounds, so that fragments begin and end inside summary points.
        const SoundData whole = dataOf(clicked(900'000, 2, 5), 44100, bytes);
        SoundData data = whole.slice(300'001, 700'000);
        data.append(whole.slice(5, 333'333));
        data.append(SoundData(whole.quality(), 1000));
        data.append(whole.slice(123, 456));
        const Planes planes = planesOf(data);
        const Frame length = data.length();
        for (const ZVSoundSelection range : {ZVSoundSelection(0, length),
                                             {1, length - 1},
                                             {98, 1628},
                                             {99, 1627},
                                             {399'999, 400'003},
                                             {730'000, 731'000},
                                             {5, 5}}) {
            SCOPED_TRACE(testing::Message() << range.start() << " to " << range.end());
            EXPECT_EQ(measureLevels(data, range, LevelMeasure::Peak, ZVProcessing::none()),
                      peaksOf(planes, range));
        }
    }
}

TEST(LevelMeasure, PeaksOfAdoptedFilesAreMeasuredFromTheirSamples)
{
    // A recording's summary may come from its samples before they were rounded to 16 bits.
    const Samples loud(5000, 1.5f);
    std::vector<std::byte> bytes(loud.size() * 2);
    const ZVSoundQuality quality{44100, 2, 1};
    encodeSamples(AudioBlock(const_cast<float*>(loud.data()), 1, 5000, 5000), quality.format(), bytes);
    std::vector<std::unique_ptr<CTempFile>> files;
    files.push_back(std::make_unique<CTempFile>());
    files.back()->WriteBlock(bytes.data(), 0, std::ssize(bytes));
    SoundSummary summary(1);
    summary.writeSummaryAt(0, AudioBlock(const_cast<float*>(loud.data()), 1, 5000, 5000));

    const SoundData data = SoundData::fromFiles(quality, std::move(files), std::move(summary));
    EXPECT_EQ(measureLevels(data, {0, 5000}, LevelMeasure::Peak, ZVProcessing::none()),
              std::vector{32767.0f / 32768});
}

TEST_F(Levels, RootMeanSquareNormalisingMeasuresShortStretchesWhole)
{
    for (const Frame frames : {88200, 2205}) {
        SCOPED_TRACE(testing::Message() << frames << " frames");
        const TrackPtr track = make({sine(frames, 1000, 44100, 0.8f)});
        const Planes after = edited(track, [&](ZVTrack& t) {
            EXPECT_TRUE(
                normalizeTrack(t, t.sound().selection(), {{"ref", 1}, {"level", levelStored(-20, 0)}}, none));
        });
        EXPECT_NEAR(peakOf(after[0]), 0.1414, 0.0005) << frames;
    }
}

TEST_F(Levels, SilenceStaysSilentAndMoreThanTwoChannelsAreLeftAlone)
{
    const TrackPtr silent = make({Samples(5000)});
    EXPECT_EQ(edited(silent,
                     [&](ZVTrack& t) {
                         normalizeTrack(t, t.sound().selection(), {{"level", 1.0}}, none);
                     }),
              (Planes{Samples(5000)}));

    const Planes three{noise(1000, 1), noise(1000, 2), noise(1000, 3)};
    const TrackPtr wide = make(three);
    EXPECT_FALSE(normalizeTrack(*wide, wide->sound().selection(), {}, none));
    EXPECT_FALSE(amplifyTrack(*wide, wide->sound().selection(), {{"level", 2}}, none));
    EXPECT_FALSE(echoTrack(*wide, wide->sound().selection(), {}, none));
    EXPECT_FALSE(reverseTrack(*wide, wide->sound().selection(), none));
    EXPECT_TRUE(planesOf(*wide) == three);
}

TEST_F(Levels, AmplifyingScalesOnlyTheSelection)
{
    const TrackPtr track = make({Samples(1000, 0.25f)}, {100, 200});
    const Planes after = edited(track, [&](ZVTrack& t) {
        amplifyTrack(t, t.sound().selection(), {{"level", 2.0}}, none);
    });
    EXPECT_FLOAT_EQ(after[0][99], 0.25f);
    EXPECT_FLOAT_EQ(after[0][100], 0.5f);
    EXPECT_FLOAT_EQ(after[0][199], 0.5f);
    EXPECT_FLOAT_EQ(after[0][200], 0.25f);
}

TEST(LevelUnits, ShowDecibelsOrPercent)
{
    EXPECT_EQ(levelText(1, 0), "0.0 dB");
    EXPECT_EQ(levelText(1, 1), "100.0 %");
    EXPECT_EQ(levelText(0.5f, 0), "-6.0 dB");
    EXPECT_EQ(levelText(0.5f, 1), "50.0 %");
    EXPECT_NEAR(levelStored(levelShown(0.3f, 0), 0), 0.3f, 1e-6);
}

TEST_F(Levels, AnImpulseEchoesAtEachDelay)
{
    Samples impulse(20000);
    impulse[0] = 1;
    const TrackPtr track = make({impulse}, {0, 20000});
    const Planes after = edited(track, [&](ZVTrack& t) {
        echoTrack(t, t.sound().selection(),
                  {{"level", 0.5}, {"delay", 100.0}, {"further", false}, {"duration", 0.4}}, none);
    });
    EXPECT_FLOAT_EQ(after[0][0], 1);
    EXPECT_FLOAT_EQ(after[0][4410], 0.5f);
    EXPECT_FLOAT_EQ(after[0][8820], 0.25f);
    EXPECT_FLOAT_EQ(after[0][13230], 0.125f);
    EXPECT_FLOAT_EQ(after[0][4409], 0);
}

TEST_F(Levels, EchoDelaysAreClampedAndRingOnPastTheSelection)
{
    const struct {
        double delayMilliseconds;
        Frame repeatAt;
    } cases[] = {{1500, 44100}, {0, 1}, {-5, 1}};
    for (const auto& [delay, repeatAt] : cases) {
        Samples impulse(50000);
        impulse[0] = 1;
        ZVEchoEffect echo({{"level", 0.5}, {"delay", delay}}, 0, sourceOf({impulse}));
        const Planes out = pullAll(echo);
        EXPECT_FLOAT_EQ(out[0][repeatAt], 0.5f) << delay;
    }

    // What sounds after the selection hears the repeats, but is not repeated itself.
    Samples impulse(20000);
    impulse[0] = 1;
    impulse[6000] = 1;
    const TrackPtr track = make({impulse}, {0, 5000});
    const Planes after = edited(track, [&](ZVTrack& t) {
        echoTrack(t, t.sound().selection(),
                  {{"level", 0.5}, {"delay", 100.0}, {"further", true}, {"duration", 0.2}}, none);
    });
    EXPECT_FLOAT_EQ(after[0][4410], 0.5f);
    EXPECT_FLOAT_EQ(after[0][8820], 0.25f);
    EXPECT_FLOAT_EQ(after[0][13230], 0.125f);
    EXPECT_FLOAT_EQ(after[0][10410], 0);
    EXPECT_FLOAT_EQ(after[0][17640], 0);
}

TEST_F(Levels, ReversingTwiceRestoresAndKeepsChannelsInPlace)
{
    const Planes planes{ramp(3000), ramp(3000, 1, -0.0001f)};
    const TrackPtr track = make(planes, {1000, 2500});
    const Planes once = edited(track, [&](ZVTrack& t) { reverseTrack(t, t.sound().selection(), none); });
    EXPECT_FLOAT_EQ(once[0][1000], planes[0][2499]);
    EXPECT_FLOAT_EQ(once[1][2499], planes[1][1000]);
    EXPECT_FLOAT_EQ(once[0][999], planes[0][999]);
    track->sound().setSelection({1000, 2500});
    reverseTrack(*track, track->sound().selection(), none);
    EXPECT_TRUE(planesOf(*track) == planes);
}

TEST(ReverseReader, DeliversWhatIsLeftAndThenNothing)
{
    ZVReverseSoundReader reader(dataOf({ramp(10)}), {2, 8});
    const RunningSource running(reader);
    AudioBuffer buffer(1, 4);
    EXPECT_EQ(reader.retrieveData(buffer.block()), 4);
    EXPECT_FLOAT_EQ(buffer.block().channel(0)[0], ramp(10)[7]);
    EXPECT_EQ(reader.retrieveData(buffer.block()), 2);
    EXPECT_FLOAT_EQ(buffer.block().channel(0)[1], ramp(10)[2]);
    EXPECT_EQ(reader.retrieveData(buffer.block()), 0);
    reader.jumpTo(100);
    EXPECT_EQ(reader.currentPos(), 8);
}

TEST(Echo, FollowsNewSettingsWhilePulled)
{
    Samples impulses(30000);
    impulses[0] = impulses[20000] = 1;
    ZVEchoEffect echo({{"level", 0.5}, {"delay", 100.0}}, 0, sourceOf({impulses}));
    const RunningSource running(echo);
    const Planes before = pullFrames(echo, 15000);
    echo.setSettings({{"level", 0.0}, {"delay", 100.0}});
    const Planes after = pullFrames(echo, 15000);
    EXPECT_FLOAT_EQ(before[0][4410], 0.5f);
    EXPECT_FLOAT_EQ(after[0][20000 - 15000], 1);
    EXPECT_FLOAT_EQ(after[0][24410 - 15000], 0);
}

TEST_F(Levels, ACancelledEffectLeavesTheTrackAsItWas)
{
    struct : ZVProcessing {
        bool cancelled() const override { return true; }
    } cancelled;
    const std::function<void(ZVTrack&)> effects[] = {
        [&](ZVTrack& t) {
            normalizeTrack(t, t.sound().selection(), {{"level", 1.0}}, cancelled);
        },
        [&](ZVTrack& t) {
            amplifyTrack(t, t.sound().selection(), {{"level", 2.0}}, cancelled);
        },
        [&](ZVTrack& t) { echoTrack(t, t.sound().selection(), {}, cancelled); },
        [&](ZVTrack& t) { reverseTrack(t, t.sound().selection(), cancelled); },
    };
    const Planes planes{noise(30000, 1), noise(30000, 2)};
    for (const auto& effect : effects) {
        SCOPED_TRACE(testing::Message() << "effect " << &effect - effects);
        const TrackPtr track = make(planes, {100, 20000});
        EXPECT_THROW(effect(*track), Cancelled);
        EXPECT_TRUE(planesOf(*track) == planes);
    }
}
