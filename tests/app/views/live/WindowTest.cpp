#include "ViewsWindow.h"

#include "support/Sounds.h"
#include "support/Testing.h"

#include <QTest>

TEST(ViewsWindow, TheOverviewAndTheWheelMoveEveryView)
{
    ViewsWindow window({trackOf({Samples(2'000'000, 0.0f)}), trackOf({Samples(1'000'000, 0.0f)})});
    window.resize(1000, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.zoom().scrollTo(0, 200);

    // Dragging the framed range along the strip scrolls the tracks and the ruler with it.
    ZVWholeSoundView& strip = window.overview();
    const QRectF range = strip.viewRect();
    QTest::mousePress(&strip, Qt::LeftButton, {}, range.center().toPoint());
    QTest::mouseMove(&strip, range.center().toPoint() + QPoint(100, 0));
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, range.center().toPoint() + QPoint(100, 0));
    const double left = window.zoom().offset();
    EXPECT_NEAR(left, 100 * 2'000'000.0 / strip.width(), 2'000'000.0 / strip.width());
    for (std::size_t index = 0; index < 2; ++index)
        EXPECT_NEAR(window.row(index).soundView()->offset(), left, 1) << index;
    EXPECT_NEAR(window.ruler().offset(), left, 1);

    // Ctrl and the wheel zoom in about the centre. (A real wheel reaches the scroll area from the
    // track under the pointer; a synthesised one goes only where it is sent.)
    QWidget* viewport = window.scrollView().viewport();
    const QPoint at = viewport->rect().center();
    QWheelEvent wheel(at, viewport->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_LT(window.zoom().zoomLevel(), 200);
    EXPECT_DOUBLE_EQ(window.row(1).soundView()->zoomLevel(), window.zoom().zoomLevel());
}
