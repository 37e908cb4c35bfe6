#include "app/views/WaveformRenderers.h"
#include "app/views/ZVTrackView.h"

#include "platform/system/UserDefaults.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QLineEdit>
#include <QTest>

namespace {

/// A document of its own tracks, whose commands it writes down.
class FakeHost final : public TrackViewHost {
public:
    Tracks tracks() const override { return tracks_; }
    TrackPtr currentTrack() const override { return current; }
    void setCurrentTrack(const TrackPtr& track) override { current = track; }
    ZVMarkerList* markers() const override { return nullptr; }
    void performTrackCommand(TrackCommand command, const TrackPtr&) override { commands.push_back(command); }
    std::optional<std::pair<TrackPtr, bool>> mergingTrackFor(const TrackPtr& track) const override
    {
        if (tracks_.size() < 2)
            return std::nullopt;
        return std::pair(tracks_[0] == track ? tracks_[1] : tracks_[0], tracks_[0] != track);
    }
    void showPosition(Frame, double) override {}
    bool isPlaying() const override { return false; }
    Frame playerPos() const override { return 0; }
    void fastForward() override {}
    void fastRewind() override {}
    void playFromCurrent() override {}
    void editMarker(const ZVMarker&, bool) override {}
    void setDrawingByHand(bool) override {}
    bool isSaving() const override { return saving; }

    Tracks tracks_;
    bool saving = false;
    TrackPtr current;
    std::vector<TrackCommand> commands;
};

class SoundView : public testing::Test {
protected:
    void SetUp() override
    {
        defaults().setValue(useGpuKey, false);
        host.tracks_ = {trackOf({Samples(100'000, 0.0f), Samples(100'000, 0.0f)})};
        host.current = host.tracks_[0];
        view.setTrack(host.tracks_[0]);
        view.resize(800, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setZoomLevelAndOffset(100, 0);
    }
    void TearDown() override { defaults().remove(useGpuKey); }

    ZVSoundSelection selection() const { return host.tracks_[0]->sound().selection(); }

    FakeHost host;
    ZVDocumentSoundView view{host};
};

} // namespace

TEST_F(SoundView, ADragInTheTopFifthSelectsTheFirstChannel)
{
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 20));
    QTest::mouseMove(&view, QPoint(300, 20));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_EQ(selection(), ZVSoundSelection(10'001, 30'001, 1));

    // Into the other channel's zone, both channels.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(500, 190));
    QTest::mouseMove(&view, QPoint(600, 190));
    EXPECT_EQ(selection(), ZVSoundSelection(50'001, 60'001, 2));
    QTest::mouseMove(&view, QPoint(650, 10));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(650, 10));
    EXPECT_EQ(selection(), ZVSoundSelection(50'001, 65'001));
}

TEST_F(SoundView, ClicksOutsideTheSoundStayWithinIt)
{
    view.setZoomLevelAndOffset(1000, -50'000);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(10, 100));
    QTest::mouseMove(&view, QPoint(790, 100));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(790, 100));
    EXPECT_EQ(selection(), ZVSoundSelection(0, 100'000));
}

TEST_F(SoundView, ANearbyEdgeIsGrabbed)
{
    host.tracks_[0]->sound().setSelection({10'000, 30'000});
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(302, 100));
    QTest::mouseMove(&view, QPoint(400, 100));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(400, 100));
    EXPECT_EQ(selection(), ZVSoundSelection(10'000, 40'001));
}

TEST_F(SoundView, AMovingPlayHeadDoesNotCollectAgain)
{
    view.setShowPlay(true);
    view.waitForData();
    QTest::qWait(0);
    const auto before = view.collections();
    for (Frame frame = 1000; frame < 60'000; frame += 500) {
        view.setDocumentPlayHead(frame);
        view.repaint();
    }
    view.setDocumentPlayHead(10);
    view.repaint();
    view.waitForData();
    EXPECT_EQ(view.collections(), before);
    EXPECT_EQ(view.playHead(), 10);
}

TEST_F(SoundView, ANewViewAndItsShift)
{
    ZVSoundView fresh;
    EXPECT_DOUBLE_EQ(fresh.posToScreen(0), -1.5);
    // The document frame at the left edge stays where it is.
    view.setZoomLevelAndOffset(10, 5000);
    view.setShift(2000);
    EXPECT_DOUBLE_EQ(view.offset() + 2000, 5000);
    host.tracks_[0]->setOffset(3000);
    EXPECT_DOUBLE_EQ(view.offset() + 3000, 5000);
    view.setDocumentPlayHead(4000);
    EXPECT_EQ(view.playHead(), 1000);
}

TEST(TrackHeader, MenuItemsFollowTheTrack)
{
    FakeHost host;
    const TrackPtr mono = trackOf({Samples(1000, 0.0f)});
    host.tracks_ = {mono};
    EXPECT_FALSE(trackCommandState(TrackCommand::Delete, mono, host).enabled);
    EXPECT_TRUE(trackCommandState(TrackCommand::ConvertToStereo, mono, host).enabled);
    EXPECT_FALSE(trackCommandState(TrackCommand::Split, mono, host).enabled);
    EXPECT_EQ(trackCommandState(TrackCommand::Merge, mono, host).title, "Merge Track");
    EXPECT_FALSE(trackCommandState(TrackCommand::Merge, mono, host).enabled);
    EXPECT_FALSE(trackCommandState(TrackCommand::ApplyEnvelope, mono, host).enabled);

    const TrackPtr stereo = trackOf({Samples(1000, 0.0f), Samples(1000, 0.0f)});
    host.tracks_.push_back(stereo);
    EXPECT_TRUE(trackCommandState(TrackCommand::Delete, mono, host).enabled);
    EXPECT_TRUE(trackCommandState(TrackCommand::Merge, stereo, host).enabled);
    EXPECT_EQ(trackCommandState(TrackCommand::Merge, stereo, host).title, "Merge with Previous Track");
    EXPECT_TRUE(trackCommandState(TrackCommand::ConvertToMono, stereo, host).enabled);

    // A save holds the whole menu back, the title aside.
    host.saving = true;
    for (const TrackCommand command : {TrackCommand::Delete, TrackCommand::Merge, TrackCommand::ConvertToMono,
                                       TrackCommand::Characteristics})
        EXPECT_FALSE(trackCommandState(command, stereo, host).enabled) << int(command);
    EXPECT_EQ(trackCommandState(TrackCommand::Merge, stereo, host).title, "Merge with Previous Track");
}

TEST(TrackHeader, VolumeInDecibels)
{
    EXPECT_EQ(volumeText(0), "-∞ dB");
    EXPECT_EQ(volumeText(1), "0.0 dB");
    EXPECT_EQ(volumeText(0.5), "-6.0 dB");
}

TEST(TrackHeader, TheHeaderSendsCommandsForItsTrack)
{
    FakeHost host;
    host.tracks_ = {trackOf({Samples(1000, 0.0f)}), trackOf({Samples(1000, 0.0f)})};
    host.current = host.tracks_[0];
    ZVTrackView row(host.tracks_[1], host);
    QMenu* menu = row.trackMenu();
    emit menu->aboutToShow();
    menu->actions().at(0)->trigger();
    EXPECT_EQ(host.current, host.tracks_[1]);
    EXPECT_THAT(host.commands, testing::ElementsAre(TrackCommand::Delete));
    // Collapsing follows the track's metadata.
    host.tracks_[1]->metadata().setValueWithoutUndo(trackKey::collapsed, false);
    EXPECT_TRUE(row.collapsed());
    EXPECT_FALSE(row.soundView()->isVisibleTo(&row));
}

TEST(TrackHeader, ANameBeingTypedWhenTheRowGoesIsLeftAlone)
{
    FakeHost host;
    host.tracks_ = {trackOf({Samples(1000, 0.0f)})};
    auto row = std::make_unique<ZVTrackView>(host.tracks_[0], host);
    row->show();
    row->activateWindow();
    ASSERT_TRUE(eventually([&] { return row->isActiveWindow(); }));
    auto* name = row->findChild<QLineEdit*>();
    ASSERT_TRUE(name);
    name->setFocus();
    ASSERT_TRUE(eventually([&] { return name->hasFocus(); }));
    QTest::keyClicks(name, "Half typed");
    // The field loses the focus as the row is destroyed, which once reached the row when half gone.
    row.reset();
    EXPECT_FALSE(host.tracks_[0]->metadata().value(trackKey::name).toString().contains("Half typed"));
}

TEST_F(SoundView, ThePlayHeadHidesAtFrameZero)
{
    view.setShowPlay(true);
    const auto redPixels = [&] {
        const QImage image = view.grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                count += pixel.red() > 180 && pixel.green() < 120 && pixel.blue() < 120;
            }
        return count;
    };
    view.setDocumentPlayHead(20'000);
    EXPECT_GT(redPixels(), 100);
    view.setDocumentPlayHead(0);
    EXPECT_EQ(redPixels(), 0);
}

TEST_F(SoundView, AnEmptyTrackTakesTheInsertionPointWhereAPasteGoes)
{
    const TrackPtr empty = trackOf({Samples{}, Samples{}});
    host.tracks_.push_back(empty);
    ZVDocumentSoundView lane(host);
    lane.setTrack(empty);
    lane.resize(800, 200);
    lane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lane));
    lane.setZoomLevelAndOffset(100, -2000);

    QTest::mouseClick(&lane, Qt::LeftButton, {}, QPoint(400, 100));
    EXPECT_EQ(host.current, empty);
    EXPECT_EQ(empty->sound().selection(), ZVSoundSelection::caret(0));
    // A line at its start, where there is only margin otherwise.
    const QImage image = lane.grab().toImage();
    const int start = int(lane.posToScreen(0));
    EXPECT_NE(image.pixelColor(start, 100), image.pixelColor(400, 100));
    EXPECT_NE(image.pixelColor(start + 1, 100), image.pixelColor(400, 100));
}
