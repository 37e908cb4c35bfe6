#include "app/document/Quality.h"

#include "SoundDocumentFixture.h"
#include "framework/core/Strings.h"

namespace {

TEST_F(SoundDocument, ChangingTheRateConvertsEveryTrackAndIsOneStep)
{
    const TrackPtr first = trackOf({Samples(88200, 0.5f)});
    const TrackPtr second = trackOf({Samples(44100, 0.5f), Samples(44100, 0.25f)});
    second->setOffset(44100);
    ZVSoundDocument& document =
        ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{first, second}));
    document.markers().addMarker({44100, "M"});
    changeQuality(document, 22050, 24, 2);
    ASSERT_TRUE(finished(document, localized("Change sound characteristics")));
    ASSERT_EQ(document.tracks().size(), 2u);
    const TrackPtr converted = document.tracks()[1];
    EXPECT_EQ(document.tracks()[0]->sound().quality(), (ZVSoundQuality{22050, 4, 1}));
    EXPECT_EQ(converted->sound().quality(), (ZVSoundQuality{22050, 4, 2}));
    EXPECT_EQ(converted->offset(), 22050);
    EXPECT_NEAR(double(document.tracks()[0]->sound().length()), 44100, 1);
    EXPECT_EQ(document.markers().markers(), Markers({{22050, "M"}}));
    EXPECT_EQ(document.bits(), 24);

    document.undoManager().undo();
    EXPECT_EQ(document.tracks(), Tracks({first, second}));
    EXPECT_EQ(document.markers().markers(), Markers({{44100, "M"}}));
    EXPECT_EQ(document.bits(), 32);
    EXPECT_FALSE(document.undoManager().canUndo()
                 && document.undoManager().undoActionName() == localized("Change sound characteristics"));

    // The same rate and channels only set the sample size.
    changeQuality(document, 44100.005f, 16, 2);
    EXPECT_EQ(document.tracks(), Tracks({first, second}));
    EXPECT_EQ(document.bits(), 16);
    EXPECT_EQ(document.undoManager().undoActionName(), localized("Change Sampling Rate"));
}

} // namespace
