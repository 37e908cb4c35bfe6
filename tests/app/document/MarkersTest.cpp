#include "app/document/Markers.h"
#include "app/document/Previews.h"

#include "support/Sounds.h"
#include "support/Testing.h"

#include <cmath>
#include <numbers>

TEST(ZeroCrossings, TheSelectionGrowsToTheRisingCrossingsAround)
{
    Samples wave(4000);
    for (std::size_t n = 0; n < wave.size(); ++n)
        wave[n] = float(std::sin(2 * std::numbers::pi * (double(n) + 0.5) / 100));
    const SoundData sound = dataOf({wave});
    EXPECT_EQ(selectionToCrossings(sound, {1030, 2030}), ZVSoundSelection(1000, 2100));

    // Near the ends the search reads silence, and never leaves the sound.
    for (const float level : {0.5f, -0.5f}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const SoundData flat = dataOf({Samples(300, level)});
        const ZVSoundSelection near = selectionToCrossings(flat, {10, 290});
        EXPECT_GE(near.start(), 0) << level;
        EXPECT_LE(near.end(), 300) << level;
    }
}

TEST(ZeroCrossings, StereoFindsACrossingOfBothMixes)
{
    Samples wave(4000);
    for (std::size_t n = 0; n < wave.size(); ++n)
        wave[n] = float(std::sin(2 * std::numbers::pi * (double(n) + 0.5) / 100));
    const SoundData sound = dataOf({wave, wave});
    const ZVSoundSelection found = selectionToCrossings(sound, {1030, 2030});
    EXPECT_NEAR(double(found.start()), 1000, 3);
    EXPECT_NEAR(double(found.end()), 2100, 3);
    // One channel selected: that channel's rule.
    EXPECT_EQ(selectionToCrossings(sound, {1030, 2030, 2}), ZVSoundSelection(1000, 2100, 2));
}

TEST(ModifyMarkers, MarkersGoToTheGrid)
{
    const struct {
        Frame position;
        double spacing;
        Frame placed;
    } cases[] = {
        {70000, 44100, 88200},  {66000, 44100, 44100}, {22049, 44100, 0},
        {120000, 44100, 88200}, {5000, 0.5, 0},        {5000, 0, 0},
    };
    for (const auto& [position, spacing, placed] : cases)
        EXPECT_EQ(markerOnGrid(position, spacing, 130000), placed) << position << " at " << spacing;
}

TEST(ModifyMarkers, AnUnchangedMarkerRecordsNoUndo)
{
    TestOwner owner;
    ZVMarkerList& list = owner.markers;
    const ZVMarker marker{100, "A", 1};
    list.addMarker(marker);
    owner.undo.removeAllActions();
    replaceMarker(list, marker, marker);
    EXPECT_FALSE(owner.undo.canUndo());
    replaceMarker(list, marker, ZVMarker{200, "B", 2});
    EXPECT_EQ(list.markers(), (Markers{{200, "B", 2}}));
    replaceMarker(list, ZVMarker{200, "B", 2}, std::nullopt);
    EXPECT_TRUE(list.markers().empty());
}

TEST(EditPreviews, PiecesAndFades)
{
    // At the end of a selection that ends at 1000: from the start.
    const PreviewPlan end = selectionPreview(100'000, 44100, {500, 1000}, true, 0.5);
    EXPECT_EQ(end.ranges, (std::vector<std::pair<Frame, Frame>>{{0, 1000}}));
    EXPECT_EQ(end.fadeIn, 220);

    // A 30-frame piece fades over a third of it at each end.
    const PreviewPlan shortOne = selectionPreview(1030, 44100, {1000, 1000}, false, 0.5);
    EXPECT_EQ(shortOne.ranges, (std::vector<std::pair<Frame, Frame>>{{1000, 1030}}));
    EXPECT_EQ(shortOne.fadeIn, 10);
    EXPECT_EQ(shortOne.fadeOut, 10);

    const PreviewPlan without = editPreview(100'000, 1000, {10'000, 20'000}, true, 0.5);
    EXPECT_EQ(without.ranges, (std::vector<std::pair<Frame, Frame>>{{9'500, 10'000}, {20'000, 20'500}}));
    EXPECT_EQ(without.total(), 1000);
    EXPECT_EQ(without.fadeIn, 166);
    const PreviewPlan with = editPreview(100'000, 1000, {10'000, 20'000}, false, 0.5);
    EXPECT_EQ(with.total(), 11'000);
}

TEST(EditPreviews, ASizeOfNoneIsHalfASecond)
{
    const ScopedSetting none("ZVEditPreviewSize", 0.01);
    EXPECT_EQ(editPreviewSeconds(), 0.5);
    const ScopedSetting set("ZVEditPreviewSize", 2.0);
    EXPECT_EQ(editPreviewSeconds(), 2.0);
}
