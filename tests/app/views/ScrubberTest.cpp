#include "app/views/ZVScrubberView.h"

#include "support/Sounds.h"
#include "support/Testing.h"

#include <QSignalSpy>
#include <QTest>

TEST(Scrubber, BarsAreSummedAndScaledByLoudness)
{
    EXPECT_EQ(scrubberBars({}, 0, 10), std::vector<float>(10, 0.0f));

    // Loudest 0.1: raised by 1 / (2 * 0.01 + 0.125), not to full height.
    const Tracks quiet{trackOf({Samples(10'000, 0.1f)})};
    for (const float bar : scrubberBars(quiet, 10'000, 10))
        EXPECT_NEAR(bar, 0.1 / 0.145, 1e-3);

    // A track placed halfway shows in the second half only.
    const TrackPtr later = trackOf({Samples(5'000, 0.5f)});
    later->setOffset(5'000);
    const std::vector<float> bars = scrubberBars({later}, 10'000, 10);
    EXPECT_EQ(bars[2], 0.0f);
    EXPECT_NEAR(bars[7], 1.0f, 1e-6);
}

TEST(Scrubber, TheMouseMovesAlongTheStripWithinIt)
{
    ZVScrubberView strip;
    strip.resize(304, 30);
    EXPECT_EQ(strip.barCount(), 150);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    QSignalSpy moved(&strip, &ZVScrubberView::movedToPosition);
    QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(1, 10));
    QTest::mouseMove(&strip, QPoint(400, 10));
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[0][0].toFloat(), 0.0f);
    EXPECT_EQ(moved[1][0].toFloat(), 1.0f);
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(400, 10));
}

TEST(Scrubber, TakesItsBarsOnlyWhenShownAndOnceForManyChanges)
{
    ZVScrubberView strip;
    strip.resize(304, 30);
    int taken = 0;
    strip.setSource([&](int count) {
        ++taken;
        return std::vector<float>(std::size_t(count), 0.5f);
    });
    for (int change = 0; change < 3; ++change)
        strip.reloadData();
    EXPECT_EQ(taken, 0);

    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    ASSERT_TRUE(eventually([&] { return strip.bars().size() == 150; }));
    EXPECT_EQ(taken, 1);
    strip.reloadData();
    strip.reloadData();
    ASSERT_TRUE(eventually([&] { return taken > 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(taken, 2);

    // A wider strip has more bars, taken anew for its width.
    strip.resize(404, 30);
    EXPECT_TRUE(eventually([&] { return strip.bars().size() == 200; }));
}
