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
