#include "app/views/HandEditing.h"
#include "app/views/TrackViewHost.h"
#include "app/views/WaveformRenderers.h"
#include "app/views/ZVDocumentSoundView.h"
#include "framework/core/SettingKeys.h"

#include "framework/model/ZVMarkerList.h"
#include "framework/playback/MixTracks.h"
#include "framework/ui/ZVSoundUnitManager.h"
#include "platform/system/UserDefaults.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QTest>

#include <cmath>

namespace {

class EditingHost final : public TrackViewHost {
public:
    Tracks tracks() const override { return {track}; }
    TrackPtr currentTrack() const override { return track; }
    void setCurrentTrack(const TrackPtr&) override {}
    ZVMarkerList* markers() const override { return &owner.markers; }
    void performTrackCommand(TrackCommand, const TrackPtr&) override {}
    std::optional<std::pair<TrackPtr, bool>> mergingTrackFor(const TrackPtr&) const override { return {}; }
    void showPosition(Frame frame, double) override { shown = frame; }
    bool isPlaying() const override { return false; }
    Frame playerPos() const override { return 0; }
    void fastForward() override {}
    void fastRewind() override {}
    void playFromCurrent() override {}
    void editMarker(const ZVMarker& marker, bool deleteWhenCancel) override
    {
        edited.push_back({marker, deleteWhenCancel});
    }
    void setDrawingByHand(bool drawing) override { strokes.push_back(drawing); }
    bool mayEditByHand() override { return !busy; }

    mutable TestOwner owner;
    bool busy = false;
    TrackPtr track;
    Frame shown = -1;
    std::vector<std::pair<ZVMarker, bool>> edited;
    /// What the view told of its strokes, which playing waits for.
    std::vector<bool> strokes;
};

class HandEditing : public testing::Test {
protected:
    void use(Planes planes, Frame offset = 0)
    {
        defaults().setValue(useGpuKey, false);
        host.track = host.owner.own(trackOf(planes));
        host.track->setOffset(offset);
        view.setTrack(host.track);
        view.resize(800, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void TearDown() override { defaults().remove(useGpuKey); }

    ZVSound& sound() const { return host.track->sound(); }
    std::vector<Frame> markerPositions() const
    {
        std::vector<Frame> positions;
        for (const ZVMarker& marker : host.owner.markers.markers())
            positions.push_back(marker.position);
        return positions;
    }

    EditingHost host;
    ZVDocumentSoundView view{host};
};

} // namespace

TEST_F(HandEditing, APencilStrokeDrawsTheLineAndOneUndoTakesItBack)
{
    Samples ramp(1000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 2000;
    use({ramp});
    view.setZoomLevelAndOffset(0.1, 0);
    ASSERT_NEAR(view.screenToPos(0), 0, 1e-9);

    // From 150 points above the bottom at x = 100 to 50 above it at x = 200.
    QTest::mousePress(&view, Qt::LeftButton, Qt::AltModifier, QPoint(100, 50));
    for (int x = 110; x <= 200; x += 10)
        QTest::mouseMove(&view, QPoint(x, 50 + (x - 100)));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::AltModifier, QPoint(200, 150));
    // Told once as the stroke begins and once as it ends, not at every movement.
    EXPECT_EQ(host.strokes, (std::vector<bool>{true, false}));

    const Samples drawn = planesOf(sound()).at(0);
    EXPECT_FLOAT_EQ(drawn[10], 0.5f);
    EXPECT_NEAR(drawn[15], 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(drawn[20], -0.5f);
    EXPECT_EQ(drawn[21], ramp[21]);
    EXPECT_EQ(sound().length(), 1000);
    EXPECT_EQ(host.owner.undo.undoActionName(), "Draw Sound");

    host.owner.undo.undo();
    EXPECT_EQ(planesOf(sound()).at(0), ramp);
}

TEST_F(HandEditing, ThePencilLeavesWhatCannotBeHeardAndStaysInTheSound)
{
    use({Samples(100, 0.25f)});
    ZVVolumeList silent(EnvelopeType::Volume, {{0, 1}, {40, 1}, {50, 0}, {60, 1}});
    hand::drawPencilSegment(sound(), 0, 0, 200, 30, 0.5f, 150, 0.5f, silent, 1);
    const Samples drawn = planesOf(sound()).at(0);
    EXPECT_EQ(sound().length(), 100);
    EXPECT_EQ(drawn[50], 0.25f);
    EXPECT_TRUE(std::ranges::all_of(drawn, [](float v) { return std::isfinite(v) && std::abs(v) <= 1; }));
    EXPECT_FLOAT_EQ(drawn[99], 0.5f);
    EXPECT_EQ(drawn[29], 0.25f);
}

TEST_F(HandEditing, TheUpperHalfOfAStereoSoundDrawsTheFirstChannel)
{
    EXPECT_FLOAT_EQ(hand::pencilValue(200, 200, 2, 0), 1);
    EXPECT_FLOAT_EQ(hand::pencilValue(100, 200, 2, 0), -1);
    EXPECT_FLOAT_EQ(hand::pencilValue(100, 200, 2, 1), 1);
    EXPECT_FLOAT_EQ(hand::pencilValue(0, 200, 2, 1), -1);
}

TEST_F(HandEditing, MMarksTheSelectionInDocumentFrames)
{
    use({Samples(5000, 0.0f)}, 500);
    view.setZoomLevelAndOffset(10, 0);
    sound().setSelection({1000, 2000});
    QTest::keyClick(&view, 'm');
    EXPECT_EQ(markerPositions(), (std::vector<Frame>{1500, 2500}));
    QTest::keyClick(&view, 'M', Qt::ShiftModifier);
    EXPECT_TRUE(host.edited.empty());

    // A caret makes one marker, which "M" opens to be named.
    sound().setSelection(ZVSoundSelection::caret(3000));
    QTest::keyClick(&view, 'M', Qt::ShiftModifier);
    ASSERT_EQ(host.edited.size(), 1u);
    EXPECT_EQ(host.edited[0].first.position, 3500);
    EXPECT_TRUE(host.edited[0].second);
}

TEST_F(HandEditing, KeysKeepTheSelectionInOrderAndInTheSound)
{
    use({Samples(1000, 0.0f)});
    view.setZoomLevelAndOffset(10, 0);
    const struct {
        ZVSoundSelection before;
        char key;
        ZVSoundSelection after;
    } cases[] = {
        {{100, 105}, 's', {105, 105}}, {{100, 105}, 'd', {100, 100}}, {{995, 1000}, 'f', {995, 1000}},
        {{2, 50}, 'a', {0, 50}},       {{100, 200}, '[', {100, 100}}, {{100, 200}, ']', {200, 200}},
        {{0, 0}, '[', {0, 0}},         {{100, 200}, '{', {90, 200}},  {{995, 1000}, '}', {1000, 1000}},
    };
    for (const auto& [before, key, after] : cases) {
        sound().setSelection(before);
        QTest::keyClick(&view, key);
        EXPECT_EQ(sound().selection(), after) << key << " from " << before.start() << " to " << before.end();
    }
    // Alt+Right at the end stays there.
    sound().setSelection(ZVSoundSelection::caret(1000));
    QTest::keyClick(&view, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(sound().selection(), ZVSoundSelection::caret(1000));
}

TEST_F(HandEditing, ExtendingPastTheOtherEdgeMeetsItAndChoosesAfresh)
{
    const auto minus = [](Frame p) { return p - 10; };
    const auto plus = [](Frame p) { return p + 10; };
    auto moved = hand::extendRight({100, 105}, -1, 1000, plus);
    EXPECT_EQ(moved.selection, ZVSoundSelection(105, 105));
    EXPECT_EQ(moved.mode, 0);
    moved = hand::extendLeft(moved.selection, moved.mode, 1000, minus);
    EXPECT_EQ(moved.selection, ZVSoundSelection(95, 105));
    EXPECT_EQ(moved.mode, -1);
}

TEST_F(HandEditing, DragsSnapToTheCaretAndToMarkersNearby)
{
    ZVMarkerList markers({{2010, "A", 0}, {2012, "B", 0}});
    const std::optional caret = ZVSoundSelection::caret(400);
    EXPECT_EQ(hand::snappedLocation(405, 2, caret, &markers, 1000), 400);
    EXPECT_EQ(hand::snappedLocation(407, 2, caret, &markers, 1000), 407);
    EXPECT_EQ(hand::snappedLocation(1007, 2, caret, &markers, 1000), 1012);
    EXPECT_EQ(hand::snappedLocation(1020, 2, caret, &markers, 1000), 1020);
}

TEST_F(HandEditing, CtrlClickAddsAMarkerNeverBeforeTheStart)
{
    use({Samples(5000, 0.0f)}, 500);
    view.setZoomLevelAndOffset(10, 490);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier, QPoint(0, 100));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier, QPoint(100, 100));
    EXPECT_EQ(markerPositions(), (std::vector<Frame>{500, 1491}));
}

TEST(Envelopes, TheWaveformIsScaledAsItWillSound)
{
    const auto [left, right] = hand::panGains(0.25f, 1);
    EXPECT_NEAR(left, 1.2803, 1e-4);
    EXPECT_NEAR(right, 0.5732, 1e-4);
    // Playback measures the same.
    const TrackPtr panned = trackOf({Samples(100, 1.0f), Samples(100, 1.0f)});
    panned->setEnvelope(ZVVolumeList(EnvelopeType::Panning, {{0, 0.25f}, {99, 0.25f}}));
    const Planes heard = pullAll(*mixTracks({panned}));
    EXPECT_NEAR(heard.at(0).at(50), left, 1e-4);
    EXPECT_NEAR(heard.at(1).at(50), right, 1e-4);
    const auto [centreLeft, centreRight] = hand::panGains(0, 1);
    EXPECT_NEAR(centreLeft, 1, 1e-6);
    EXPECT_NEAR(centreRight, 1, 1e-6);
}

TEST(Envelopes, LabelsAndHeights)
{
    EXPECT_EQ(hand::envelopeLabel(EnvelopeType::Panning, 0.004f), "Center");
    EXPECT_EQ(hand::envelopeLabel(EnvelopeType::Panning, 0.25f), "0.5 (L)");
    EXPECT_EQ(hand::envelopeLabel(EnvelopeType::Panning, -0.25f), "0.5 (R)");
    EXPECT_EQ(hand::envelopeLabel(EnvelopeType::Volume, 0), "-∞ dB");
    EXPECT_EQ(hand::envelopeLabel(EnvelopeType::Volume, 2), "6.0 dB");
    const ZVVolumeList volume(EnvelopeType::Volume);
    EXPECT_DOUBLE_EQ(hand::volumeToScreen(2, 208, volume), 204);
    EXPECT_FLOAT_EQ(hand::screenToVolume(hand::volumeToScreen(0.5f, 208, volume), 208, volume), 0.5f);
    EXPECT_FLOAT_EQ(hand::screenToVolume(1000, 208, volume), 2);
}

TEST_F(HandEditing, DraggingAnEnvelopePointIsOneUndoStep)
{
    use({Samples(10'000, 0.5f)});
    const ScopedSetting shown(setting::showEnvelope, 1);
    view.setZoomLevelAndOffset(10, 0);
    host.track->setEnvelope(ZVVolumeList(EnvelopeType::Volume, {{0, 1}, {5000, 1}, {9999, 1}}), "Set");
    const auto points = host.track->envelopes()[EnvelopeType::Volume].volumes().size();
    // The point at frame 5000 sits at x 500, y 100 (a volume of 1 at half height).
    const int x = int(view.posToScreen(5000));
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(x, 100));
    QTest::mouseMove(&view, QPoint(x + 20, 60));
    QTest::mouseMove(&view, QPoint(x + 30, 50));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(x + 30, 50));
    const ZVVolumeList after = host.track->envelopes()[EnvelopeType::Volume];
    EXPECT_EQ(host.owner.undo.undoActionName(), "Move Point");
    ASSERT_EQ(after.volumes().size(), points);
    EXPECT_NEAR(double(after.volumes()[1].position), 5300, 12);
    EXPECT_GT(after.volumes()[1].volume, 1.4f);
    host.owner.undo.undo();
    EXPECT_EQ(host.track->envelopes()[EnvelopeType::Volume].volumes()[1], (ZVVolume{5000, 1}));
    EXPECT_EQ(host.owner.undo.undoActionName(), "Set");
}

namespace {

/// Counts the paintings of a widget's layers.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget& widget)
    {
        for (QWidget* layer : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            layer->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
    int paints = 0;
};

} // namespace

TEST_F(HandEditing, ShowEnvelopesHidesTheEnvelopeAndItsPointsAndTheMarkersToggleRedraws)
{
    use({Samples(10'000, 0.0f)});
    const ScopedSetting shown(setting::showEnvelope, 1);
    const ScopedSetting colour(setting::volumesColor,
                               QVariantMap{{"r", 0.0}, {"g", 1.0}, {"b", 0.0}, {"a", 1.0}});
    const ScopedSetting colourDark("ZVVolumesColor-Dark",
                                   QVariantMap{{"r", 0.0}, {"g", 1.0}, {"b", 0.0}, {"a", 1.0}});
    const ScopedSetting showing(setting::showVolumes, true);
    view.setZoomLevelAndOffset(10, 0);
    host.track->setEnvelope(ZVVolumeList(EnvelopeType::Volume, {{0, 1}, {5000, 1}, {9999, 1}}), "Set");
    const ZVVolumeList envelope = host.track->envelopes()[EnvelopeType::Volume];
    // The line runs at half height; its point at frame 5000 sits at x 500.
    const auto greenAtHalfHeight = [&] {
        const QImage image = view.grab().toImage();
        int count = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, 100);
            count += pixel.green() > pixel.red() + 60 && pixel.green() > pixel.blue() + 60;
        }
        return count;
    };
    EXPECT_GT(greenAtHalfHeight(), 700);

    PaintCounter counter(view);
    for (const char* key : {setting::showVolumes, setting::showMarkers}) {
        counter.paints = 0;
        const ScopedSetting off(key, false);
        EXPECT_TRUE(eventually([&] { return counter.paints > 0; })) << key;
    }
    defaults().setValue(setting::showVolumes, false);
    EXPECT_EQ(greenAtHalfHeight(), 0);
    const int x = int(view.posToScreen(5000));
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(x, 100));
    QTest::mouseMove(&view, QPoint(x + 30, 50));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(x + 30, 50));
    EXPECT_EQ(host.track->envelopes()[EnvelopeType::Volume], envelope);
    EXPECT_EQ(host.owner.undo.undoActionName(), "Set");
    sound().setSelection({4000, 6000});
    QTest::keyClick(&view, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(host.track->envelopes()[EnvelopeType::Volume], envelope);

    defaults().setValue(setting::showVolumes, true);
    EXPECT_GT(greenAtHalfHeight(), 700);
}

TEST_F(HandEditing, WhileTheDocumentIsBusyTheHandChangesNothingButTheSelection)
{
    use({Samples(10'000, 0.5f)});
    const ScopedSetting shown(setting::showEnvelope, 1);
    host.track->setEnvelope(ZVVolumeList(EnvelopeType::Volume, {{0, 1}, {5000, 1}, {9999, 1}}), "Set");
    const ZVVolumeList envelope = host.track->envelopes()[EnvelopeType::Volume];
    host.busy = true;

    view.setZoomLevelAndOffset(0.1, 0);
    QTest::mousePress(&view, Qt::LeftButton, Qt::AltModifier, QPoint(100, 20));
    QTest::mouseMove(&view, QPoint(200, 180));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::AltModifier, QPoint(200, 180));

    view.setZoomLevelAndOffset(10, 0);
    const int x = int(view.posToScreen(5000));
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(x, 100));
    QTest::mouseMove(&view, QPoint(x + 30, 50));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(x + 30, 50));
    sound().setSelection({4000, 6000});
    QTest::keyClick(&view, Qt::Key_Delete, Qt::ShiftModifier);

    EXPECT_EQ(planesOf(sound()), Planes{Samples(10'000, 0.5f)});
    EXPECT_EQ(host.track->envelopes()[EnvelopeType::Volume], envelope);
    EXPECT_EQ(host.owner.undo.undoActionName(), "Set");

    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 150));
    QTest::mouseMove(&view, QPoint(300, 150));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(300, 150));
    EXPECT_NEAR(double(sound().selection().start()), 1000, 20);
    EXPECT_NEAR(double(sound().selection().end()), 3000, 20);
}

namespace {

struct ScalingView : ZVDocumentSoundView {
    using ZVDocumentSoundView::collectionAdjustment;
    using ZVDocumentSoundView::ZVDocumentSoundView;
};

} // namespace

TEST(Envelopes, TheDrawnValuesArePannedAsTheyPlay)
{
    EditingHost host;
    host.track = host.owner.own(trackOf({Samples(10'000, 1.0f), Samples(10'000, 1.0f)}));
    host.track->setEnvelope(ZVVolumeList(EnvelopeType::Panning, {{0, 0.25f}, {9'999, 0.25f}}));
    ScalingView view(host);
    view.resize(400, 200);
    view.setTrack(host.track);
    view.setZoomLevelAndOffset(10, 0);
    CollectedWaveform values;
    values.channels.assign(2, std::vector<float>(800, 1.0f));
    const auto adjust = view.collectionAdjustment();
    ASSERT_TRUE(adjust);
    adjust(values);
    EXPECT_NEAR(values.channels[0][123], 1.2803, 1e-4);
    EXPECT_NEAR(values.channels[1][456], 0.5732, 1e-4);
}

TEST_F(HandEditing, ThePencilInTheUpperHalfOfAStereoSoundDrawsOnlyTheFirstChannel)
{
    use({Samples(1000, 0.0f), Samples(1000, 0.0f)});
    view.setZoomLevelAndOffset(0.1, 0);
    QTest::mousePress(&view, Qt::LeftButton, Qt::MetaModifier, QPoint(100, 20));
    QTest::mouseMove(&view, QPoint(200, 20));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::MetaModifier, QPoint(200, 20));
    const Planes drawn = planesOf(sound());
    for (const std::size_t frame : {10, 15, 20})
        EXPECT_NEAR(drawn[0][frame], 0.6f, 1e-6) << frame;
    EXPECT_EQ(drawn[1], Samples(1000, 0.0f));

    // Not at 0.3 frames per point: a click selects.
    view.setZoomLevelAndOffset(0.3, 0);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::MetaModifier, QPoint(300, 50));
    EXPECT_EQ(planesOf(sound()), drawn);
}

TEST_F(HandEditing, ArrowsChooseChannelsAndShiftDeleteTakesEnvelopePoints)
{
    use({Samples(1000, 0.0f), Samples(1000, 0.0f)});
    view.setZoomLevelAndOffset(1, 0);
    sound().setSelection({100, 900});
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(sound().selection().mask(), 1);
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(sound().selection().mask(), 1);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(sound().selection().mask(), ZVSoundSelection::allChannels);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(sound().selection().mask(), 2);

    const ScopedSetting shown(setting::showEnvelope, 1);
    host.track->setEnvelope(ZVVolumeList(EnvelopeType::Volume, {{0, 1}, {50, 0.5f}, {500, 2}, {600, 0.2f}}));
    QTest::keyClick(&view, Qt::Key_Delete, Qt::ShiftModifier);
    const auto points = host.track->envelopes()[EnvelopeType::Volume].volumes();
    EXPECT_TRUE(
        std::ranges::none_of(points, [](const ZVVolume& p) { return p.position > 100 && p.position < 900; }));
    EXPECT_TRUE(std::ranges::any_of(points, [](const ZVVolume& p) { return p.position == 50; }));
}

TEST(AutoScroll, StepsGrowWithHowFarThePointerIsBeyondTheEdge)
{
    const struct {
        double mouseX, viewLeft, dragPoints;
        int step;
    } cases[] = {
        {-16, 100, -41, 22},   // 16 points left of the view: 5 * 4 + 2
        {-16, 100, -40, 0},    // too short a drag
        {-16, 100, 41, 0},     // dragged the other way
        {10, 100, -300, 0},    // inside the view
        {809, 100, 41, -17},   // 9 points right: towards the end
        {3, 5, -300, 19},      // the view touches the screen's left edge: 12 points count
        {790, 1120, 300, -17}, // and its right edge: 10 points count
    };
    for (const auto& [mouseX, viewLeft, dragPoints, step] : cases)
        EXPECT_EQ(hand::autoScrollStep(hand::beyondEdges(mouseX, viewLeft, 800, 0, 1920), dragPoints), step)
            << mouseX << " in a view at " << viewLeft;
}

TEST_F(HandEditing, DraggingASelectionPastTheEdgeScrollsAndTheSelectionFollows)
{
    use({Samples(100'000, 0.0f)}, 500);
    view.setZoomLevelAndOffset(10, 50'000);
    const double left = view.screenToPos(0);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(400, 100));
    QTest::mouseMove(&view, QPoint(200, 100));
    QTest::mouseMove(&view, QPoint(-60, 100));
    // Towards the start, while the button stays down.
    ASSERT_TRUE(eventually([&] { return host.shown >= 0; }));
    EXPECT_LT(host.shown, Frame(left) + 500);
    EXPECT_GT(host.shown, Frame(left) + 500 - 100 * 10);
    EXPECT_EQ(sound().selection().end(), Frame(std::trunc(view.screenToPos(400) + 1)));
    EXPECT_LT(sound().selection().start(), Frame(left));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(-60, 100));

    // Past the right edge it goes towards the end.
    host.shown = -1;
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(400, 100));
    QTest::mouseMove(&view, QPoint(850, 100));
    ASSERT_TRUE(eventually([&] { return host.shown >= 0; }));
    EXPECT_GT(host.shown, Frame(left) + 500);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(850, 100));
}

TEST_F(HandEditing, ArrowsStopOnTheRulersTicksAndOnMarkersBetween)
{
    use({Samples(200'000, 0.0f)}, 500);
    view.setZoomLevelAndOffset(10, 0);
    const TickSpacing spacing = ZVSoundUnitManager::sharedInstance().scaleSpacings(
        200 * 10, sound().data().quality().rate, host.track->beats());
    const double step = spacing.frames / std::max(1, spacing.subSampling);
    ASSERT_GT(step, 10);
    const auto onTick = [&](Frame frame) {
        const double ticks = double(frame + 500) / step;
        return std::abs(ticks - std::round(ticks)) * step <= 1;
    };

    sound().setSelection(ZVSoundSelection::caret(12'345));
    QTest::keyClick(&view, Qt::Key_Right);
    const Frame next = sound().selection().start();
    EXPECT_TRUE(onTick(next)) << next;
    EXPECT_GT(next, 12'345);
    EXPECT_LE(next - 12'345, Frame(step) + 1);
    QTest::keyClick(&view, Qt::Key_Left);
    const Frame back = sound().selection().start();
    EXPECT_TRUE(onTick(back)) << back;
    EXPECT_NEAR(double(next - back), step, 1);

    // A marker before the next tick stops the caret first; its position is in document frames.
    host.owner.markers.addMarker({back + 500 + 7, "A", 0});
    sound().setSelection(ZVSoundSelection::caret(back));
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(sound().selection().start(), back + 7);

    // The ends of the sound stop it.
    sound().setSelection(ZVSoundSelection::caret(3));
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(sound().selection().start(), 0);
    sound().setSelection(ZVSoundSelection::caret(200'000 - 3));
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(sound().selection().start(), 200'000);
}

TEST_F(HandEditing, TheCursorNearTheTopOrBottomOfAStereoSoundShowsWhichChannelIsSelected)
{
    use({Samples(10'000, 0.0f), Samples(10'000, 0.0f)});
    view.setZoomLevelAndOffset(10, 0);
    sound().setSelection(ZVSoundSelection::caret(0));
    const auto cursorAt = [&](int y) {
        QTest::mouseMove(&view, QPoint(400, y));
        return view.cursor();
    };
    EXPECT_EQ(cursorAt(100).shape(), Qt::IBeamCursor);
    const QImage upper = cursorAt(10).pixmap().toImage();
    const QImage lower = cursorAt(190).pixmap().toImage();
    EXPECT_FALSE(upper.isNull());
    EXPECT_FALSE(lower.isNull());
    EXPECT_NE(upper, lower);

    // Dragged from near the top, the selection takes the upper channel only.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseMove(&view, QPoint(300, 10));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(300, 10));
    EXPECT_EQ(sound().selection().mask(), 1);
}
