#include "app/window/ZVSoundWindowController.h"
#include "framework/core/SettingKeys.h"

#include "SoundWindowFixture.h"
#include "app/formats/BuiltInFormats.h"
#include "app/views/ZVPlaybackController.h"
#include "app/views/ZVTrackView.h"
#include "app/widgets/ZVMoverView.h"
#include "app/widgets/ZVSoundLevelIndicator.h"
#include "framework/core/Strings.h"
#include "framework/playback/ZVMixerPlayer.h"
#include "framework/ui/CommandTable.h"
#include "platform/system/UserDefaults.h"
#include "support/AlertAnswerer.h"
#include "support/Files.h"
#include "support/Hand.h"
#include "support/SoundServer.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

TEST_F(SoundWindow, QuittingWhilePlayingStopsAndCloses)
{
    AlertAnswerer answerer({"Don't Save"});
    ZVSoundWindowController& window = windowFor(10);
    ZVSoundDocument& document = window.document();
    document.playSound();
    ASSERT_TRUE(eventually([&] { return document.isPlaying() && document.playPosition() > 0; }));
    bool closed = false;
    ZVDocumentController::sharedInstance().closeAllDocuments([&](bool succeeded) { closed = succeeded; });
    ASSERT_TRUE(eventually([&] { return closed; }));
    EXPECT_TRUE(eventually([] { return ZVDocumentController::sharedInstance().documents().empty(); }));
    EXPECT_EQ(answerer.messages().size(), 1);
}

TEST_F(SoundWindow, RewindingAndTheCaretFollowThePlayHeadWhileStopped)
{
    ZVSoundWindowController& window = windowFor(1);
    const TrackPtr track = window.document().currentTrack();
    track->sound().setSelection({500, 600});
    window.transport().setPlayerPos(1000);
    window.fastRewind();
    EXPECT_EQ(window.transport().playerPos(), 500);
    window.fastRewind();
    EXPECT_EQ(window.transport().playerPos(), 0);

    window.transport().setPlayerPos(700);
    window.insertionToPlayHead();
    EXPECT_EQ(track->sound().selection(), ZVSoundSelection::caret(700));
    track->sound().setSelection({300, 400});
    window.playHeadToInsertion();
    EXPECT_EQ(window.transport().playerPos(), 300);
}

TEST_F(SoundWindow, LeavingATrackNameMakesThatTrackCurrent)
{
    ZVSoundWindowController& window = windowFor(1);
    ZVSoundDocument& document = window.document();
    document.addTrack(trackOf({Samples(100)}));
    const TrackPtr first = document.tracks().front();
    ASSERT_NE(document.currentTrack(), first);
    auto* name = window.viewForTrack(first)->findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    name->setFocus();
    ASSERT_TRUE(eventually([&] { return name->hasFocus(); }));
    // What the application sends the front window before an Escape key.
    ASSERT_TRUE(performCommand(command::makeCurrentTrackKey, &window));
    EXPECT_EQ(document.currentTrack(), first);
    EXPECT_TRUE(window.viewForTrack(first)->soundView()->hasFocus());
}

TEST_F(SoundWindow, HidingTheOverviewShrinksTheWindowAndIsRemembered)
{
    const ScopedSetting shown("ZVHideWholeSound", false);
    ZVSoundWindowController& window = windowFor(10);
    ASSERT_TRUE(window.wholeViewShown());
    const int height = window.height();
    const int strip = window.wholeViewSize() - 1;
    window.toggleWholeView(true);
    EXPECT_FALSE(window.wholeViewShown());
    EXPECT_TRUE(eventually([&] { return window.height() == height - strip; }));
    EXPECT_TRUE(defaults().boolForKey("ZVHideWholeSound"));
    // The stored height never counts the strip.
    EXPECT_TRUE(
        defaults().stringForKey("ZVSoundDocumentFrame").endsWith(QString(" %1}").arg(height - strip)));
    window.toggleWholeView(true);
    EXPECT_TRUE(eventually([&] { return window.height() == height; }));
    EXPECT_TRUE(
        defaults().stringForKey("ZVSoundDocumentFrame").endsWith(QString(" %1}").arg(height - strip - 1)));
}

TEST_F(SoundWindow, BuildingAWindowShowsNoOtherWindow)
{
    const ScopedSetting shown("ZVHideWholeSound", false);
    // Every widget that is shown while it is a window of its own.
    struct ShownWindows : QObject {
        QStringList names;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (event->type() == QEvent::Show && widget && widget->isWindow())
                names << widget->metaObject()->className();
            return false;
        }
    } windows;
    qApp->installEventFilter(&windows);
    ZVSoundWindowController& window = windowFor(1);
    qApp->removeEventFilter(&windows);
    EXPECT_TRUE(window.wholeViewShown());
    EXPECT_EQ(windows.names, QStringList{"ZVSoundWindowController"});
}

TEST_F(SoundWindow, AnActivationRepaintsAWaveformAlreadyDrawnAsActive)
{
    ZVSoundWindowController& window = windowFor(1);
    window.activateWindow();
    ASSERT_TRUE(eventually([&] { return window.isActiveWindow(); }));
    ZVSoundView* view = window.viewForTrack(window.document().currentTrack())->soundView();
    // Painted before its window became active, as a new window can be, the waveform lacks the shadow of
    // an active one; the activation that follows draws it.
    struct Paints : QObject {
        QWidget* view = nullptr;
        int count = 0;
        // Of the view or of its layers.
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* widget = qobject_cast<QWidget*>(watched);
            count +=
                event->type() == QEvent::Paint && widget && (widget == view || view->isAncestorOf(widget));
            return false;
        }
    } paints;
    paints.view = view;
    qApp->installEventFilter(&paints);
    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(view, &activation);
    EXPECT_TRUE(eventually([&] { return paints.count > 0; }));
    qApp->removeEventFilter(&paints);
}

TEST_F(SoundWindow, TheGripBesideTheOverviewSetsItsHeightWithinLimits)
{
    const ScopedSetting shown("ZVHideWholeSound", false);
    ZVSoundWindowController& window = windowFor(10);
    auto* mover = window.findChild<ZVMoverView*>();
    ASSERT_NE(mover, nullptr);
    ASSERT_TRUE(mover->isVisible());
    const int height = window.height();
    const auto overviewHeight = [&] { return window.wholeViewSize() - 1; };
    EXPECT_EQ(mover->height(), overviewHeight());

    // With the pointer, as a person drags it: 60 points down, then far beyond the limit.
    const QPoint grip = mover->mapToGlobal(QPoint(mover->width() / 2, mover->height() - 6));
    Hand hand;
    hand.then(pointerTo(grip)).then({"mousedown", "1"}, [] { return QApplication::mouseButtons() != 0; });
    hand.then(pointerTo(grip + QPoint(0, 30))).then(pointerTo(grip + QPoint(0, 60)), [&] {
        return overviewHeight() == 130;
    });
    hand.then(pointerTo(grip + QPoint(0, 400)), [&] { return overviewHeight() == 200; });
    hand.then({"mouseup", "1"}, [] { return QApplication::mouseButtons() == 0; });
    EXPECT_TRUE(eventually([&] { return hand.isDone(); }));
    EXPECT_EQ(overviewHeight(), 200);
    EXPECT_EQ(mover->height(), 200);
    // The tracks give the room; the window keeps its size.
    EXPECT_EQ(window.height(), height);

    // Hidden, the strip takes its grip along, and the window shrinks by the new height.
    window.toggleWholeView(false);
    EXPECT_FALSE(mover->isVisible());
    EXPECT_TRUE(eventually([&] { return window.height() == height - 200; }));
}

TEST_F(SoundWindow, TheOverviewOfASoundTooShortForItCannotBeShown)
{
    const ScopedSetting shown("ZVHideWholeSound", false);
    ZVSoundWindowController& short_ = windowFor(0.05);
    EXPECT_FALSE(short_.wholeViewShown());
    EXPECT_FALSE(validateCommand(command::toggleWholeView, &short_).enabled);
    ZVSoundWindowController& long_ = windowFor(10);
    EXPECT_TRUE(validateCommand(command::toggleWholeView, &long_).enabled);
}

TEST_F(SoundWindow, LoopPlaybackGoesRoundUntilStopped)
{
    ZVSoundWindowController& window = windowFor(0.2);
    ZVSoundDocument& document = window.document();
    ASSERT_TRUE(performCommand(command::loopPlayback, &window));
    EXPECT_TRUE(document.loopPlayback());
    document.playSound();
    // Three times round, and still going.
    ASSERT_TRUE(eventually([&] { return document.player().playedSamplesNow() > 3 * 8820; }));
    EXPECT_TRUE(document.isPlaying());
    EXPECT_TRUE(window.transport().isRunning());
    document.stopSound();
    EXPECT_TRUE(eventually([&] { return !document.isPlaying(); }));
}

TEST_F(SoundWindow, APencilStrokeWhilePlayingLetsPlayingGoOnAndIsHeard)
{
    SinkMonitor monitor;
    ZVSoundWindowController& window = windowFor(0.5);
    ZVSoundDocument& document = window.document();
    QWidget* waveform = window.viewForTrack(document.currentTrack())->soundView();
    window.scrollTo(0, 0.1);
    // Round and round, so that the next time round plays what was drawn.
    document.setLoopPlayback(true);
    document.playSound();
    ASSERT_TRUE(eventually([&] { return document.player().playedSamplesNow() > 4410; }));

    // Along the top of the waveform, which is nearly full scale; a jump would start counting again.
    QTest::mousePress(waveform, Qt::LeftButton, Qt::AltModifier, QPoint(100, 2));
    for (int x = 110; x <= 600; x += 10) {
        QTest::mouseMove(waveform, QPoint(x, 2));
        QCoreApplication::processEvents();
        ASSERT_GT(document.player().playedSamplesNow(), 4410) << "at " << x;
    }
    QTest::mouseRelease(waveform, Qt::LeftButton, Qt::AltModifier, QPoint(600, 2));
    EXPECT_TRUE(document.isPlaying());

    const Planes heard = monitor.awaitSound();
    document.stopSound();
    ASSERT_FALSE(heard.empty());
    EXPECT_GT(*std::ranges::max_element(heard[0]), 0.9f);
}

TEST_F(SoundWindow, PlayingFromTheCaretSoundsOnlyTheCurrentTrackFromThere)
{
    SinkMonitor monitor;
    const TrackPtr current = trackOf({Samples(44100, 0.25f)});
    const TrackPtr other = trackOf({Samples(44100, 0.5f)});
    auto& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{current, other}));
    document.setCurrentTrack(current);
    current->sound().setSelection(ZVSoundSelection::caret(22050));
    document.playFromCurrent();
    const Planes heard = monitor.awaitSound();
    ASSERT_FALSE(heard.empty());
    EXPECT_NEAR(*std::ranges::max_element(heard[0]), 0.25f, 0.001f);
    // Half a second, give or take the fades and the server's blocks.
    EXPECT_NEAR(double(std::ssize(heard[0])), 22050, 2205);
}

TEST_F(SoundWindow, TheMetersShowWhatPlaysOnEachSide)
{
    auto& document = ZVSoundDocument::show(
        std::make_unique<ZVSoundDocument>(Tracks{trackOf({Samples(8820, 0.25f), Samples(8820, 0.5f)})}));
    std::vector<ZVSoundLevelIndicator*> meters;
    for (const char* name : {"Left Output Level", "Right Output Level"}) {
        for (QWidget* widget : document.window()->findChildren<QWidget*>()) {
            if (widget->accessibleName() == localized(name))
                meters.push_back(dynamic_cast<ZVSoundLevelIndicator*>(widget));
        }
    }
    ASSERT_EQ(meters.size(), 2);
    ASSERT_TRUE(meters[0] && meters[1]);
    document.setLoopPlayback(true);
    document.playSound();
    // A peak of 0.25 is -12 dB, on a scale whose full 25 is 0 dB.
    EXPECT_TRUE(eventually([&] {
        return std::abs(meters[0]->value() - 12.5f) < 0.2f && std::abs(meters[1]->value() - 17.68f) < 0.2f;
    })) << meters[0]->value()
        << " " << meters[1]->value();
    document.stopSound();
    EXPECT_TRUE(eventually([&] { return meters[0]->value() == 0 && meters[1]->value() == 0; }));
}

TEST_F(SoundWindow, ViewSettingsReachOpenWindowsAtOnce)
{
    ZVSoundWindowController& window = windowFor(1);
    const ZVDocumentSoundView* view = window.viewForTrack(window.document().currentTrack())->soundView();
    const ScopedSetting always(setting::alwaysShowPlayback, true);
    EXPECT_TRUE(view->showsPlay());
    defaults().setValue(setting::alwaysShowPlayback, false);
    EXPECT_FALSE(view->showsPlay());

    // Rows keep to the smallest height set, and the window scrolls instead.
    window.document().addTrack(trackOf({Samples(44'100)}));
    window.document().addTrack(trackOf({Samples(44'100)}));
    const ScopedSetting smallest(setting::minSizeView, 300);
    for (const TrackPtr& track : window.document().tracks())
        EXPECT_TRUE(eventually([&] { return window.viewForTrack(track)->height() >= 300; }));
}

TEST_F(SoundWindow, ASoundServerThatDiesWhilePlayingIsReportedAndTheSoundSavesElsewhere)
{
    loadBuiltInFormats();
    AlertAnswerer answerer;
    const TrackPtr track = trackOf({Samples(441000, 0.25f)});
    auto& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{track}));
    document.playSound();
    ASSERT_TRUE(eventually([&] { return document.isPlaying() && document.playPosition() > 0; }));
    pactl({"exit"});

    ASSERT_TRUE(eventually([&] { return !answerer.alerts().empty(); }));
    EXPECT_EQ(answerer.messages(), QStringList{localized("The sound server has stopped.")});
    EXPECT_TRUE(eventually([&] { return !document.isPlaying(); }));
    EXPECT_EQ(planesOf(*document.tracks().front()), (Planes{Samples(441000, 0.25f)}));

    const QTemporaryDir folder;
    const QString path = folder.filePath("kept.wav");
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(eventually([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }));
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        panel->selectFile(path);
        QMetaObject::invokeMethod(panel, "accept");
    });
    bool saved = false;
    document.saveDocument(ZVDocument::SaveOperation::SaveAs, [&](bool succeeded) { saved = succeeded; });
    ASSERT_TRUE(eventually([&] { return saved; }));
    EXPECT_EQ(framesBySox(path), 441000);
}

TEST_F(SoundWindow, AFilePanelGoesWithItsWindowWhenTheSoundClosesMeanwhile)
{
    // As when a close that waited for a save goes ahead while the panel is open.
    for (const Command* command : {&command::importMarkers, &command::exportMarkers}) {
        SCOPED_TRACE(command->id);
        ZVSoundWindowController& window = windowFor(1);
        window.document().markers().addMarker({100, "A", 0});
        const QPointer<QWidget> shown(&window);
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(
                eventually([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }));
            window.document().close();
        });
        EXPECT_TRUE(performCommand(*command, &window));
        EXPECT_TRUE(eventually([&] { return !shown; })) << command->id;
        EXPECT_FALSE(QApplication::activeModalWidget()) << command->id;
    }
}
