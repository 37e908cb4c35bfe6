#include "app/widgets/ZVImageDragger.h"
#include "app/widgets/ZVMoverView.h"

#include "support/Testing.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>

namespace {

void sendMouse(QWidget& widget, QEvent::Type type, int globalY)
{
    const QPointF local(4, 4);
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, QPointF(100, globalY), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

TEST(MoverView, TheGripSetsAHeightBetween70And200AndOnlyWhenItChanges)
{
    ZVMoverView mover;
    mover.resize(16, 120);
    QSignalSpy sent(&mover, &ZVMoverView::resizeTo);
    const auto heightsSent = [&] {
        std::vector<int> heights;
        for (const QList<QVariant>& each : sent)
            heights.push_back(each.at(0).toInt());
        sent.clear();
        return heights;
    };

    // Up shrinks, down grows, from the height at the press.
    sendMouse(mover, QEvent::MouseButtonPress, 500);
    for (const int y : {490, 490, 400, 380, 500, 700, 760})
        sendMouse(mover, QEvent::MouseMove, y);
    sendMouse(mover, QEvent::MouseButtonRelease, 760);
    EXPECT_EQ(heightsSent(), (std::vector<int>{110, 70, 120, 200}));

    // A new press starts from the height the strip has then.
    mover.resize(16, 200);
    sendMouse(mover, QEvent::MouseButtonPress, 300);
    sendMouse(mover, QEvent::MouseMove, 310);
    sendMouse(mover, QEvent::MouseMove, 250);
    EXPECT_EQ(heightsSent(), (std::vector<int>{150}));
    sendMouse(mover, QEvent::MouseButtonRelease, 250);

    // Only over the grip at its foot does the pointer say that the strip can be dragged.
    for (const auto& [y, resizes] : {std::pair(4, false), std::pair(190, true), std::pair(50, false)}) {
        QMouseEvent hover(QEvent::MouseMove, QPointF(8, y), QPointF(100, 100 + y), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&mover, &hover);
        EXPECT_EQ(mover.testAttribute(Qt::WA_SetCursor) && mover.cursor().shape() == Qt::SizeVerCursor,
                  resizes)
            << y;
    }
    EXPECT_TRUE(heightsSent().empty());
}

TEST(ImageDragger, ThePictureFollowsThePointerIntoTheWindowUnderIt)
{
    QWidget window;
    window.setGeometry(200, 200, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint inside = window.mapToGlobal(QPoint(50, 50));
    const auto pictures = [&] { return window.findChildren<QLabel*>(); };

    QPixmap flag(20, 20);
    flag.fill(Qt::red);
    ZVImageDragger dragger(flag, QRect(inside - QPoint(10, 10), QSize(20, 20)), inside);
    EXPECT_EQ(dragger.currentWindow(), &window);
    // Hidden until asked to show.
    EXPECT_TRUE(pictures().isEmpty());
    dragger.setHide(false);
    ASSERT_EQ(pictures().size(), 1);
    EXPECT_EQ(pictures().at(0)->geometry(), QRect(40, 40, 20, 20));

    // It keeps its place relative to the pointer, and no move to the same point moves it.
    dragger.dragTo(inside + QPoint(30, 5));
    EXPECT_EQ(pictures().at(0)->geometry(), QRect(70, 45, 20, 20));
    dragger.dragTo(inside + QPoint(30, 5));
    EXPECT_EQ(pictures().at(0)->geometry(), QRect(70, 45, 20, 20));
    // The picture itself is no window under the pointer.
    EXPECT_EQ(dragger.currentWindow(), &window);

    // Over no window of the program it leaves the last one.
    dragger.dragTo(window.mapToGlobal(QPoint(600, 50)));
    EXPECT_EQ(dragger.currentWindow(), nullptr);
    ASSERT_EQ(pictures().size(), 1);
    EXPECT_FALSE(window.rect().intersects(pictures().at(0)->geometry()));
    dragger.dragTo(inside);
    EXPECT_EQ(pictures().size(), 1);
    // Ended without the animation, it is gone at once.
    dragger.terminate(false);
    EXPECT_TRUE(pictures().isEmpty());
}

} // namespace
