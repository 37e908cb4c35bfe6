#include "app/recording/RecordingWidgets.h"

#include "support/Testing.h"

#include <QProgressBar>
#include <QSlider>
#include <QTest>

TEST(RecordingMeters, BothBarsStartAndEndTogether)
{
    RecordingMeters meters([](bool) {});
    // What the recorder adds to each row, as the volumes do.
    meters.addToRow(true, new QSlider(Qt::Horizontal));
    meters.addToRow(false, new QSlider(Qt::Horizontal));
    meters.resize(500, 60);
    meters.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&meters));
    const QRect left = meters.meter(true)->geometry();
    const QRect right = meters.meter(false)->geometry();
    EXPECT_EQ(left.x(), right.x());
    EXPECT_EQ(left.width(), right.width());
    EXPECT_GT(left.width(), 100);
}
