#include "app/window/Zoom.h"

#include "support/Testing.h"

TEST(Zoom, LimitsFollowTheDocumentAcrossTheWindow)
{
    const struct {
        double asked;
        Frame length;
        double width;
        double allowed;
    } cases[] = {
        {1e10, 10 * 44100, 1030, 1000},  {1e10, 60 * 44100, 1030, 5292}, {0.01, 60 * 44100, 1030, 0.05},
        {0.05 / 1.7, 44100, 1030, 0.05}, {1e10, 44100, 0, 1e10},         {300, 60 * 44100, 1030, 300},
    };
    for (const auto& [asked, length, width, allowed] : cases)
        EXPECT_DOUBLE_EQ(zoom::levelFor(asked, length, width), allowed) << asked << " for " << length;
}

TEST(Zoom, OffsetStaysWithinTheMargins)
{
    // 1000 points of samples at 10 frames per point show 10000 frames; the margins are 150 frames.
    EXPECT_DOUBLE_EQ(zoom::clampedOffset(-1000, 10, 100000, 1030), -150);
    EXPECT_DOUBLE_EQ(zoom::clampedOffset(0, 10, 100000, 1030), 0);
    EXPECT_DOUBLE_EQ(zoom::clampedOffset(1e9, 10, 100000, 1030), 100000 - 10000 - 150);
}

TEST(Zoom, ShortSelectionIsCentredAtOneFramePerPoint)
{
    const auto view = zoom::toRange(1000, 100, 1, 530);
    EXPECT_DOUBLE_EQ(view.zoom, 1);
    EXPECT_DOUBLE_EQ(view.offset, 1000 - 250);
}

TEST(Zoom, PlaybackPagesOrScrollsOnlyWhenItShould)
{
    const zoom::Follow paging{0, 10000, 100000, 20, false, false};
    EXPECT_EQ(zoom::followPlayback(paging, 9990, 10010, false), 10010);
    EXPECT_EQ(zoom::followPlayback(paging, 5000, 5100, false), std::nullopt);
    // A wrap of the loop jumps back only while looping.
    EXPECT_EQ(zoom::followPlayback({5000, 10000, 100000, 20, false, false}, 9000, 100, false), std::nullopt);
    EXPECT_EQ(zoom::followPlayback({5000, 10000, 100000, 20, false, true}, 9000, 100, false), 100);
    // Zoomed in this far it always scrolls continuously, and the end limits every target.
    EXPECT_EQ(zoom::followPlayback({0, 1000, 100000, 10.1, false, false}, 500, 600, false), 100);
    EXPECT_EQ(zoom::followPlayback({99000, 1000, 100000, 5, true, false}, 99500, 99600, false), 99000);
    // The first position after a pause in following comes into view a tenth of a width from the left.
    EXPECT_EQ(zoom::followPlayback(paging, 0, 50000, true), 49000);
    EXPECT_EQ(zoom::followPlayback(paging, 0, 5000, true), std::nullopt);
}
