#include "app/window/ZVSoundWindowController.h"

#include "app/document/ZVDocumentController.h"
#include "app/document/ZVSoundDocument.h"
#include "app/views/ZVPlaybackController.h"
#include "app/views/ZVScaleView.h"
#include "app/views/ZVTrackView.h"
#include "framework/core/Strings.h"
#include "framework/playback/ZVMixerPlayer.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/ZVSoundUnitManager.h"
#include "platform/system/UserDefaults.h"

#include "support/AlertAnswerer.h"
#include "support/SoundServer.h"
#include "support/Sounds.h"
#include "support/Testing.h"
#include <QToolBar>
#include <QToolButton>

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
        for (ZVDocument* document : ZVDocumentController::sharedInstance().documents())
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

TEST_F(SoundWindow, TheToolbarShowsTheStoredItemsInTheirOrder)
{
    const ScopedSetting chosen("ZVSoundDocumentToolbar",
                               QStringList{"ZVZoomIn", "ZVNoSuchItem", "ZVToolbarSelectionLength"});
    ZVSoundWindowController& window = windowFor(1);
    window.document().currentTrack()->sound().setSelection({0, 44100});
    const QList<QAction*> items = window.toolbar()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), localized("Zoom In"));
    auto* length = qobject_cast<QToolButton*>(window.toolbar()->widgetForAction(items[1]));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->text(), ZVSoundUnitManager::sharedInstance().stringForLength(44100, 44100));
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
