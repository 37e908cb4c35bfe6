#include "app/recording/StreamInputs.h"
#include "app/recording/ZVRealTimeController.h"
#include "support/Testing.h"

#include <QApplication>
#include <QComboBox>

#include <gtest/gtest.h>

namespace {

/// Counts its updates.
class CountingDisplay final : public ZVRealTimeController {
public:
    explicit CountingDisplay(QWidget* window)
        : ZVRealTimeController(std::make_unique<ZVRealTimeCapture>(44100, 2), window)
    {
    }
    std::atomic<int> updates = 0;
    int starts = 0;
    int stops = 0;

protected:
    void startRunning() override { ++starts; }
    void stopRunning() override { ++stops; }
    void update() override { ++updates; }
    QWidget* fullScreenViewWithFrame(const QRect&) override { return new QWidget; }
};

void press(QWidget* window, Qt::Key key, const QString& text)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(window, &event);
}

bool stopsGrowing(const std::atomic<int>& count)
{
    int seen = count;
    QTest::qWait(150);
    return count == seen;
}

} // namespace

TEST(RealTimeController, UpdatesWhileItsWindowIsActiveAndSpacePauses)
{
    QWidget window;
    CountingDisplay display(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(eventually([&] { return window.isActiveWindow(); }));
    ASSERT_TRUE(eventually([&] { return display.updates > 3; }));
    EXPECT_TRUE(display.isRunning());
    EXPECT_TRUE(display.recorder().isRunning());
    EXPECT_EQ(display.starts, 1);

    press(&window, Qt::Key_Space, " ");
    EXPECT_TRUE(display.isPaused());
    EXPECT_TRUE(stopsGrowing(display.updates));
    press(&window, Qt::Key_Space, " ");
    const int resumed = display.updates;
    EXPECT_TRUE(eventually([&] { return display.updates > resumed; }));

    window.close();
    EXPECT_FALSE(display.isRunning());
    EXPECT_FALSE(display.recorder().isRunning());
    EXPECT_EQ(display.stops, 1);
}

TEST(RealTimeController, AnInputThatIsGoneGivesWayToTheFirstEntry)
{
    CountingDisplay display(nullptr);
    QComboBox popUp;
    display.setInputPopUp(&popUp);
    ASSERT_GT(popUp.count(), 2);
    EXPECT_EQ(popUp.currentIndex(), 0);
    const int current = popUp.findText("Current document");
    ASSERT_GE(current, 0);
    display.selectInputSource(current);
    EXPECT_EQ(display.recorder().input().device.id, "currentDoc");
    display.updateInputMenu();
    EXPECT_EQ(popUp.currentIndex(), current);

    display.recorder().setInput(
        {.device = {.device = {}, .port = {}, .source = "Gone", .id = {}},
         .url = "0x1",
         .sourceFactory = streamerInputs().empty() ? currentDocumentInput().sourceFactory : nullptr});
    display.updateInputMenu();
    EXPECT_EQ(popUp.currentIndex(), 0);
    EXPECT_EQ(display.recorder().input().device.source, popUp.itemText(0));
}

TEST(RealTimeController, FullScreenFadesInAndAKeyFadesItOut)
{
    QWidget window;
    CountingDisplay display(&window);
    display.goFullScreen();
    ASSERT_TRUE(display.isFullScreen());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BlankCursor);
    EXPECT_EQ(display.screenWindow()->geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_TRUE(eventually([&] { return display.fade() == 1; }));

    press(display.screenWindow(), Qt::Key_Escape, "\x1b");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(display.isFullScreen());
    EXPECT_TRUE(eventually([&] { return !display.isFullScreen(); }));
    EXPECT_EQ(display.fade(), 0);
}
