#include "app/document/Dragging.h"

#include "SoundDocumentFixture.h"
#include "framework/core/Strings.h"
#include "framework/model/ZVSmartEdits.h"

namespace {

TEST_F(SoundDocument, ATrackDroppedIntoAnotherGoesInRenderedWithLevelEnvelopesAndSmartEdges)
{
    ZVSoundDocument& from = documentWith({Samples(400, 1.0f)});
    const TrackPtr dragged = from.tracks().front();
    dragged->setEnvelopeWithoutUndo(ZVVolumeList(EnvelopeType::Volume, {{0, 0.5f}}));
    const auto dropInto = [&](Frame smartEdge) {
        const ScopedSetting edges(ZVSmartEdits::enabledKey, smartEdge > 0);
        const ScopedSetting duration(ZVSmartEdits::durationKey, double(smartEdge) * 2000 / 44100);
        ZVSoundDocument& document = documentWith({Samples(1000, 0.0f)});
        const TrackPtr track = document.tracks().front();
        track->setEnvelopeWithoutUndo(ZVVolumeList(EnvelopeType::Volume, {{0, 0.25f}}));
        importTrack(document, dragged, track, 500);
        EXPECT_TRUE(finished(document, localized("Copy Track")));
        return track;
    };

    const TrackPtr hard = dropInto(0);
    const Samples samples = planesOf(*hard).at(0);
    ASSERT_EQ(samples.size(), 1400);
    // Its own volume is in the samples, so the target's envelope leaves them as they are.
    EXPECT_NEAR(samples[500], 0.5f, 1e-4f);
    EXPECT_NEAR(samples[899], 0.5f, 1e-4f);
    EXPECT_EQ(samples[900], 0.0f);
    EXPECT_EQ(hard->volumes().volumeAt(700), 1.0f);
    EXPECT_EQ(hard->volumes().volumeAt(100), 0.25f);
    EXPECT_EQ(hard->volumes().volumeAt(1300), 0.25f);

    // Its ends overlap the sound around it by the smart-edit length.
    const TrackPtr smart = dropInto(44);
    EXPECT_EQ(smart->sound().length(), 1400 - 2 * 44);
    EXPECT_NEAR(planesOf(*smart).at(0)[700], 0.5f, 1e-4f);
    EXPECT_EQ(dragged->sound().length(), 400);
}

} // namespace
