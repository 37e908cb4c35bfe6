#include "SoundWindowFixture.h"
#include "app/views/ZVScaleView.h"
#include "app/views/ZVTrackView.h"
#include "app/widgets/ZVScrollView.h"
#include "framework/core/SettingKeys.h"
#include "platform/system/UserDefaults.h"

#include <QWheelEvent>

TEST_F(SoundWindow, ZoomStopsAtItsLimitsAndEveryViewFollows)
{
    const struct {
        double seconds;
        double widest;
    } cases[] = {{10, 1000}, {60, 5292}};
    for (const auto& [seconds, widest] : cases) {
        SCOPED_TRACE(testing::Message() << seconds << " s");
        ZVSoundWindowController& window = windowFor(seconds);
        for (int step = 0; step < 40; ++step)
            window.zoomOut();
        EXPECT_DOUBLE_EQ(window.zoom(), widest) << seconds << " s";
        for (int step = 0; step < 80; ++step)
            window.zoomIn();
        EXPECT_DOUBLE_EQ(window.zoom(), 0.05) << seconds << " s";

        // The rows and the ruler show what the window shows, the margin before the start included.
        window.scrollTo(-1e9, 2);
        const TrackPtr track = window.document().tracks().front();
        for (const auto& [name, view] :
             {std::pair{"track row",
                        static_cast<const ZVScrollableView*>(window.viewForTrack(track)->soundView())},
              std::pair{"ruler", static_cast<const ZVScrollableView*>(window.ruler())}}) {
            SCOPED_TRACE(name);
            EXPECT_DOUBLE_EQ(view->zoomLevel(), 2);
            EXPECT_DOUBLE_EQ(view->offset(), -30);
        }
        window.document().close();
    }
}

TEST_F(SoundWindow, ANewWindowShowsItsWholeSoundAndLaterChangesKeepTheZoom)
{
    // Documents made of tracks, as a join, a raw import or a take gives them, get their window afterwards.
    for (const double seconds : {2.0, 600.0}) {
        SCOPED_TRACE(testing::Message() << seconds << " s");
        auto& document = ZVSoundDocument::show(
            std::make_unique<ZVSoundDocument>(Tracks{trackOf({Samples(std::size_t(seconds * 44100))})}));
        auto* window = static_cast<ZVSoundWindowController*>(document.window());
        // At once, so that a zoom set right after showing stays, and still once the window is on screen.
        const auto showsAll = [&] {
            // The margins on either side are outside the display.
            return window->offset() < 0 && window->display() > double(document.length()) - 1
                   && window->display() < 1.2 * double(document.length());
        };
        EXPECT_TRUE(showsAll()) << seconds << " s: " << window->offset() << " + " << window->display();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(showsAll()) << seconds << " s: " << window->offset() << " + " << window->display();

        window->zoomIn();
        const double zoom = window->zoom();
        document.addTrack(trackOf({Samples(100)}));
        EXPECT_DOUBLE_EQ(window->zoom(), zoom) << seconds << " s";
        document.close();
    }
}

TEST_F(SoundWindow, TheWheelZoomsWithCtrlOrWithoutItAsTheSettingSays)
{
    ZVSoundWindowController& window = windowFor(10);
    QWidget* viewport = window.findChild<ZVScrollView*>()->viewport();
    const QPoint at(200, 20);
    const auto turn = [&](Qt::KeyboardModifiers modifiers) {
        const double before = window.zoom();
        const double underPointer = window.offset() + before * at.x();
        QWheelEvent wheel(at, viewport->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        // The frame under the pointer stays there.
        if (window.zoom() < before) {
            EXPECT_NEAR(window.offset() + window.zoom() * at.x(), underPointer, 2 * before);
        }
        return window.zoom() < before;
    };
    for (const bool byWheel : {false, true}) {
        SCOPED_TRACE(byWheel ? "the wheel zooms" : "Ctrl and the wheel zoom");
        const ScopedSetting wheelZooms(setting::canZoomNew, byWheel);
        EXPECT_EQ(turn(Qt::NoModifier), byWheel);
        EXPECT_EQ(turn(Qt::ControlModifier), !byWheel);
    }
}

TEST_F(SoundWindow, VerticalMagnificationStaysBetweenOneAndSixtyFour)
{
    ZVSoundWindowController& window = windowFor(1);
    EXPECT_EQ(window.magnification(), 0);
    window.setMagnification(-1);
    EXPECT_EQ(window.magnification(), 0);
    window.setMagnification(10);
    EXPECT_FLOAT_EQ(window.magnification(), 4.158883f);
    EXPECT_FLOAT_EQ(defaults().floatForKey("ZVSoundViewMagnification"), 4.158883f);
}
