// Keys that the waveform passes on, typed where a person types them: into the focused waveform,
// inside the scroll area of the tracks.

#include "SoundWindowFixture.h"
#include "app/views/ZVPlaybackController.h"
#include "app/views/ZVTrackView.h"

namespace {

/// Presses a key in whatever has the focus, as the keyboard does.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, key, modifiers);
}

} // namespace

TEST_F(SoundWindow, ScrollingAndSpeedKeysReachTheWindowPastTheTracksScrollArea)
{
    ZVSoundWindowController& window = windowFor(60);
    ZVSoundDocument& document = window.document();
    QWidget* waveform = window.viewForTrack(document.currentTrack())->soundView();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    waveform->setFocus();
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == waveform; }));

    // Ten seconds across, from the twentieth; the furthest offset leaves a margin after the end.
    window.scrollTo(1e12, 10 * 44100 / window.display() * window.zoom());
    const double last = window.offset(), display = window.display();
    ASSERT_GT(last, 3 * display);
    const double start = 20 * 44100;
    const struct {
        Qt::Key key;
        double offset;
    } scrolls[] = {
        {Qt::Key_PageDown, start + 0.8 * display},
        {Qt::Key_PageUp, start - 0.8 * display},
        {Qt::Key_End, last},
        {Qt::Key_Home, 0},
    };
    for (const auto& [key, offset] : scrolls) {
        window.scrollTo(start);
        press(key);
        EXPECT_NEAR(window.offset(), offset, 2 * window.zoom()) << int(key);
    }
    // The caret keys stay the waveform's own.
    document.currentTrack()->sound().setSelection(ZVSoundSelection::caret(44100));
    press(Qt::Key_End, Qt::AltModifier);
    EXPECT_EQ(document.currentTrack()->sound().selection().start(), document.length());
    press(Qt::Key_Left);
    EXPECT_LT(document.currentTrack()->sound().selection().start(), document.length());

    document.currentTrack()->sound().setSelection(ZVSoundSelection::caret(0));
    press(Qt::Key_Space);
    ASSERT_TRUE(eventually([&] { return document.isPlaying(); }));
    // A quarter of an octave a key, from an octave below the normal speed to one above.
    const struct {
        Qt::Key key;
        float from, to;
    } speeds[] = {
        {Qt::Key_Up, 0, 0.25f}, {Qt::Key_Down, 0, -0.25f}, {Qt::Key_Up, 0.75f, 1},
        {Qt::Key_Up, 1, 1},     {Qt::Key_Down, -1, -1},
    };
    for (const auto& [key, from, to] : speeds) {
        window.transport().setPlayerSpeed(from);
        press(key);
        EXPECT_FLOAT_EQ(window.transport().playerSpeed(), to) << int(key) << " from " << from;
    }
    press(Qt::Key_Space);
    EXPECT_TRUE(eventually([&] { return !document.isPlaying(); }));
}
