#include "app/effects/Repair.h"
#include "EffectFixture.h"
#include "app/effects/TrimSilence.h"

#include <numbers>

TEST(Repair, ZeroedFramesOfASineAreRestored)
{
    const Samples tone = sine(20000, 441, 44100, 0.5f);
    for (const Frame start : {10000, 300, 19600}) {
        Samples damaged = tone;
        std::fill_n(damaged.begin() + start, 100, 0.0f);
        const SoundData repair = interpolate(dataOf({damaged}), {start, start + 100});
        const Samples repaired = planesOf(repair)[0];
        EXPECT_LT(largestDifference(repaired, std::span(tone).subspan(start, 100)), 0.001) << start;
    }

    // Where the level steps inside the gap, the repair leaves the quieter side's edge and meets the louder's.
    const Samples loud = sine(20000, 441, 44100, 0.75f);
    const Samples step = joined(joined(sine(10025, 441, 44100, 0.25f), Samples(100)),
                                Samples(loud.begin() + 10125, loud.end()));
    const Samples bridged = planesOf(interpolate(dataOf({step}), {10025, 10125}))[0];
    EXPECT_NEAR(bridged[0], 0.25, 0.02);
    EXPECT_NEAR(bridged[99], 0.75 * std::sin(2 * std::numbers::pi * 0.24), 0.02);
}

TEST(Repair, OnlyTheChosenChannelChanges)
{
    const Samples tone = sine(20000, 441, 44100, 0.5f);
    Samples damaged = tone;
    std::fill_n(damaged.begin() + 10000, 100, 0.0f);
    const Planes repaired = planesOf(interpolate(dataOf({damaged, damaged}), {10000, 10100, 0b01}));
    EXPECT_LT(largestDifference(repaired[0], std::span(tone).subspan(10000, 100)), 0.001);
    EXPECT_EQ(repaired[1], Samples(100));
}

TEST(Repair, TheBestMatchFavoursGainsNearOneAndTheFirstOfEquals)
{
    const Samples block = ramp(64, 0, 0.01f);
    Samples search = Samples(20, 0.3f);
    search = joined(joined(search, block), Samples(40, 0.3f));
    const Match match = bestMatch(block, search, true);
    EXPECT_EQ(match.position, 20);
    EXPECT_NEAR(match.gain, 1, 1e-4);
    EXPECT_NEAR(match.offset, 0, 1e-4);

    // A close fit that needs twice the gain loses to a looser one near unity gain.
    Samples shape(64), halved(64), unity(64);
    for (std::size_t index = 0; index < shape.size(); ++index) {
        const double phase = 2 * std::numbers::pi * double(index) / 64;
        const float wobble = float(std::sin(7 * phase));
        shape[index] = float(std::sin(phase));
        halved[index] = 0.5f * shape[index] + 0.01f * wobble;
        unity[index] = shape[index] + 0.04f * wobble;
    }
    const Samples choices = joined(joined(joined(halved, Samples(64)), unity), Samples(1));
    EXPECT_EQ(bestMatch(shape, choices, true).position, 128);

    const Match flat = bestMatch(Samples(64, 0.1f), Samples(200, 0.2f), false);
    // A constant window has no slope to fit, yet the fit still meets the block's first sample.
    EXPECT_EQ(flat.position, 0);
    EXPECT_TRUE(std::isfinite(flat.gain));
    EXPECT_NEAR(flat.gain * 0.2f + flat.offset, 0.1f, 1e-6);
}

TEST(TrimSilence, MeasuresFramesUpToTheFirstLoudSample)
{
    Samples left(1000), right(1000);
    right[100] = 0.5f;
    left[900] = 0.5f;
    const SoundData sound = dataOf({left, right});
    EXPECT_EQ(silenceDuration(sound, 1e-8f, false, ZVProcessing::none()), 101);
    EXPECT_EQ(silenceDuration(sound, 1e-8f, true, ZVProcessing::none()), 99);

    Samples faint(100);
    faint[50] = 1e-7f;
    EXPECT_EQ(silenceDuration(dataOf({faint}), TrimSettings{}.threshold(), false, ZVProcessing::none()), 50);
    EXPECT_EQ(silenceDuration(dataOf({faint}), TrimSettings{.totalSilence = false}.threshold(), false,
                              ZVProcessing::none()),
              100);
    EXPECT_EQ(silenceDuration(dataOf({faint, faint, faint}), 1e-8f, false, ZVProcessing::none()), 0);
}

TEST(TrimSilence, KeepsTheMarginAndTwoFramesMore)
{
    const struct {
        TrimSettings settings;
        Frame silentStart;
        Frame silentEnd;
        std::pair<Frame, Frame> cuts;
    } cases[] = {
        {{}, 1, 0, {0, 0}},
        {{}, 1000, 500, {998, 498}},
        {{.leftoverStartMilliseconds = 100}, 10000, 0, {10000 - 4412, 0}},
        {{.trimEnd = false}, 1000, 500, {998, 0}},
    };
    for (const auto& [settings, silentStart, silentEnd, cuts] : cases) {
        const Samples samples = joined(joined(Samples(silentStart), Samples(100, 0.5f)), Samples(silentEnd));
        EXPECT_EQ(silenceToTrim(dataOf({samples}), settings, ZVProcessing::none()), cuts) << silentStart;
    }
}

namespace {

using Trimming = EffectTest;

} // namespace

TEST_F(Trimming, CutsBothEndsAsOneStepAndLeavesSoundAlone)
{
    const TrackPtr track = make({joined(joined(Samples(1000), Samples(100, 0.5f)), Samples(500))});
    const Planes after = edited(track, [&](ZVTrack& t) { trimSilence(t, {}, none); });
    EXPECT_EQ(after[0], joined(joined(Samples(2), Samples(100, 0.5f)), Samples(2)));

    const TrackPtr loud = make({Samples(100, 0.5f)});
    EXPECT_EQ(edited(loud, [&](ZVTrack& t) { trimSilence(t, {}, none); })[0], Samples(100, 0.5f));

    const TrackPtr silent = make({Samples(1000)});
    EXPECT_EQ(edited(silent, [&](ZVTrack& t) { trimSilence(t, {}, none); })[0].size(), 0);
}

TEST(TrimSettings, ReadBackWithBothEndsByDefault)
{
    const TrimSettings settings{.totalSilence = false, .levelDecibels = -60, .trimEnd = false};
    const TrimSettings read = TrimSettings::from(settings.dictionary());
    EXPECT_FALSE(read.totalSilence);
    EXPECT_FALSE(read.trimEnd);
    EXPECT_FLOAT_EQ(read.levelDecibels, -60);
    EXPECT_TRUE(TrimSettings::from({{"ZVTotal", false}}).trimStart);
    EXPECT_NEAR(TrimSettings{.totalSilence = false}.threshold(), 1e-5, 1e-10);
}
