#include "app/widgets/ZVPopUpButton.h"

#include "support/Testing.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

class PopUpButton : public testing::Test {
protected:
    void SetUp() override
    {
        menu.addAction("Item");
        button.setPopUpMenu(&menu);
        button.resize(40, 32);
        button.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    }
    void TearDown() override { menu.hide(); }

    QMenu menu;
    ZVPopUpButton button;
    QSignalSpy actions{&button, &ZVPopUpButton::action};
};

} // namespace

TEST_F(PopUpButton, HeldStillItOpensTheMenuAndDoesNotAct)
{
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(eventually([&] { return menu.isVisible(); }));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(actions.count(), 0);
}

TEST_F(PopUpButton, AClickActsUnlessReleasedOutside)
{
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(actions.count(), 1);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(&button, QPoint(100, 10));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_EQ(actions.count(), 1);
}

TEST_F(PopUpButton, MovingBeforeTheTimeKeepsTheMenuShut)
{
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(&button, QPoint(12, 10));
    QTimer later;
    later.setSingleShot(true);
    later.start(ZVPopUpButton::holdMilliseconds + 200);
    EXPECT_TRUE(eventually([&] { return menu.isVisible() || !later.isActive(); }));
    EXPECT_FALSE(menu.isVisible());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(12, 10));
    EXPECT_EQ(actions.count(), 1);
}
