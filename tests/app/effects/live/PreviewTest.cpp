#include "app/effects/EffectDialogs.h"
#include "framework/model/ZVTrack.h"
#include "framework/playback/ZVSoundPlayer.h"
#include "support/Signals.h"
#include "support/Testing.h"

#include <QPushButton>

namespace {

TrackPtr steadyTrack(const Samples& samples)
{
    return ZVTrack::trackForSound(SoundData::fromSource(sourceOf({samples}), {44100, 4, 1}));
}

/// Plays the dialog's preview over the track.
void play(ZVEffectController& dialog, const TrackPtr& track)
{
    dialog.setTrack(track);
    dialog.runNonmodal();
    dialog.findChild<QPushButton*>("preview")->click();
}

bool hears(const ZVEffectController& dialog, float level, float tolerance = 0.01f)
{
    return eventually([&] { return std::abs(dialog.player()->leftLevel() - level) < tolerance; });
}

} // namespace

TEST(EffectPreviews, FollowTheirControlsWhilePlaying)
{
    {
        ZVEchoController echo;
        play(echo, steadyTrack(Samples(60 * 44100, 0.25f)));
        echo.values().setValue("level", 0.5);
        EXPECT_TRUE(hears(echo, 0.5f));
        echo.values().setValue("level", 0.0);
        EXPECT_TRUE(hears(echo, 0.25f));
        echo.close();
    }
    {
        ZVEqualizerController equalizer(10);
        play(equalizer, steadyTrack(sine(60 * 44100, 1280, 44100, 0.1f)));
        EXPECT_TRUE(hears(equalizer, 0.1f));
        equalizer.values().setValue("band5", 12.0);
        EXPECT_TRUE(hears(equalizer, 0.398f, 0.02f));
        equalizer.close();
    }
    {
        ZVSimpleWaveController wave;
        wave.doSetSettings({{"duration", 60.0}, {"frequency", 441.0}, {"amplitude", 100.0}, {"type", 1}});
        play(wave, steadyTrack(Samples(1000)));
        EXPECT_TRUE(hears(wave, 1.0f));
        wave.values().setValue("amplitude", 50.0);
        EXPECT_TRUE(hears(wave, 0.5f));
        wave.close();
        EXPECT_FALSE(wave.player()->isPlaying());
    }
}
