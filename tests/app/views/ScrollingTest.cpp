#include "app/views/ZVScrollableController.h"
#include "app/views/ZVScrollableView.h"

#include "support/Testing.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace {

/// Remembers what the controller pushed.
struct RecordingView final : ZVScrollableTarget {
    void setZoomLevelAndOffset(double newZoom, double newOffset) override
    {
        zoom = newZoom;
        offset = newOffset;
        ++zoomCalls;
    }
    void setOffset(double newOffset) override
    {
        offset = newOffset;
        ++offsetCalls;
    }

    double zoom = 0;
    double offset = 0;
    int zoomCalls = 0;
    int offsetCalls = 0;
};

class Scrolling : public testing::Test {
protected:
    void SetUp() override
    {
        content.resize(1000, 100);
        controller.setContentWidget(&content);
        controller.setScroller(&scroller);
        controller.setLength(1'000'000);
        controller.addView(&view);
    }

    QWidget content;
    QScrollBar scroller{Qt::Horizontal};
    ZVScrollableController controller;
    RecordingView view;
};

} // namespace

TEST_F(Scrolling, FirstMoveSendsTheZoomAndLaterOnesOnlyTheOffset)
{
    controller.scrollTo(500);
    EXPECT_EQ(view.zoomCalls, 1);
    controller.scrollTo(700);
    EXPECT_EQ(view.zoomCalls, 1);
    EXPECT_EQ(view.offsetCalls, 1);
    EXPECT_EQ(view.offset, 700);
    controller.scrollTo(-50);
    EXPECT_EQ(view.offset, 0);
}

TEST_F(Scrolling, ViewsWithAnOffsetStartEarlier)
{
    RecordingView shifted;
    controller.addView(&shifted);
    controller.setOffsetForView(10, &shifted);
    controller.scrollTo(5000, 100);
    EXPECT_EQ(shifted.offset, 4000);
    EXPECT_EQ(view.offset, 5000);
}

TEST_F(Scrolling, ZoomSnapsToOneAndStopsAtTheSmallest)
{
    const struct {
        double requested, expected;
    } cases[] = {{1.005, 1}, {0.985, 0.985}, {0.05, 0.1}, {0.1, 0.1}};
    for (const auto& [requested, expected] : cases) {
        controller.scrollTo(0, 5);
        controller.setZoomLevel(requested);
        EXPECT_DOUBLE_EQ(controller.zoomLevel(), expected) << requested;
    }
}

TEST_F(Scrolling, NoNumberIsNoZoom)
{
    controller.scrollTo(0, 5);
    for (const double level : {std::nan(""), 0.0, -3.0, HUGE_VAL}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        controller.scrollTo(100, level);
        EXPECT_EQ(controller.zoomLevel(), 5) << level;
        controller.setZoomLevel(level);
        EXPECT_EQ(controller.zoomLevel(), 5) << level;
    }
    controller.setLength(std::nan(""));
    EXPECT_EQ(controller.length(), 0);
}

TEST_F(Scrolling, ZoomKeepsTheCentre)
{
    controller.scrollTo(100'000, 10);
    const double centre = controller.offset() + controller.displayedLength() / 2;
    controller.zoomIn();
    EXPECT_NEAR(controller.offset() + controller.displayedLength() / 2, centre, 1);
    controller.zoomOut();
    EXPECT_NEAR(controller.offset() + controller.displayedLength() / 2, centre, 1);
    EXPECT_NEAR(controller.zoomLevel(), 10, 1e-9);
}

TEST_F(Scrolling, ScrollingStopsAtBothEnds)
{
    controller.scrollTo(0, 100);
    controller.scrollBy(-1e9);
    EXPECT_EQ(controller.offset(), 1'000'000 - controller.displayedLength());
    controller.scrollBy(1e9);
    EXPECT_EQ(controller.offset(), 0);
}

TEST_F(Scrolling, TheScrollerFollowsAndStopsWhenAllIsShown)
{
    controller.scrollTo(450'000, 100);
    EXPECT_TRUE(scroller.isEnabled());
    EXPECT_NEAR(double(scroller.value()) / scroller.maximum(), 0.5, 0.001);
    controller.scrollTo(0, 2000);
    EXPECT_FALSE(scroller.isEnabled());
    EXPECT_EQ(scroller.value(), scroller.maximum());
    // The range grows to take in what is shown.
    controller.scrollTo(900'000, 100);
    EXPECT_EQ(controller.scrollableLength(), 1'000'000);
    controller.scrollTo(950'000, 100);
    EXPECT_EQ(controller.scrollableLength(), 1'050'000);
}

TEST_F(Scrolling, TheWheelScrollsSidewaysWithShiftAndZoomsOnRequest)
{
    controller.scrollTo(10'000, 10);
    const auto wheel = [&](QPoint angle, Qt::KeyboardModifiers modifiers) {
        return QWheelEvent(QPointF(), QPointF(), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                           false);
    };
    controller.scrollWheel(wheel({0, -120}, Qt::ShiftModifier));
    EXPECT_EQ(controller.offset(), 10'150);
    controller.scrollWheel(wheel({0, 120}, Qt::NoModifier));
    EXPECT_EQ(controller.offset(), 10'150);
    controller.magnifyWithWheel(wheel({0, 120}, Qt::ControlModifier));
    EXPECT_LT(controller.zoomLevel(), 10);
}
