#include "app/document/TrackStructure.h"

#include "SoundDocumentFixture.h"
#include "framework/core/Strings.h"

namespace {

TEST_F(SoundDocument, SplittingATrackMakesOneMonoTrackForEachChannel)
{
    const TrackPtr track = trackOf({Samples(100, 0.1f), Samples(100, 0.2f), Samples(100, 0.3f)});
    track->setOffset(50);
    ZVSoundDocument& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{track}));
    splitTrack(document, track);
    ASSERT_TRUE(finished(document, localized("Split Track")));
    ASSERT_EQ(document.tracks().size(), 3u);
    const std::optional<int> codes[] = {0, 1, std::nullopt};
    for (std::size_t c = 0; c < 3; ++c) {
        const TrackPtr& part = document.tracks()[c];
        EXPECT_EQ(planesOf(*part), Planes({Samples(100, 0.1f * float(c + 1))})) << c;
        EXPECT_EQ(part->offset(), 50);
        EXPECT_EQ(part->placementCode(), codes[c]);
    }
    document.undoManager().undo();
    EXPECT_EQ(document.tracks(), Tracks({track}));
    EXPECT_EQ(splitPlacementCodes(3, 2), (std::vector<std::optional<int>>{2, 4}));

    // New tracks follow the current track's rate, with the channels asked for.
    addEmptyTrack(document, 2);
    ASSERT_EQ(document.tracks().size(), 2u);
    EXPECT_EQ(document.tracks()[1]->sound().quality().channels, 2);
    EXPECT_EQ(document.tracks()[1]->sound().length(), 0);
    addEmptyTrack(document, 0);
    EXPECT_EQ(document.tracks()[2]->sound().quality().channels, 2);

    // Three channels, placed right, become an ordinary stereo track.
    const TrackPtr wide = document.tracks()[0];
    wide->metadata().setObjects({{trackKey::type, 1}});
    convertTrackChannels(document, wide, true);
    ASSERT_TRUE(finished(document, localized("Convert to Stereo")));
    EXPECT_EQ(document.tracks()[0]->sound().quality().channels, 2);
    EXPECT_EQ(document.tracks()[0]->placementCode(), 0);
    EXPECT_EQ(convertedPlacementCode(1, false), 5);
    EXPECT_EQ(convertedPlacementCode(std::nullopt, false), 2);
    EXPECT_EQ(convertedPlacementCode(4, true), 1);
}

TEST_F(SoundDocument, MergingMixesATrackWithItsNeighbourIntoOne)
{
    const TrackPtr left = trackOf({Samples(100, 0.5f)});
    const TrackPtr right = trackOf({Samples(100, 0.25f)});
    right->setOffset(20);
    ZVSoundDocument& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{left, right}));
    mergeTrack(document, right);
    ASSERT_TRUE(finished(document, localized("Merge tracks")));
    ASSERT_EQ(document.tracks().size(), 1u);
    const TrackPtr merged = document.tracks()[0];
    EXPECT_EQ(merged->sound().quality().channels, 2);
    EXPECT_EQ(merged->offset(), 0);
    EXPECT_EQ(merged->sound().length(), 120);
    document.undoManager().undo();
    EXPECT_EQ(document.tracks(), Tracks({left, right}));

    // Mono tracks of one placement stay mono and keep it.
    left->metadata().setObjects({{trackKey::type, 1}});
    right->metadata().setObjects({{trackKey::type, 1}});
    EXPECT_EQ(mergedChannels({left, right}, *right), 1);
    right->metadata().setObjects({{trackKey::type, 0}});
    EXPECT_EQ(mergedChannels({left, right}, *right), 2);

    const TrackPtr stereo = trackOf({Samples(10), Samples(10)});
    const TrackPtr mono = trackOf({Samples(10)});
    const auto partner = [](const Tracks& tracks, std::size_t index) {
        const auto found = mergePartner(tracks, index);
        return found ? int(found->index) : -1;
    };
    EXPECT_EQ(partner({mono, stereo, mono}, 1), 2);
    EXPECT_EQ(partner({stereo, stereo, mono}, 1), 0);
    EXPECT_EQ(partner({mono, mono}, 1), 0);
    EXPECT_EQ(partner({mono}, 0), -1);
}

} // namespace
