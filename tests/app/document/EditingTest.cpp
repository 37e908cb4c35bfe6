#include "SoundDocumentFixture.h"
#include "framework/core/MetadataKeys.h"
#include "framework/core/Strings.h"
#include "framework/model/ZVSmartEdits.h"
#include "framework/ui/CommandTable.h"

#include <QScopeGuard>

#include <atomic>

namespace {

TEST_F(SoundDocument, EachEditIsOneTaskAndOneUndoStep)
{
    const Samples ramp = [] {
        Samples samples(1000);
        for (std::size_t index = 0; index < samples.size(); ++index)
            samples[index] = float(index) / 1000;
        return samples;
    }();
    const struct {
        const Command* command;
        const char* undoName;
        Frame length;
    } cases[] = {
        {&command::clear, "Delete", 800},
        {&command::crop, "Crop", 200},
        {&command::silence, "Generate Silence", 1000},
        {&command::cut, "Delete", 800},
    };
    for (const auto& [command, undoName, length] : cases) {
        SCOPED_TRACE(command->id);
        ZVSoundDocument& document = documentWith({ramp});
        const TrackPtr track = document.currentTrack();
        track->sound().setSelection({100, 300});
        ASSERT_TRUE(performCommand(*command, document.mainWindow())) << command->id;
        // The command keeps to the selection as it was when it was given.
        track->sound().setSelection({0, 1000});
        ASSERT_TRUE(finished(document, undoName)) << command->id;
        EXPECT_EQ(track->sound().length(), length) << command->id;

        document.undoManager().undo();
        EXPECT_EQ(planesOf(*track), Planes{ramp}) << command->id;
        EXPECT_FALSE(document.undoManager().canUndo()) << command->id;
        document.close();
    }
}

TEST_F(SoundDocument, EditsWaitForATaskAndRestWhileSavingAndOnlyPlayingGoesOnRegardless)
{
    ZVSoundDocument& document = documentWith({Samples(1000)});
    const TrackPtr track = document.currentTrack();
    Metadata tagged = document.metadata();
    tagged[meta::title] = "Held";
    document.setUndoMetadata(tagged);
    const auto enabled = [&](const Command& command) {
        return validateCommand(command, document.mainWindow()).enabled;
    };
    for (const bool saving : {false, true}) {
        SCOPED_TRACE(saving ? "saving" : "another task");
        track->sound().setSelection({100, 300});
        std::atomic<bool> holding = false;
        std::atomic<bool> released = false;
        const auto release = [&] {
            released = true;
            released.notify_all();
        };
        // A failure below must not leave the task waiting for ever.
        const auto releaseAtLast = qScopeGuard(release);
        const auto hold = [&](ZVProcessing&) {
            holding = true;
            released.wait(false);
        };
        if (saving)
            document.runFileTask("Held", folder.filePath("held.floats"), hold, true);
        else
            document.runTask("Held", hold);
        ASSERT_TRUE(eventually([&] { return holding.load(); }));

        // What runs as a task of its own waits for its turn, except behind a save.
        for (const Command* command : {&command::clear, &command::copy, &command::selectAll, &command::goTo})
            EXPECT_EQ(enabled(*command), !saving) << command->id;
        // What changes the tracks outside a task would be lost to the task's result.
        EXPECT_FALSE(enabled(command::insertGap));
        EXPECT_FALSE(document.undoManager().canUndo());
        EXPECT_FALSE(document.mayEditByHand());
        EXPECT_TRUE(enabled(command::togglePause));
        EXPECT_EQ(enabled(command::loopPlayback), !saving);
        if (!saving) {
            ASSERT_TRUE(performCommand(command::clear, document.mainWindow()));
        }

        release();
        // The delete given during the task runs after it.
        ASSERT_TRUE(eventually([&] {
            return !document.isSavingNow() && document.mayEditByHand() && track->sound().length() == 800;
        }));
        track->sound().setSelection({100, 300});
        EXPECT_TRUE(enabled(command::insertGap));
        EXPECT_TRUE(enabled(command::clear));
    }
}

TEST_F(SoundDocument, ACopiedTrackTakesTheDocumentsRateAndABouncedOneItsEnvelope)
{
    const TrackPtr slow = trackOf({Samples(1000, 0.5f)}, 22050);
    slow->setOffset(100);
    slow->setEnvelope(ZVVolumeList(EnvelopeType::Volume, {{0, 0.5f}, {1000, 0.5f}}));
    const TrackPtr fast = trackOf({Samples(10, 0.25f)}, 44100);
    ZVSoundDocument& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{slow, fast}));

    document.copyTrack(slow, 0);
    ASSERT_TRUE(finished(document, localized("Add Track")));
    const TrackPtr copy = document.tracks().front();
    EXPECT_EQ(copy->sound().quality().rate, 44100);
    EXPECT_EQ(copy->sound().length(), 2000);
    EXPECT_EQ(copy->offset(), 200);
    EXPECT_EQ(copy->volumes().volumes().back(), (ZVVolume{2000, 0.5f}));

    document.setCurrentTrack(slow);
    ASSERT_TRUE(performCommand(command::flattenTrack, document.mainWindow()));
    ASSERT_TRUE(finished(document, localized("Bounce Track")));
    const TrackPtr bounced = document.tracks().at(1);
    EXPECT_NE(bounced, slow);
    EXPECT_EQ(bounced->offset(), 100);
    EXPECT_EQ(planesOf(*bounced), (Planes{Samples(1000, 0.25f)}));
    document.undoManager().undo();
    EXPECT_EQ(document.tracks().at(1), slow);
}

TEST_F(SoundDocument, DeletingInAllTracksStartsAfterGapsAndSparesTracksThatEndBefore)
{
    const ScopedSetting hardEdges(ZVSmartEdits::enabledKey, false);
    const Samples ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const TrackPtr plain = trackOf({ten});
    const TrackPtr gapped = trackOf({ten});
    gapped->setGaps({{.pos = 2, .length = 2}});
    const TrackPtr shorter = trackOf({{0, 1, 2}});
    ZVSoundDocument& document =
        ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{plain, gapped, shorter}));
    document.setCurrentTrack(plain);
    plain->sound().setSelection({3, 6});
    ASSERT_TRUE(performCommand(command::deleteAll, document.mainWindow()));
    ASSERT_TRUE(finished(document, localized("Delete all tracks")));
    EXPECT_EQ(planesOf(*plain), (Planes{{0, 1, 2, 6, 7, 8, 9}}));
    EXPECT_EQ(planesOf(*gapped), (Planes{{0, 1, 2, 3, 6, 7, 8, 9}}));
    EXPECT_EQ(planesOf(*shorter), (Planes{{0, 1, 2}}));
    document.undoManager().undo();
    EXPECT_EQ(planesOf(*plain), (Planes{ten}));
    EXPECT_EQ(planesOf(*gapped), (Planes{ten}));
}

TEST_F(SoundDocument, BouncingToANewDocumentMixesEveryTrackAndCopiesTagsAndMarkers)
{
    const TrackPtr first = trackOf({Samples(10, 0.25f)});
    const TrackPtr later = trackOf({Samples(5, 0.5f)});
    later->setOffset(5);
    ZVSoundDocument& source = ZVSoundDocument::show(
        std::make_unique<ZVSoundDocument>(Tracks{first, later}, Metadata{{meta::title, "Duet"}}));
    source.markers().addMarker({.position = 7, .name = "Both"});
    ASSERT_TRUE(performCommand(command::flattenToNew, source.mainWindow()));
    ASSERT_TRUE(eventually([] { return ZVDocumentController::sharedInstance().documents().size() == 2; }));
    auto* made = static_cast<ZVSoundDocument*>(ZVDocumentController::sharedInstance().documents().back());
    Samples mixed(10, 0.25f);
    std::fill(mixed.begin() + 5, mixed.end(), 0.75f);
    EXPECT_EQ(planesOf(*made->currentTrack()), (Planes{mixed}));
    EXPECT_EQ(made->metadata().value(meta::title), "Duet");
    EXPECT_TRUE(made->isDocumentEdited());
    source.markers().addMarker({.position = 2, .name = "Later"});
    EXPECT_EQ(made->markers().markers(), (Markers{{.position = 7, .name = "Both"}}));
}

TEST_F(SoundDocument, ApplyingTheEnvelopeRendersItAndLeavesItFlatInOneStep)
{
    ZVSoundDocument& document = documentWith({Samples(100, 0.5f)});
    const TrackPtr track = document.currentTrack();
    track->setEnvelope(ZVVolumeList(EnvelopeType::Volume, {{0, 0.5f}, {100, 0.5f}}));
    ASSERT_TRUE(performCommand(command::applyEnvelope, document.mainWindow()));
    ASSERT_TRUE(finished(document, localized("Apply Envelopes")));
    EXPECT_EQ(planesOf(*track), (Planes{Samples(100, 0.25f)}));
    EXPECT_FALSE(validateCommand(command::clearEnvelope, document.mainWindow()).enabled);
    document.undoManager().undo();
    EXPECT_EQ(planesOf(*track), (Planes{Samples(100, 0.5f)}));
    EXPECT_EQ(track->volumes().volumes().front().volume, 0.5f);
}

TEST_F(SoundDocument, EnvelopesCanBeAppliedWhenRenderingThemChangesTheSamples)
{
    const struct {
        ZVVolumeList envelope;
        bool applies;
    } cases[] = {
        {ZVVolumeList(EnvelopeType::Volume, {{0, 1}, {100, 1}}), false},
        {ZVVolumeList(EnvelopeType::Volume, {{0, 1.5f}, {100, 1.5f}}), true},
        {ZVVolumeList(EnvelopeType::Volume, {{0, 1}, {50, 0.5f}, {100, 1}}), true},
        {ZVVolumeList(EnvelopeType::Panning, {{0, 0.5f}, {100, 0.5f}}), true},
    };
    ZVSoundDocument& document = documentWith({Samples(100, 0.5f), Samples(100, 0.5f)});
    const TrackPtr track = document.currentTrack();
    for (const auto& [envelope, applies] : cases) {
        track->setEnvelope(envelope);
        for (const Command* each : {&command::applyEnvelope, &command::flattenTrack, &command::clearEnvelope})
            EXPECT_EQ(validateCommand(*each, document.mainWindow()).enabled, applies)
                << each->id << " " << envelope.volumes().front().volume;
        track->setEnvelope(ZVVolumeList(envelope.type()));
    }
}

TEST_F(SoundDocument, DeletingTheCurrentTrackTakesOutThatOneAndUndoingBringsItBack)
{
    const Tracks tracks{trackOf({Samples(10)}), trackOf({Samples(20)}), trackOf({Samples(30)})};
    for (const std::size_t current : {std::size_t(2), std::size_t(0)}) {
        SCOPED_TRACE(testing::Message() << "current track " << current);
        ZVSoundDocument& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(tracks));
        document.setCurrentTrack(tracks[current]);
        Tracks removed;
        QObject::connect(&document, &ZVSoundDocument::trackRemoved,
                         [&](const TrackPtr& track) { removed.push_back(track); });
        ASSERT_TRUE(performCommand(command::deleteTrack, document.mainWindow())) << current;
        EXPECT_EQ(removed, Tracks{tracks[current]}) << current;
        EXPECT_EQ(document.tracks().size(), 2u) << current;
        document.undoManager().undo();
        EXPECT_EQ(document.tracks(), tracks) << current;
        document.close();
    }
}

} // namespace
