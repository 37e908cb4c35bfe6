#include "SoundWindowFixture.h"
#include "app/views/ZVScrubberView.h"
#include "framework/core/Strings.h"

TEST_F(SoundWindow, TheToolbarsMenuShowsTheTransportBarWithItsScrubber)
{
    ZVSoundWindowController& window = windowFor(1);
    ASSERT_FALSE(window.transportBar()->isVisible());
    chooseFromToolbarMenu(window, localized("Transport Bar"));
    EXPECT_TRUE(eventually([&] { return window.transportBar()->isVisible(); }));
    auto* scrubber = window.transportBar()->findChild<ZVScrubberView*>();
    ASSERT_TRUE(scrubber);
    EXPECT_TRUE(eventually([&] { return scrubber->isVisible() && scrubber->barCount() > 0; }));
}

TEST_F(SoundWindow, TheScrubberFollowsTracksThatComeAndGo)
{
    ZVSoundWindowController& window = windowFor(1);
    chooseFromToolbarMenu(window, localized("Transport Bar"));
    auto* scrubber = window.transportBar()->findChild<ZVScrubberView*>();
    ASSERT_TRUE(scrubber);
    ASSERT_TRUE(eventually([&] { return scrubber->barCount() > 0 && !scrubber->bars().empty(); }));
    const auto loudest = [&] { return std::ranges::max(scrubber->bars()); };
    EXPECT_EQ(loudest(), 0.0f);

    // A loud track added later shows at once, and so does a change to its sound.
    const TrackPtr added = trackOf({Samples(44'100, 0.5f)});
    window.document().addTrack(added);
    EXPECT_TRUE(eventually([&] { return loudest() > 0.9f; }));
    const SoundData loud = added->sound().data();
    added->sound().setData(trackOf({Samples(44'100, 0.0f)})->sound().data());
    EXPECT_TRUE(eventually([&] { return loudest() == 0.0f; }));
    added->sound().setData(loud);
    EXPECT_TRUE(eventually([&] { return loudest() > 0.9f; }));

    window.document().removeTrack(added);
    EXPECT_TRUE(eventually([&] { return loudest() == 0.0f; }));
}
