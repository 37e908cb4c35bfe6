#include "app/document/Selection.h"

#include "SoundDocumentFixture.h"
#include "framework/core/Strings.h"
#include "framework/ui/CommandTable.h"
#include "support/Testing.h"

namespace {

/// Clips 0..1000, 1200..3000 and 3000..5000 (a split at 3000).
const ClipLayout clips({{.pos = 1000, .length = 200}, {.pos = 3000, .length = 0}}, 5000);

TEST(Selection, GoingToATimeMovesTheCaretOrTheNearerEnd)
{
    const ZVSoundSelection chosen(100, 300);
    EXPECT_EQ(selection::goneTo(chosen, 250, false), ZVSoundSelection::caret(250));
    EXPECT_EQ(selection::goneTo(chosen, 250, true), ZVSoundSelection(100, 250));
    EXPECT_EQ(selection::goneTo(chosen, 150, true), ZVSoundSelection(150, 300));
}

TEST(Selection, MappingToATrackKeepsWithinItsClips)
{
    // Document frames 1500..2500 on a track that starts at 1000: its frames 500..1000, up to its gap.
    EXPECT_EQ(selection::mappedToTrack(clips, 1000, 1500, 1000), ZVSoundSelection(500, 1000));
    // Wholly inside a clip it is the same range.
    EXPECT_EQ(selection::mappedToTrack(clips, 0, 1500, 1000), ZVSoundSelection(1500, 2500));
    // Starting in a gap, the part up to the range's end wins.
    EXPECT_EQ(selection::mappedToTrack(clips, 0, 1100, 500), ZVSoundSelection(1200, 1600));
}

TEST(Selection, ADroppedSelectionStaysInTheClipOfTheOldOne)
{
    const struct {
        ZVSoundSelection wanted;
        Frame offset;
        ZVSoundSelection old;
        ZVSoundSelection result;
    } cases[] = {
        // A caret before the document's start stops at it.
        {ZVSoundSelection::caret(-1500), 1000, {0, 0}, ZVSoundSelection::caret(-1000)},
        {ZVSoundSelection::caret(-500), 1000, {0, 0}, ZVSoundSelection::caret(-500)},
        // Clamped to the clip 1200..3000 around the old middle.
        {{800, 3500}, 0, {1500, 1600}, {1200, 3000}},
        // The old middle in a gap: an empty old selection takes the end further from it.
        {{1050, 1400}, 0, {1100, 1100}, ZVSoundSelection::caret(1400)},
        {{1050, 1400}, 0, {1050, 1150}, ZVSoundSelection::caret(1100)},
    };
    for (const auto& [wanted, offset, old, result] : cases)
        EXPECT_EQ(selection::adjusted(wanted, clips, offset, old, 5000), result)
            << wanted.start() << "-" << wanted.end();
    EXPECT_EQ(selection::adjusted({10, 20}, clips, 0, {0, 0}, 0), ZVSoundSelection());
}

TEST(Selection, ClipsMoveOnlyWhereTheDocumentStartStaysTaken)
{
    EXPECT_FALSE(selection::canMoveFirstClip(0, false));
    EXPECT_TRUE(selection::canMoveFirstClip(0, true));
    EXPECT_TRUE(selection::canMoveFirstClip(10, false));

    EXPECT_FALSE(selection::canMoveClip(clips, 500, false));
    EXPECT_TRUE(selection::canMoveClip(clips, 1500, false));
    EXPECT_FALSE(selection::canMoveClip(clips, 1100, true));
    const ClipLayout locked({{.pos = 1000, .length = 200, .locked = true}}, 5000);
    EXPECT_FALSE(selection::canMoveClip(locked, 1500, false));
    EXPECT_TRUE(selection::canMoveClip(locked, 1500, true));
}

TEST_F(SoundDocument, SelectAllTakesInTheWholeTrackFromAPartOfIt)
{
    ZVSoundDocument& document = documentWith({Samples(1000, 0.5f)});
    ZVSound& sound = document.currentTrack()->sound();
    for (const ZVSoundSelection& before : {ZVSoundSelection(100, 400), ZVSoundSelection::caret(300)}) {
        SCOPED_TRACE(testing::Message() << before.start() << "-" << before.end());
        sound.setSelection(before);
        ASSERT_TRUE(performCommand(command::selectAll, document.mainWindow()));
        EXPECT_EQ(sound.selection().start(), 0) << before.start() << "-" << before.end();
        EXPECT_EQ(sound.selection().end(), 1000) << before.start() << "-" << before.end();
    }
}

TEST_F(SoundDocument, SplittingAClipCutsAtBothEdgesAndLeavesTheSamples)
{
    ZVSoundDocument& document = documentWith({{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}});
    const TrackPtr track = document.currentTrack();
    track->sound().setSelection({2, 4});
    ASSERT_TRUE(performCommand(command::insertGap, document.mainWindow()));
    EXPECT_EQ(track->gaps(), (Gaps{{.pos = 2}, {.pos = 4}}));
    EXPECT_EQ(planesOf(*track), (Planes{{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}}));
    EXPECT_EQ(document.undoManager().undoActionName(), localized("Split Clip"));

    ASSERT_TRUE(performCommand(command::joinClipAfter, document.mainWindow()));
    EXPECT_EQ(track->gaps(), (Gaps{{.pos = 2}}));
    ASSERT_TRUE(performCommand(command::joinAllClips, document.mainWindow()));
    EXPECT_TRUE(track->gaps().isEmpty());
    document.undoManager().undo();
    document.undoManager().undo();
    document.undoManager().undo();
    EXPECT_TRUE(track->gaps().isEmpty());
}

} // namespace
