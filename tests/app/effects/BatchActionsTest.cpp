#include "app/effects/BatchActions.h"
#include "EffectFixture.h"

namespace {

using BatchSteps = EffectTest;

/// Cancelled as soon as the condition holds.
class CancelledWhen final : public ZVProcessing {
public:
    explicit CancelledWhen(std::function<bool()> condition)
        : condition_(std::move(condition))
    {
    }
    bool cancelled() const override { return condition_(); }

private:
    std::function<bool()> condition_;
};

} // namespace

TEST(BatchStepNames, ShowTheirSettings)
{
    ZVAmplifyAction amplify;
    EXPECT_EQ(amplify.nameWithSettings({{"level", 0.5}, {"unit", 1}}), "Amplify by 50.0 %");
    EXPECT_EQ(amplify.nameWithSettings({{"level", 0.5}, {"unit", 0}}), "Amplify by -6.0 dB");
    EXPECT_EQ(amplify.nameWithSettings({}), "Amplify");
    ZVNormalizeAction normalize;
    EXPECT_EQ(normalize.nameWithSettings({{"ref", 1}, {"level", 1.0}}), "Normalize RMS power to 0.0 dB");
    EXPECT_EQ(normalize.nameWithSettings({{"ref", 0}, {"level", 1.0}}), "Normalize amplitude to 0.0 dB");

    ZVTrimSilence trim;
    EXPECT_EQ(trim.name(), "Trim Total Silence");
    trim.setSettings({.totalSilence = false});
    EXPECT_EQ(trim.name(), "Trim Silence");
    EXPECT_EQ(ZVTrimSilence::actionName(), "Trim Silence...");

    ZVSetSelectionAction selection;
    selection.setStretch(true, 2.5f);
    EXPECT_EQ(selection.name(), "Select 2.5 seconds from end");
}

TEST(BatchStepArchives, KeepTheirSettings)
{
    ZVTrimSilence trim, trimRead;
    trim.setSettings(
        {.totalSilence = false, .levelDecibels = -50, .trimStart = false, .leftoverEndMilliseconds = 30});
    trimRead.initWithCoder(trim.encodeWithCoder());
    EXPECT_EQ(trimRead.settings().dictionary(), trim.settings().dictionary());
    trimRead.initWithCoder({});
    EXPECT_TRUE(trimRead.settings().trimStart && trimRead.settings().trimEnd);

    ZVSetSelectionAction selection, selectionRead;
    selection.setStretch(true, 3);
    selectionRead.initWithCoder(selection.encodeWithCoder());
    EXPECT_TRUE(selectionRead.fromEnd());
    EXPECT_EQ(selectionRead.durationSeconds(), 3);

    ZVFadingsAction fade, fadeRead;
    fade.initWithObject({}, 2);
    EXPECT_EQ(fade.name(), "Fade Out");
    fadeRead.initWithCoder(fade.encodeWithCoder());
    EXPECT_FALSE(fadeRead.fadesIn());
}

TEST(SetSelection, SelectsAStretchAtEitherEnd)
{
    EXPECT_EQ(ZVSetSelectionAction::stretch(100000, 44100, true, 2), ZVSoundSelection(11800, 100000));
    EXPECT_EQ(ZVSetSelectionAction::stretch(100000, 44100, false, 3), ZVSoundSelection(0, 100000));
    EXPECT_EQ(ZVSetSelectionAction::stretch(100000, 44100, false, 1), ZVSoundSelection(0, 44100));
    EXPECT_EQ(ZVSetSelectionAction::stretch(100000, 44100, true, 0), ZVSoundSelection(100000, 100000));

    const TrackPtr track = trackOf({Samples(100000)});
    Metadata metadata;
    ZVSetSelectionAction action;
    action.setStretch(false, 1);
    action.performWithTracks({track}, metadata, ZVProcessing::none());
    EXPECT_EQ(track->sound().selection(), ZVSoundSelection(0, 44100));
}

TEST_F(BatchSteps, WorkOnEveryTrackAndStopWhenCancelled)
{
    const Planes planes{ramp(1000)};
    const Tracks tracks{make(planes), make(planes), make(planes)};
    Metadata metadata;
    ZVReverseAction reverse;
    CancelledWhen cancelling([&] { return !(planesOf(*tracks[0]) == planes); });
    EXPECT_TRUE(reverse.performWithTracks(tracks, metadata, cancelling).empty());
    EXPECT_FALSE(planesOf(*tracks[0]) == planes);
    EXPECT_TRUE(planesOf(*tracks[1]) == planes);

    ZVAmplifyAction amplify;
    amplify.setSettings({{"level", 2.0}});
    EXPECT_EQ(amplify.performWithTracks(tracks, metadata, none), tracks);
    EXPECT_FLOAT_EQ(planesOf(*tracks[2])[0][500], 2 * planes[0][500]);
}

TEST(ChangeQuality, ConvertsOnlyWhatItMust)
{
    const struct {
        float rate;
        int depth;
        bool resample;
        int bytes;
        float resultRate;
        Frame marker;
    } cases[] = {
        {44100, 16, false, 2, 44100, 1000}, {48000, 16, false, 2, 48000, 1088},
        {48000, 16, true, 2, 48000, 1000},  {44100, 24, false, 4, 44100, 1000},
        {44100, 8, false, 2, 44100, 1000},  {48000, 24, true, 4, 48000, 1000},
    };
    for (const auto& [rate, depth, resample, bytes, resultRate, marker] : cases) {
        SCOPED_TRACE(testing::Message()
                     << rate << " Hz, " << depth << " bits" << (resample ? ", resampled" : ""));
        const TrackPtr track = trackOf({sine(44100, 441)}, 44100, 2);
        Metadata metadata;
        setMarkers(metadata, {ZVMarker{.position = 1000}});
        ZVQualityAction action;
        action.setSettings({{ZVQualityAction::rateKey, rate},
                            {ZVQualityAction::depthKey, depth},
                            {ZVQualityAction::resampleKey, resample}});
        const Tracks results = action.performWithTracks({track}, metadata, ZVProcessing::none());
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results[0]->sound().quality().bytes, bytes) << rate << " " << depth << " " << resample;
        EXPECT_EQ(results[0]->sound().quality().rate, resultRate) << rate << " " << depth << " " << resample;
        EXPECT_EQ(markersIn(metadata).at(0).position, marker) << rate << " " << depth << " " << resample;
        EXPECT_EQ(metadata[meta::bitdepth].toInt(), depth);
    }
}

TEST(ChangeQuality, IsNamedAfterItsQuality)
{
    ZVQualityAction action;
    action.setSettings({{ZVQualityAction::rateKey, 48000.0},
                        {ZVQualityAction::depthKey, 24},
                        {ZVQualityAction::resampleKey, false}});
    EXPECT_EQ(action.name(), "24 Bit / 48 kHz");
}
