#include "app/effects/Fades.h"
#include "EffectFixture.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/ZVError.h"

namespace {

using Fades = EffectTest;

} // namespace

TEST_F(Fades, FadingInFollowsTheCurveOfItsType)
{
    const struct {
        FadeType type;
        float atQuarter;
    } cases[] = {{FadeType::Linear, 0.25f}, {FadeType::QuarterSine, 0.3827f}, {FadeType::Smooth, 0.1464f}};
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << "fade type " << int(row.type));
        // Named apart, since clang 14 cannot capture a structured binding.
        const FadeType type = row.type;
        const float atQuarter = row.atQuarter;
        const TrackPtr track = make({Samples(2000, 1.0f)}, {0, 1000});
        const Planes after = edited(
            track, [&](ZVTrack& t) { fadeTrack(t, t.sound().selection(), FadeDirection::In, none, type); });
        EXPECT_NEAR(after[0][250], atQuarter, 1e-4) << int(type);
        EXPECT_NEAR(after[0][0], 0, 1e-6);
        EXPECT_FLOAT_EQ(after[0][1000], 1);
    }
}

TEST_F(Fades, FadingOutAndSymmetricFadesEndAtNothing)
{
    const TrackPtr track = make({Samples(2000, 1.0f)}, {0, 1000});
    const Planes out = edited(track, [&](ZVTrack& t) {
        fadeTrack(t, t.sound().selection(), FadeDirection::Out, none, FadeType::Linear);
    });
    EXPECT_NEAR(out[0][750], 0.25, 1e-3);
    owner.undo.undo();
    track->sound().setSelection({0, 1000});
    const Planes both = edited(track, [&](ZVTrack& t) {
        fadeTrack(t, t.sound().selection(), FadeDirection::Both, none, FadeType::Linear, 100);
    });
    EXPECT_NEAR(both[0][50], 0.5, 1e-2);
    EXPECT_FLOAT_EQ(both[0][500], 1);
    EXPECT_NEAR(both[0][950], 0.5, 1e-2);
}

TEST_F(Fades, ARampMovesFromOneLevelToTheOther)
{
    const TrackPtr track = make({Samples(3000, 0.5f)}, {1000, 2000});
    const Planes after = edited(track, [&](ZVTrack& t) {
        rampTrack(t, t.sound().selection(), {{"startLevel", 100.0}, {"endLevel", 0.0}}, none);
    });
    EXPECT_FLOAT_EQ(after[0][1000], 0.5f);
    EXPECT_NEAR(after[0][1500], 0.25, 1e-3);
    EXPECT_NEAR(after[0][1999], 0, 1e-3);
    EXPECT_FLOAT_EQ(after[0][999], 0.5f);
    EXPECT_FLOAT_EQ(after[0][2000], 0.5f);
}

TEST_F(Fades, TransitionsNeedRoomAndShortenTheTrack)
{
    const ScopedSetting type(setting::fadingType, 1);
    const Planes planes{joined(Samples(1000, 1.0f), Samples(1000, 0.0f))};
    const TrackPtr track = make(planes, {1000, 1500});
    const Planes after =
        edited(track, [&](ZVTrack& t) { transitionTrack(t, t.sound().selection(), true, none); });
    ASSERT_EQ(after[0].size(), 1500);
    // Ones before fading out into silence after: a straight line down.
    EXPECT_NEAR(after[0][500], 1, 1e-3);
    EXPECT_NEAR(after[0][750], 0.5, 1e-2);
    EXPECT_NEAR(after[0][999], 0, 1e-2);

    const TrackPtr close = make(planes, {300, 700});
    EXPECT_THROW(transitionTrack(*close, close->sound().selection(), true, none), ZVError);
    close->sound().setSelection({1300, 1700});
    EXPECT_THROW(transitionTrack(*close, close->sound().selection(), false, none), ZVError);
    EXPECT_TRUE(planesOf(*close) == planes);
}

TEST_F(Fades, ALoopCrossfadeJoinsTheEndToTheStart)
{
    const Frame fade = Frame(44100 * 0.01);
    const Planes planes{joined(Samples(2 * fade, 1.0f), Samples(200, 0.25f))};
    const TrackPtr track = make(planes, {0, 2 * fade});
    EXPECT_THROW(loopCrossfadeTrack(*track, track->sound().selection(), 0.011, none), ZVError);

    const Planes after =
        edited(track, [&](ZVTrack& t) { loopCrossfadeTrack(t, t.sound().selection(), 0.01, none); });
    ASSERT_EQ(after[0].size(), fade + 200);
    EXPECT_NEAR(after[0][fade / 2], 1, 1e-3);
    EXPECT_FLOAT_EQ(after[0][fade], 0.25f);
    EXPECT_EQ(track->sound().selection(), ZVSoundSelection(0, fade));
}
