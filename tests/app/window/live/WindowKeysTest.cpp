#include "SoundWindowFixture.h"
#include "app/views/ZVPlaybackController.h"
#include "app/views/ZVTrackView.h"
#include "framework/playback/ZVSoundPlayer.h"
#include "framework/ui/CommandTable.h"

TEST_F(SoundWindow, TabPlaysAndThenStopsAndGoesBack)
{
    ZVSoundWindowController& window = windowFor(5);
    ZVSoundDocument& document = window.document();
    document.currentTrack()->sound().setSelection(ZVSoundSelection::caret(1000));
    QWidget* waveform = window.viewForTrack(document.currentTrack())->soundView();
    QTest::keyClick(waveform, Qt::Key_Tab);
    ASSERT_TRUE(eventually([&] { return document.isPlaying() && window.transport().playerPos() > 2000; }));
    QTest::keyClick(waveform, Qt::Key_Tab);
    EXPECT_TRUE(eventually([&] { return !document.isPlaying(); }));
    // Back where playing started: the caret, since it lies before the play head.
    EXPECT_EQ(window.transport().playerPos(), 1000);
}

TEST_F(SoundWindow, LettersHearAroundTheSelectionAndRepairIt)
{
    // The repairs belong to the effects, which stand behind the window as the application does.
    auto performed = std::make_shared<QStringList>();
    for (const Command* repair :
         {&command::repairSelection, &command::repairFirstChannel, &command::repairSecondChannel})
        handleCommand(qApp, *repair, [performed, repair] { performed->push_back(repair->id); });
    ZVSoundWindowController& window = windowFor(5);
    window.document().currentTrack()->sound().setSelection({44100, 88200});
    QWidget* waveform = window.viewForTrack(window.document().currentTrack())->soundView();
    for (const char* letter : {"r", "t", "b"})
        QTest::keyClicks(waveform, letter);
    QTest::keyClick(waveform, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(*performed, (QStringList{"repairSelection", "repairFirstChannel", "repairSecondChannel"}));

    QTest::keyClicks(waveform, "k");
    EXPECT_TRUE(eventually([&] { return !window.findChildren<ZVSoundPlayer*>().isEmpty(); }));
    for (const Command* repair :
         {&command::repairSelection, &command::repairFirstChannel, &command::repairSecondChannel})
        handleCommand(
            qApp, *repair, [] {}, [] { return false; });
}

TEST_F(SoundWindow, LettersThatNoViewTakesRepairTheSelectionAndTheToolbarFades)
{
    const ScopedSetting chosen("ZVSoundDocumentToolbar", QVariant());
    static QStringList asked;
    for (const Command* each :
         {&command::repairSelection, &command::repairFirstChannel, &command::repairSecondChannel})
        handleCommand(qApp, *each, [each] { asked.append(each->id); });
    ZVSoundWindowController& window = windowFor(1);
    ZVSoundDocument& document = window.document();
    QWidget* waveform = window.viewForTrack(document.currentTrack())->soundView();
    QTest::keyClicks(waveform, "r");
    EXPECT_TRUE(asked.isEmpty());
    document.currentTrack()->sound().setSelection({1000, 2000});
    QTest::keyClicks(waveform, "rtb");
    EXPECT_EQ(asked, (QStringList{"repairSelection", "repairFirstChannel", "repairSecondChannel"}));

    QStringList shown;
    for (const QAction* item : window.toolbar()->actions())
        shown.append(item->objectName());
    EXPECT_TRUE(shown.contains("fadeIn") && shown.contains("fadeOut")) << shown.join(' ').toStdString();
}

// Keys that the waveform passes on, typed where a person types them: into the focused waveform,
// inside the scroll area of the tracks.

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
