#include "app/document/Markers.h"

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
    const SoundData rising = dataOf({Samples(300, 0.5f)});
    const ZVSoundSelection near = selectionToCrossings(rising, {10, 290});
    EXPECT_GE(near.start(), 0);
    EXPECT_LE(near.end(), 300);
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
