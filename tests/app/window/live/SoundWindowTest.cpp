#include "app/window/ZVSoundWindowController.h"

#include "app/document/ZVDocumentController.h"
#include "app/document/ZVSoundDocument.h"
#include "app/formats/BuiltInFormats.h"
#include "app/views/ValueTransformers.h"
#include "app/views/ZVPlaybackController.h"
#include "app/views/ZVScaleView.h"
#include "app/views/ZVScrubberView.h"
#include "app/views/ZVTrackView.h"
#include "app/widgets/ZVMoverView.h"
#include "app/widgets/ZVScrollView.h"
#include "app/widgets/ZVSoundLevelIndicator.h"
#include "app/widgets/ZVTapController.h"
#include "app/window/ZVPalettes.h"
#include "framework/core/MetadataKeys.h"
#include "framework/core/Strings.h"
#include "framework/playback/ZVMixerPlayer.h"
#include "framework/playback/ZVSoundPlayer.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/ZVSoundUnitManager.h"
#include "platform/system/UserDefaults.h"

#include "support/AlertAnswerer.h"
#include "support/Files.h"
#include "support/Hand.h"
#include "support/SoundServer.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

namespace {

class SoundWindow : public testing::Test {
protected:
    SoundWindow()
    {
        ZVSoundDocument::setWindowMaker(
            [](ZVSoundDocument& document) { return std::make_unique<ZVSoundWindowController>(document); });
    }
    ~SoundWindow() override
    {
        for (ZVDocument* document : std::vector(ZVDocumentController::sharedInstance().documents()))
            document->close();
        EXPECT_TRUE(eventually([] { return ZVDocumentController::sharedInstance().documents().empty(); }));
    }

    /// A shown window, 1030 wide, over a document of silence that lasts that long.
    ZVSoundWindowController& windowFor(double seconds)
    {
        const Samples silence(std::size_t(seconds * 44100));
        auto& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{trackOf({silence})}));
        auto* window = static_cast<ZVSoundWindowController*>(document.window());
        window->resize(1030, 600);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(eventually([&] { return window->width() == 1030; }));
        return *window;
    }
};

/// Opens the toolbar's menu and chooses the entry titled `title`.
void chooseFromToolbarMenu(ZVSoundWindowController& window, const QString& title)
{
    QTimer::singleShot(0, [title] {
        ASSERT_TRUE(eventually([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        const auto entries = menu->actions();
        const auto entry = std::ranges::find(entries, title, &QAction::text);
        ASSERT_NE(entry, entries.end());
        (*entry)->trigger();
        menu->close();
    });
    emit window.toolbar()->customContextMenuRequested({10, 10});
}

} // namespace

TEST_F(SoundWindow, ZoomStopsAtItsLimitsAndEveryViewFollows)
{
    const struct {
        double seconds;
        double widest;
    } cases[] = {{10, 1000}, {60, 5292}};
    for (const auto& [seconds, widest] : cases) {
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
        for (const ZVScrollableView* view :
             {static_cast<const ZVScrollableView*>(window.viewForTrack(track)->soundView()),
              static_cast<const ZVScrollableView*>(window.ruler())}) {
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
        const ScopedSetting setting("ZVCanZoomNew", byWheel);
        EXPECT_EQ(turn(Qt::NoModifier), byWheel);
        EXPECT_EQ(turn(Qt::ControlModifier), !byWheel);
    }
}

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

TEST_F(SoundWindow, TheToolbarShowsTheStoredItemsInTheirOrder)
{
    // The track items are not offered, yet a stored choice shows them.
    const ScopedSetting chosen(
        "ZVSoundDocumentToolbar",
        QStringList{"ZVZoomIn", "ZVNoSuchItem", "ZVToolbarSelectionLength", "ZVDeleteTrack", "ZVAddTrack"});
    ZVSoundWindowController& window = windowFor(1);
    window.document().currentTrack()->sound().setSelection({0, 44100});
    const QList<QAction*> items = window.toolbar()->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), localized("Zoom In"));
    auto* length = qobject_cast<QToolButton*>(window.toolbar()->widgetForAction(items[1]));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->text(), ZVSoundUnitManager::sharedInstance().stringForLength(44100, 44100));
    // Deleting the only track would close the window.
    EXPECT_FALSE(items[2]->isEnabled());
    items[3]->trigger();
    EXPECT_EQ(window.document().tracks().size(), 2u);
    // What the item asks once the program waits for input again.
    EXPECT_TRUE(validateCommand(command::deleteTrack, &window).enabled);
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

TEST_F(SoundWindow, PrintingPutsTheTracksOnPaper)
{
    ZVSoundWindowController& window = windowFor(1);
    const QTemporaryDir folder;
    const QString paper = folder.filePath("printed.pdf");
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(
            eventually([] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()); }));
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        // With no printer about, the dialog prints to the file that its own field names.
        auto* file = dialog->findChild<QLineEdit*>("filename");
        ASSERT_NE(file, nullptr);
        file->setText(paper);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    ASSERT_TRUE(performCommand(command::printDocument, &window));
    QFile printed(paper);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.read(5) == "%PDF-");
    EXPECT_GT(printed.size(), 1000);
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

TEST_F(SoundWindow, AnItemChosenFromTheToolbarsMenuIsKeptForTheNextWindow)
{
    const ScopedSetting chosen("ZVSoundDocumentToolbar", QStringList{"ZVZoomIn"});
    ZVSoundWindowController& window = windowFor(1);
    chooseFromToolbarMenu(window, localized("Zoom Out"));
    EXPECT_EQ(defaults().value("ZVSoundDocumentToolbar").toStringList(),
              (QStringList{"ZVZoomIn", "ZVZoomOut"}));
    EXPECT_EQ(window.toolbar()->actions().size(), 2);
    window.document().close();

    ZVSoundWindowController& next = windowFor(1);
    ASSERT_EQ(next.toolbar()->actions().size(), 2);
    EXPECT_EQ(next.toolbar()->actions()[1]->text(), localized("Zoom Out"));
}

TEST_F(SoundWindow, TheTransportBarIsShownFromTheToolbarsMenu)
{
    ZVSoundWindowController& window = windowFor(1);
    ASSERT_FALSE(window.transportBar()->isVisible());
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(eventually([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        const auto entries = menu->actions();
        const auto entry = std::ranges::find(entries, localized("Transport Bar"), &QAction::text);
        if (entry != entries.end())
            (*entry)->trigger();
        menu->close();
    });
    emit window.toolbar()->customContextMenuRequested({10, 10});
    EXPECT_TRUE(window.transportBar()->isVisible());
}

TEST_F(SoundWindow, TheTrackMenuOffersWhatSuitsTheTrackAndCarriesItOut)
{
    ZVSoundWindowController& window = windowFor(1);
    window.document().addTrack(trackOf({Samples(100), Samples(100)}));
    QMenu* menu = window.viewForTrack(window.document().currentTrack())->trackMenu();
    QTimer::singleShot(0, [menu] {
        ASSERT_TRUE(eventually([menu] { return menu->isVisible(); }));
        QStringList enabled;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator() && action->isEnabled())
                enabled << action->text();
        EXPECT_EQ(enabled, (QStringList{localized("Delete Track"), localized("Split Track"),
                                        localized("Export Track..."), localized("Convert to Mono"),
                                        localized("MergePrevious"), localized("Characteristics...")}));
        menu->close();
    });
    menu->exec(window.mapToGlobal(QPoint(100, 100)));

    window.performTrackCommand(TrackCommand::Split, window.document().currentTrack());
    EXPECT_TRUE(eventually([&] { return window.document().tracks().size() == 3; }));
}

TEST_F(SoundWindow, TheTracksMenuAddsTracksAndActsOnTheCurrentOne)
{
    ZVSoundWindowController& window = windowFor(1);
    ZVSoundDocument& document = window.document();
    const auto enabled = [&](const Command& each) { return validateCommand(each, &window).enabled; };
    EXPECT_FALSE(enabled(command::splitTrack));
    EXPECT_FALSE(enabled(command::mergeTrack));
    EXPECT_TRUE(enabled(command::convertToStereo));
    EXPECT_FALSE(enabled(command::convertToMono));

    ASSERT_TRUE(performCommand(command::newStereoTrack, &window));
    ASSERT_EQ(document.tracks().size(), 2u);
    EXPECT_EQ(document.currentTrack()->sound().quality().channels, 2);
    EXPECT_TRUE(enabled(command::splitTrack));
    EXPECT_TRUE(enabled(command::convertToMono));
    EXPECT_EQ(validateCommand(command::mergeTrack, &window).title, localized("MergePrevious"));
    ASSERT_TRUE(performCommand(command::newMonoTrack, &window));
    EXPECT_EQ(document.currentTrack()->sound().quality().channels, 1);

    ASSERT_TRUE(performCommand(command::convertToStereo, &window));
    EXPECT_TRUE(eventually([&] { return document.currentTrack()->sound().quality().channels == 2; }));
}

TEST_F(SoundWindow, MarkerAndPreviewCommandsWaitForSomethingToActOn)
{
    ZVSoundWindowController& window = windowFor(1);
    ZVSoundDocument& document = window.document();
    const auto enabled = [&](const Command& each) { return validateCommand(each, &window).enabled; };
    document.currentTrack()->sound().setSelection({1000, 20'000});
    EXPECT_FALSE(enabled(command::modifyMarkers));
    EXPECT_FALSE(enabled(command::clearMarkersInSelection));
    EXPECT_TRUE(enabled(command::previewSelectionStart));

    document.markers().addMarker({30'000, "outside", 0});
    EXPECT_FALSE(enabled(command::modifyMarkers));
    EXPECT_FALSE(enabled(command::clearMarkersInSelection));
    document.markers().addMarker({10'000, "inside", 0});
    EXPECT_TRUE(enabled(command::modifyMarkers));
    EXPECT_TRUE(enabled(command::clearMarkersInSelection));

    ASSERT_TRUE(performCommand(command::newMonoTrack, &window));
    EXPECT_FALSE(enabled(command::previewSelectionStart));
    EXPECT_FALSE(enabled(command::previewWithoutSelection));
}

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

TEST_F(SoundWindow, FindingAndExportingNeedSamples)
{
    ZVSoundWindowController& empty = windowFor(0);
    for (const Command* each :
         {&command::findMax, &command::exportRawData, &command::exportToLibrary, &command::exportAsRingtone})
        EXPECT_FALSE(validateCommand(*each, &empty).enabled) << each->id;
    ZVSoundWindowController& window = windowFor(1);
    EXPECT_EQ(validateCommand(command::findMax, &window).title, localized("Find Next Clipped Sample"));
    window.document().currentTrack()->sound().setSelection({0, 100});
    const CommandState state = validateCommand(command::findMax, &window);
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.title, localized("Find Maximum"));
}

TEST_F(SoundWindow, SteppingThroughMarkersInTheirEditorKeepsWhatWasTyped)
{
    ZVSoundWindowController& window = windowFor(3);
    ZVMarkerList& markers = window.document().markers();
    markers.addMarker({10'000, "first", 0});
    markers.addMarker({50'000, "second", 0});
    window.editMarker(markers.markers().at(0), false);
    ASSERT_TRUE(eventually([] { return QApplication::activePopupWidget() != nullptr; }));
    QWidget* popover = QApplication::activePopupWidget();
    const auto button = [&](const QString& tip) {
        const auto buttons = popover->findChildren<QPushButton*>();
        return *std::ranges::find(buttons, tip, &QPushButton::toolTip);
    };
    QPushButton* previous = button(localized("Previous Marker"));
    QPushButton* next = button(localized("Next Marker"));
    EXPECT_FALSE(previous->isEnabled());
    ASSERT_TRUE(next->isEnabled());

    popover->findChild<QLineEdit*>()->setText("renamed");
    next->click();
    EXPECT_EQ(markers.markers().at(0).name, "renamed");
    EXPECT_EQ(markers.markers().at(1).name, "second");
    EXPECT_EQ(popover->findChild<QLineEdit*>()->text(), "second");
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    popover->close();
}

TEST_F(SoundWindow, TheMarkersPaletteCountsAtTheRateOfTheDocumentInFront)
{
    auto& document = ZVSoundDocument::show(
        std::make_unique<ZVSoundDocument>(Tracks{trackOf({Samples(96'000 * 3)}, 96'000)}));
    auto* window = static_cast<ZVSoundWindowController*>(document.window());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    document.markers().addMarker({96'000, "one second", 0});
    const auto textFor = [](Frame frames) {
        return ZVSoundUnitManager::sharedInstance().stringForLength(frames, 96'000, 120);
    };

    ZVMarkerPalette& palette = ZVMarkerPalette::sharedInstance();
    palette.show();
    auto* table = palette.findChild<QTableWidget*>();
    ASSERT_TRUE(eventually([&] {
        return table->rowCount() == 1 && table->item(0, 1) && table->item(0, 1)->text() == textFor(96'000);
    }));
    table->item(0, 1)->setText(textFor(192'000));
    EXPECT_EQ(document.markers().markers().at(0).position, 192'000);
    palette.hide();
}

TEST_F(SoundWindow, TheMarkersPaletteKeepsTheSelectionOfEachDocument)
{
    ZVSoundWindowController& first = windowFor(1);
    first.document().markers().addMarkers({{1000, "a", 0}, {5000, "b", 0}});
    ZVSoundWindowController& second = windowFor(1);
    second.document().markers().addMarkers({{2000, "c", 0}});
    const ZVSoundSelection secondSelection = second.document().currentTrack()->sound().selection();

    ZVMarkerPalette& palette = ZVMarkerPalette::sharedInstance();
    palette.show();
    auto* table = palette.findChild<QTableWidget*>();
    ASSERT_TRUE(table);
    const auto showing = [&](const QString& name) {
        return table->rowCount() > 0 && table->item(0, 0) && table->item(0, 0)->text() == name;
    };
    const auto selectedRows = [&] {
        QList<int> rows;
        for (const QModelIndex& index : table->selectionModel()->selectedRows())
            rows << index.row();
        return rows;
    };
    first.activateWindow();
    ASSERT_TRUE(eventually([&] { return showing("a"); }));
    table->selectRow(1);

    second.activateWindow();
    ASSERT_TRUE(eventually([&] { return showing("c"); }));
    EXPECT_TRUE(selectedRows().isEmpty());
    first.activateWindow();
    ASSERT_TRUE(eventually([&] { return showing("a"); }));
    EXPECT_EQ(selectedRows(), QList<int>{1});
    // Coming back selects nothing anew in the documents.
    EXPECT_EQ(second.document().currentTrack()->sound().selection(), secondSelection);
    palette.hide();
}

TEST_F(SoundWindow, AMarkerAddedInThePaletteStaysSelectedOnceNamed)
{
    ZVSoundWindowController& window = windowFor(1);
    window.document().currentTrack()->sound().setSelection({1000, 3000});
    ZVMarkerPalette& palette = ZVMarkerPalette::sharedInstance();
    palette.show();
    auto* table = palette.findChild<QTableWidget*>();
    ASSERT_TRUE(eventually([&] { return table->rowCount() == 0; }));
    auto buttons = palette.findChildren<QPushButton*>();
    QPushButton* plus = *std::ranges::find(buttons, localized("Add Marker"), &QPushButton::toolTip);
    plus->click();
    ASSERT_EQ(table->rowCount(), 1);
    table->item(0, 0)->setText("Verse");
    EXPECT_EQ(window.document().markers().markers(), (Markers{{2000, "Verse", 0}}));
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(
        (*std::ranges::find(buttons, localized("Remove Markers"), &QPushButton::toolTip))->isEnabled());
    palette.hide();
}

TEST_F(SoundWindow, TheMarkersPaletteEditsTheMarkerOfEachRowAfterTheListIsResorted)
{
    ZVSoundWindowController& window = windowFor(1);
    ZVSoundDocument& document = window.document();
    ZVMarkerList& list = document.markers();
    const Markers before{{1000, "a", 0}, {5000, "b", 0}};
    list.addMarkers(before);
    document.undoManager().removeAllActions();

    ZVMarkerPalette& palette = ZVMarkerPalette::sharedInstance();
    palette.show();
    auto* table = palette.findChild<QTableWidget*>();
    ASSERT_TRUE(table);
    const auto nameInRow = [&](int row) {
        return table->rowCount() > row && table->item(row, 0) ? table->item(row, 0)->text() : QString();
    };
    ASSERT_TRUE(eventually([&] { return nameInRow(0) == "a" && nameInRow(1) == "b"; }));

    // Moving "a" past "b" sorts it below; the first row is then "b", and a new name goes to "b".
    table->item(0, 1)->setText(ZVSelectionTransformer::sharedInstance().transformedValue(8820).value());
    ASSERT_TRUE(eventually([&] { return nameInRow(0) == "b" && nameInRow(1) == "a"; }));
    table->item(0, 0)->setText("c");
    EXPECT_EQ(list.markers(), (Markers{{5000, "c", 0}, {8820, "a", 0}}));

    document.undoManager().undo();
    EXPECT_EQ(list.markers(), (Markers{{5000, "b", 0}, {8820, "a", 0}}));
    document.undoManager().undo();
    EXPECT_EQ(list.markers(), before);
    EXPECT_TRUE(eventually([&] { return nameInRow(0) == "a" && nameInRow(1) == "b"; }));
    palette.hide();
}

TEST_F(SoundWindow, TheToolbarsMenuShowsTheTransportBarWithItsScrubber)
{
    ZVSoundWindowController& window = windowFor(1);
    ASSERT_FALSE(window.transportBar()->isVisible());
    chooseFromToolbarMenu(window, localized("Transport Bar"));
    EXPECT_TRUE(eventually([&] { return window.transportBar()->isVisible(); }));
    auto* scrubber = window.transportBar()->findChild<ZVScrubberView*>();
    ASSERT_TRUE(scrubber);
    EXPECT_TRUE(eventually([&] { return scrubber->isVisible() && scrubber->barCount() > 0; }));
}

TEST_F(SoundWindow, TheScrubberFollowsTracksThatComeAndGo)
{
    ZVSoundWindowController& window = windowFor(1);
    chooseFromToolbarMenu(window, localized("Transport Bar"));
    auto* scrubber = window.transportBar()->findChild<ZVScrubberView*>();
    ASSERT_TRUE(scrubber);
    ASSERT_TRUE(eventually([&] { return scrubber->barCount() > 0 && !scrubber->bars().empty(); }));
    const auto loudest = [&] { return std::ranges::max(scrubber->bars()); };
    EXPECT_EQ(loudest(), 0.0f);

    // A loud track added later shows at once, and so does a change to its sound.
    const TrackPtr added = trackOf({Samples(44'100, 0.5f)});
    window.document().addTrack(added);
    EXPECT_TRUE(eventually([&] { return loudest() > 0.9f; }));
    const SoundData loud = added->sound().data();
    added->sound().setData(trackOf({Samples(44'100, 0.0f)})->sound().data());
    EXPECT_TRUE(eventually([&] { return loudest() == 0.0f; }));
    added->sound().setData(loud);
    EXPECT_TRUE(eventually([&] { return loudest() > 0.9f; }));

    window.document().removeTrack(added);
    EXPECT_TRUE(eventually([&] { return loudest() == 0.0f; }));
}

TEST_F(SoundWindow, TappedTempoBecomesTheTempoOfTheDocumentAndItsTracks)
{
    const ScopedSetting format("ZVDisplayUnit", 3);
    const ScopedSetting rhythm("ZVDefaultRythm", 90);
    ZVSoundWindowController& window = windowFor(1);
    ZVSoundDocument& document = window.document();
    document.addTrack(trackOf({Samples(100)}));
    auto* field = window.transportBar()->findChild<QDoubleSpinBox*>();
    ASSERT_TRUE(field);
    const auto tempoEverywhere = [&](double bpm) {
        EXPECT_DOUBLE_EQ(field->value(), bpm);
        EXPECT_FLOAT_EQ(window.transport().beats(), float(bpm));
        EXPECT_FLOAT_EQ(float(document.beats()), float(bpm));
        for (const TrackPtr& track : document.tracks())
            EXPECT_FLOAT_EQ(track->beats(), float(bpm));
    };
    // Without a tempo of its own the document counts in the default one, also when that changes.
    tempoEverywhere(90);
    defaults().setValue("ZVDefaultRythm", 150);
    tempoEverywhere(150);

    for (int tap = 0; tap < 5; ++tap)
        window.tapController().tapAt(tap * 600'000);
    tempoEverywhere(100);
    EXPECT_DOUBLE_EQ(document.metadata().value(meta::beats).toDouble(), 100);
    // Typed in, the tempo counts too, decimals and all; and now the document's own, it stays when the
    // default changes.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "60.5");
    QTest::keyClick(field, Qt::Key_Return);
    tempoEverywhere(60.5);
    defaults().setValue("ZVDefaultRythm", 130);
    tempoEverywhere(60.5);
}

TEST_F(SoundWindow, ViewSettingsReachOpenWindowsAtOnce)
{
    ZVSoundWindowController& window = windowFor(1);
    const ZVDocumentSoundView* view = window.viewForTrack(window.document().currentTrack())->soundView();
    const ScopedSetting always("ZVAlwaysShowPlayback", true);
    EXPECT_TRUE(view->showsPlay());
    defaults().setValue("ZVAlwaysShowPlayback", false);
    EXPECT_FALSE(view->showsPlay());

    // Rows keep to the smallest height set, and the window scrolls instead.
    window.document().addTrack(trackOf({Samples(44'100)}));
    window.document().addTrack(trackOf({Samples(44'100)}));
    const ScopedSetting smallest("ZVMinSizeView", 300);
    for (const TrackPtr& track : window.document().tracks())
        EXPECT_TRUE(eventually([&] { return window.viewForTrack(track)->height() >= 300; }));
}

TEST_F(SoundWindow, TheNavigatorsItemsAreChosenAndOrderedAndKept)
{
    const ScopedSetting chosen("ZVNavigatorToolbar", QVariant());
    ZVSoundWindowController& window = windowFor(1);
    window.activateWindow();
    ZVNavigationPalette& navigator = ZVNavigationPalette::sharedInstance();
    navigator.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
    auto* bar = navigator.findChild<QToolBar*>();
    ASSERT_TRUE(bar);
    // By default the three transport buttons, then the position.
    ASSERT_EQ(bar->actions().size(), 4);
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_FALSE(bar->actions()[1]->icon().isNull());

    const auto choose = [&](QPoint at, const QString& title) {
        QTimer::singleShot(0, [title] {
            ASSERT_TRUE(eventually([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            const auto entries = menu->actions();
            const auto entry = std::ranges::find(entries, localized(title), &QAction::text);
            ASSERT_NE(entry, entries.end()) << title.toStdString();
            (*entry)->trigger();
            menu->close();
        });
        emit bar->customContextMenuRequested(at);
    };
    choose({2, 2}, "Fast Forward");
    EXPECT_EQ(defaults().value("ZVNavigatorToolbar").toStringList(),
              (QStringList{"ZVGenericNavigation", "ZVGenericPlayPos", "ZVFR"}));
    // The item under the pointer moves.
    const QWidget* forward = bar->widgetForAction(bar->actions().last());
    ASSERT_TRUE(forward);
    ASSERT_TRUE(
        eventually([&] { return forward->isVisible() && bar->actionAt(forward->geometry().center()); }));
    choose(forward->geometry().center(), "Move Left");
    EXPECT_EQ(defaults().value("ZVNavigatorToolbar").toStringList(),
              (QStringList{"ZVGenericNavigation", "ZVFR", "ZVGenericPlayPos"}));
    choose({2, 2}, "Playback Control");
    EXPECT_EQ(defaults().value("ZVNavigatorToolbar").toStringList(),
              (QStringList{"ZVFR", "ZVGenericPlayPos"}));

    // Each button acts on the window in front.
    choose({2, 2}, "Fast Rewind");
    ASSERT_EQ(bar->actions().size(), 3);
    window.transport().setPlayerPos(1000);
    bar->actions().last()->trigger();
    EXPECT_TRUE(eventually([&] { return window.transport().playerPos() == 0; }));
    // Held down, winding repeats.
    auto* rewindButton = qobject_cast<QToolButton*>(bar->widgetForAction(bar->actions().last()));
    ASSERT_TRUE(rewindButton);
    QSignalSpy wound(bar->actions().last(), &QAction::triggered);
    QTest::mousePress(rewindButton, Qt::LeftButton);
    EXPECT_TRUE(eventually([&] { return wound.size() >= 3; }));
    QTest::mouseRelease(rewindButton, Qt::LeftButton);

    choose({2, 2}, "Use Default Set");
    EXPECT_FALSE(defaults().value("ZVNavigatorToolbar").isValid());
    EXPECT_EQ(bar->actions().size(), 4);
    navigator.hide();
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

TEST_F(SoundWindow, APalettePassesKeysOnAndComesBackWhereItWas)
{
    ZVSoundWindowController& window = windowFor(1);
    window.activateWindow();
    ZVNavigationPalette& navigator = ZVNavigationPalette::sharedInstance();
    navigator.togglePalette();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
    EXPECT_EQ(navigator.validateToggle().checked, true);
    EXPECT_TRUE(defaults().boolForKey("ZVNavigatorVisible"));
    navigator.move(navigator.pos() + QPoint(40, 30));
    const QPoint place = navigator.pos();

    // Space plays the window in front.
    QTest::keyClick(&navigator, Qt::Key_Space);
    EXPECT_TRUE(eventually([&] { return window.document().isPlaying(); }));
    window.document().stopSound();

    navigator.togglePalette();
    EXPECT_FALSE(navigator.isVisible());
    EXPECT_FALSE(defaults().boolForKey("ZVNavigatorVisible"));
    navigator.togglePalette();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
    EXPECT_TRUE(eventually([&] { return navigator.pos() == place; })) << navigator.pos().x();
    navigator.close();
    EXPECT_FALSE(defaults().boolForKey("ZVNavigatorVisible"));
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

TEST_F(SoundWindow, AnExportsPanelWarnsOfWhatThatExportLoses)
{
    // A track goes out alone, the selection mixes every track; markers written to ADTS are lost.
    loadBuiltInFormats();
    const struct {
        const Command* command;
        const char* format;
        bool markers;
        bool warns;
    } cases[] = {
        {&command::exportTrack, "WAVE", false, false},
        {&command::saveSelectionAs, "WAVE", false, true},
        {&command::exportTrack, "AAC (ADTS)", true, true},
        {&command::exportTrack, "AAC (ADTS)", false, false},
    };
    for (const auto& [command, format, markers, warns] : cases) {
        ZVSoundDocument& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(
            Tracks{trackOf({Samples(3000, 0.25f)}), trackOf({Samples(3000, 0.5f)})}));
        document.currentTrack()->sound().setSelection({100, 2000});
        if (markers)
            document.markers().addMarkers({ZVMarker{.position = 500, .name = "A"}});
        QWidget* window = document.window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        std::optional<bool> warned;
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(
                eventually([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }));
            QFileDialog& panel = *qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            const auto boxes = panel.findChildren<QComboBox*>();
            QComboBox* formats = *std::ranges::find(boxes, localized("Format"), &QComboBox::accessibleName);
            ASSERT_GE(formats->findText(format), 0) << format;
            formats->setCurrentIndex(formats->findText(format));
            emit formats->activated(formats->currentIndex());
            for (const QPushButton* button : panel.findChildren<QPushButton*>())
                if (button->text() == localized("Unfaithful representation"))
                    warned = !button->isHidden();
            panel.reject();
        });
        ASSERT_TRUE(performCommand(*command, window)) << command->id;
        ASSERT_TRUE(warned.has_value()) << command->id;
        EXPECT_EQ(*warned, warns) << command->id << " " << format << (markers ? " with markers" : "");
        document.close();
    }
}
