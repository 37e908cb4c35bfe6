#include "SoundWindowFixture.h"
#include "app/formats/BuiltInFormats.h"
#include "app/views/ZVTrackView.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/model/ZVPasteboard.h"
#include "framework/model/ZVSmartEdits.h"
#include "support/Hand.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTemporaryDir>

// Tracks and selections dragged with the person's own pointer, through the display server.

namespace {

class Dragging : public SoundWindow {
protected:
    /// A window put in its place before it is shown. Moved once shown, it gets there whenever the window
    /// manager comes round to it, which on a busy machine may be after the points to drag to were taken.
    ZVSoundWindowController& windowAt(Tracks tracks, QPoint place)
    {
        ZVSoundDocument::setWindowMaker([place](ZVSoundDocument& document) {
            auto window = std::make_unique<ZVSoundWindowController>(document);
            window->setGeometry(QRect(place, QSize(700, 500)));
            return window;
        });
        auto& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(std::move(tracks)));
        auto* window = static_cast<ZVSoundWindowController*>(document.window());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(eventually([&] { return window->width() == 700; }));
        return *window;
    }

    /// Presses there, moves in small steps, and lets go there; `hold` waits with the button down first.
    static void drag(
        Hand& hand, QPoint from, QPoint to, const Hand::Condition& hold = [] { return true; }, int steps = 12,
        const Hand::Condition& begun = [] { return true; })
    {
        hand.then(pointerTo(from)).then({"mousedown", "1"}, hold);
        for (int step = 1; step <= steps; ++step)
            hand.then(
                pointerTo(from + (to - from) * step / steps), step == 2 ? begun : [] { return true; });
        hand.then({"mouseup", "1"}, [] { return QApplication::mouseButtons() == 0; });
    }

    /// A drag of a whole track, whose later steps wait until the program has begun it: on a busy machine
    /// it may otherwise take the press, the moves and the release in one go, before its drag began.
    static void dragTrack(Hand& hand, QPoint from, QPoint to)
    {
        drag(
            hand, from, to, [] { return true; }, 12, dragging);
    }

    static bool dragging()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (!window->findChildren<QDrag*>().isEmpty())
                return true;
        return false;
    }
};

/// A point on the row's header that no control covers.
QPoint headerPoint(ZVTrackView& row)
{
    for (int x = row.width() - 60; x > 0; x -= 5) {
        QWidget* under = row.childAt(x, ZVTrackView::headerHeight / 2);
        if (under && under->parentWidget() == &row && under != row.soundView())
            return row.mapToGlobal(QPoint(x, ZVTrackView::headerHeight / 2));
    }
    return {};
}

Planes constant(float value, std::size_t frames)
{
    return {Samples(frames, value)};
}

} // namespace

TEST_F(Dragging, ATrackDraggedToAnotherWindowArrivesWholeAndTheClipboardStays)
{
    ZVPasteboard::sharedInstance().setContent({.sound = dataOf(constant(0.75f, 10))});
    const TrackPtr moving = trackOf(constant(0.5f, 30000));
    ZVSoundWindowController& from = windowAt({trackOf(constant(0.25f, 20000)), moving}, {0, 0});
    ZVSoundWindowController& into = windowAt({trackOf(constant(0.1f, 10000))}, {760, 0});

    ZVTrackView* row = from.viewForTrack(moving);
    const QPoint start = headerPoint(*row);
    ASSERT_FALSE(start.isNull());
    ZVTrackView* last = into.viewForTrack(into.document().tracks().back());
    // Just under the last row: a new track at the end.
    const QPoint end = last->mapToGlobal(QPoint(last->width() / 2, last->height() + 6));
    Hand hand;
    dragTrack(hand, start, end);
    ASSERT_TRUE(eventually([&] { return hand.isDone() && into.document().tracks().size() == 2; }));
    ASSERT_TRUE(eventually([&] { return from.document().tracks().size() == 1; }));

    const TrackPtr arrived = into.document().tracks().back();
    EXPECT_EQ(planesOf(*arrived), constant(0.5f, 30000));
    EXPECT_EQ(planesOf(*from.document().tracks().front()), constant(0.25f, 20000));
    ASSERT_TRUE(ZVPasteboard::sharedInstance().content());
    EXPECT_EQ(planesOf(ZVPasteboard::sharedInstance().content()->sound), constant(0.75f, 10));
    // Each document takes back its own part, once the copy has wholly finished.
    ASSERT_TRUE(eventually([&] { return into.document().undoManager().canUndo(); }));
    into.document().undoManager().undo();
    EXPECT_EQ(into.document().tracks().size(), 1);
}

TEST_F(Dragging, CtrlAtTheDropCopiesATrack)
{
    const TrackPtr first = trackOf(constant(0.25f, 2000));
    const TrackPtr last = trackOf(constant(0.5f, 1000));
    ZVSoundWindowController& window = windowAt({first, last}, {0, 0});
    ZVTrackView* lastRow = window.viewForTrack(last);
    const QPoint below = lastRow->mapToGlobal(QPoint(lastRow->width() / 2, lastRow->height() + 6));

    Hand copying;
    copying.then({"keydown", "ctrl"});
    dragTrack(copying, headerPoint(*window.viewForTrack(first)), below);
    copying.then({"keyup", "ctrl"});
    ASSERT_TRUE(eventually([&] { return copying.isDone() && window.document().tracks().size() == 3; }));
    const Tracks tracks = window.document().tracks();
    EXPECT_EQ(tracks[0], first);
    EXPECT_EQ(tracks[1], last);
    EXPECT_EQ(planesOf(*tracks[2]), constant(0.25f, 2000));
}

TEST_F(Dragging, ASelectionHeldStillThenMovedLandsWhereItIsDropped)
{
    // Hard edges, so that every sample can be counted.
    const ScopedSetting hardEdges(ZVSmartEdits::enabledKey, false);
    Samples samples(44100, 0.0f);
    std::fill_n(samples.begin(), 4410, 1.0f);
    const TrackPtr track = trackOf({samples});
    ZVSoundWindowController& window = windowAt({track}, {0, 0});
    window.fitSoundToView();
    track->sound().setSelection({0, 4410});
    ZVDocumentSoundView* view = window.viewForTrack(track)->soundView();
    const int y = view->height() / 2;
    const QPoint start = view->mapToGlobal(QPoint(int(view->posToScreen(2205)), y));
    const QPoint end = view->mapToGlobal(QPoint(int(view->posToScreen(30000)), y));

    // Moved at once, the press makes a new selection, as everywhere else.
    Hand quick;
    drag(quick, start, end);
    ASSERT_TRUE(eventually([&] { return quick.isDone(); }));
    EXPECT_GT(track->sound().selection().start(), 2000);
    EXPECT_TRUE(planesOf(*track) == Planes{samples});

    track->sound().setSelection({0, 4410});
    Hand held;
    // In small steps, so that it starts where it cannot land: over itself.
    drag(
        held, start, end, [&] { return view->cursor().shape() == Qt::ClosedHandCursor; }, 60);
    ASSERT_TRUE(eventually([&] { return held.isDone() && planesOf(*track).at(0).front() == 0.0f; }));
    const Planes moved = planesOf(*track);
    ASSERT_EQ(moved.at(0).size(), samples.size());
    const auto first = std::ranges::find(moved[0], 1.0f) - moved[0].begin();
    const Frame dropped = track->sound().selection().start();
    EXPECT_NEAR(double(first), double(dropped), 2);
    EXPECT_NEAR(double(dropped), 30000 - 4410, 200);
    EXPECT_EQ(std::ranges::count(moved[0], 1.0f), 4410);
    EXPECT_EQ(track->sound().selection().length(), 4410);
}

TEST_F(Dragging, SoundFilesDroppedUnderTheTracksBecomeANewTrackAndOthersAreRefused)
{
    loadBuiltInFormats();
    ZVSoundWindowController& window = windowAt({trackOf(constant(0.25f, 1000))}, {0, 0});
    QTemporaryDir folder;
    const QString sound = folder.filePath("extra.wav");
    ZVSoundFormatManager::sharedInstance().formatForExtension("wav")->writeTracks(
        {trackOf(constant(0.5f, 500))}, sound, {}, ZVProcessing::none());
    const QString text = folder.filePath("notes.txt");
    QFile(text).open(QIODevice::WriteOnly);

    ZVTrackView* row = window.viewForTrack(window.document().tracks().front());
    const QPoint below = row->mapTo(&window, QPoint(row->width() / 2, row->height() + 6));
    const auto dropOf = [&](const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(below, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(below), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        return drop.isAccepted();
    };
    EXPECT_FALSE(dropOf(text));
    ASSERT_TRUE(dropOf(sound));
    ASSERT_TRUE(eventually([&] { return window.document().tracks().size() == 2; }));
    EXPECT_EQ(planesOf(*window.document().tracks().back()), constant(0.5f, 500));
    EXPECT_EQ(window.document().tracks().back()->metadata().value(trackKey::name).toString(), "extra");
}
