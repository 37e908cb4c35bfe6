#include "CountingSource.h"
#include "app/document/ZVDocumentController.h"
#include "app/document/ZVSoundDocument.h"
#include "app/recording/ZVSoundRecordController.h"
#include "app/recording/ZVSoundRecorderDocument.h"
#include "app/recording/ZVSoundSourceFactory.h"
#include "app/widgets/DocumentModalHelper.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/model/ZVSmartEdits.h"
#include "framework/model/ZVSound.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"
#include "support/AlertAnswerer.h"
#include "support/FullDisk.h"
#include "support/Signals.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QCheckBox>
#include <QMainWindow>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

class RecordIntoDocument : public testing::Test {
protected:
    RecordIntoDocument()
    {
        ZVSoundDocument::setWindowMaker([](ZVSoundDocument&) { return std::make_unique<QMainWindow>(); });
        auto factory = std::make_shared<ZVSimpleSoundSourceFactory>([this] {
            auto source = std::make_unique<CountingSource>();
            source_ = source.get();
            return source;
        });
        ZVSoundRecordController::setInputChooser([factory] {
            InputDescription input;
            input.device.id = "test";
            input.sourceFactory = factory;
            return input;
        });
    }
    ~RecordIntoDocument() override
    {
        ZVSoundRecordController::setInputChooser({});
        for (ZVDocument* document : ZVDocumentController::sharedInstance().documents())
            document->close();
        EXPECT_TRUE(eventually([] { return ZVDocumentController::sharedInstance().documents().empty(); }));
    }

    /// Pushes frames of one value, and waits until the engine has them.
    void push(Frame frames, float value)
    {
        AudioBuffer buffer(source_->format().channelsPerFrame, frames);
        for (int channel = 0; channel < buffer.block().channels(); ++channel)
            std::ranges::fill(buffer.block().channel(channel), value);
        const Frame before = source_->pulled;
        source_->pushData(buffer.block());
        waitUntil([&] { return source_->pulled == before + frames; });
    }

    ScopedSetting immediately_{setting::recordImmediately, 0};
    ScopedSetting hardEdges_{ZVSmartEdits::enabledKey, false};
    CountingSource* source_ = nullptr;
};

} // namespace

TEST_F(RecordIntoDocument, TheTakeReplacesTheSelectionAndUndoBringsItBack)
{
    const Samples original = ramp(100'000, 0, 1.0f / 200'000);
    ZVSoundDocument& document =
        ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{trackOf({original})}));
    const TrackPtr track = document.currentTrack();
    track->sound().setSelection({10'000, 30'000});
    track->setOffset(5'000);

    ZVSoundRecordController controller(document, document.mainWindow());
    controller.record();
    ASSERT_TRUE(controller.isActive());
    push(500, 0.9f);   // dropped, as the first block after a start
    push(3'000, 0.9f); // paused until the person starts
    controller.togglePause();
    push(12'345, 0.5f);
    controller.processKeyDown("m");
    push(1'000, 0.5f);
    controller.stop();

    ASSERT_TRUE(eventually([&] { return document.undoManager().undoActionName() == "Recording"; }));
    EXPECT_FALSE(controller.isActive());
    ASSERT_EQ(track->sound().length(), 80'000 + 13'345);
    const Planes after = planesOf(*track);
    EXPECT_EQ(after[0][10'000], 0.5f);
    EXPECT_EQ(after[0][10'000 + 13'344], 0.5f);
    EXPECT_EQ(after[0][10'000 + 13'345], original[30'000]);
    ASSERT_TRUE(eventually([&] { return document.markers().markers().size() == 1; }));
    // Where the take was at the key, estimated from the time since its last block.
    EXPECT_GE(document.markers().markers()[0].position, 5'000 + 10'000 + 12'345);
    EXPECT_LT(document.markers().markers()[0].position, 5'000 + 10'000 + 13'345);

    EXPECT_EQ(document.undoManager().undoActionName(), "Add Markers");
    document.undoManager().undo();
    EXPECT_EQ(document.undoManager().undoActionName(), "Recording");
    document.undoManager().undo();
    EXPECT_EQ(planesOf(*track), Planes{original});
}

TEST_F(RecordIntoDocument, ATakeOnANewTrackTakesThePlaceOfTheOnlyEmptyTrackInOneStep)
{
    ZVSoundDocument& document =
        ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{trackOf({Samples{}})}));
    const TrackPtr empty = document.currentTrack();
    ZVSoundRecordController controller(document, document.mainWindow());
    controller.recordToTrack();
    ASSERT_TRUE(controller.isActive());
    push(500, 0.9f);
    controller.togglePause();
    push(4'000, 0.5f);
    controller.stop();

    ASSERT_EQ(document.tracks().size(), 1u);
    EXPECT_NE(document.tracks().front(), empty);
    EXPECT_EQ(document.tracks().front()->sound().length(), 4'000);
    EXPECT_EQ(document.undoManager().undoActionName(), "Record sound");
    document.undoManager().undo();
    EXPECT_EQ(document.tracks(), Tracks{empty});
}

TEST_F(RecordIntoDocument, ACancelledRecordingChangesNothing)
{
    ZVSoundDocument& document =
        ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{trackOf({Samples(20'000, 0.25f)})}));
    ZVSoundRecordController controller(document, document.mainWindow());
    controller.record();
    // The panel hangs over the window, which takes no input meanwhile.
    EXPECT_TRUE(hasDocumentModalHelper(*document.mainWindow()));
    push(100, 0.5f);
    controller.cancel();
    EXPECT_FALSE(controller.isActive());
    EXPECT_TRUE(eventually([&] { return !hasDocumentModalHelper(*document.mainWindow()); }));
    EXPECT_EQ(document.currentTrack()->sound().length(), 20'000);
    EXPECT_FALSE(document.undoManager().canUndo());
}

TEST_F(RecordIntoDocument, ThePanelSetsTheInputVolumeAndPlayThrough)
{
    const ScopedSetting direct("ZVPlayThroughDirect", false);
    ZVSoundDocument& document =
        ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{trackOf({Samples(20'000, 0.25f)})}));
    ZVSoundRecordController controller(document, document.mainWindow());
    controller.record();
    ASSERT_TRUE(controller.isActive());
    auto* panel = document.mainWindow()->findChild<QDialog*>();
    ASSERT_TRUE(panel);
    const auto sliders = panel->findChildren<QSlider*>();
    ASSERT_EQ(sliders.size(), 2);
    sliders[1]->setValue(40);
    EXPECT_FLOAT_EQ(source_->rightVolume(), 0.4f);
    EXPECT_FLOAT_EQ(source_->leftVolume(), 1.0f);
    // A volume the source changed by itself shows, and writes nothing back.
    source_->setLeftVolume(0.7f);
    ASSERT_TRUE(eventually([&] { return sliders[0]->value() == 70; }));
    EXPECT_FLOAT_EQ(source_->leftVolume(), 0.7f);

    QCheckBox* playThrough = nullptr;
    QCheckBox* together = nullptr;
    for (auto* box : panel->findChildren<QCheckBox*>())
        (box->text() == "Play through" ? playThrough : together) = box;
    ASSERT_TRUE(playThrough && together);
    EXPECT_FALSE(playThrough->isChecked());
    playThrough->click();
    EXPECT_TRUE(source_->playThrough());
    EXPECT_TRUE(defaults().boolForKey("ZVPlayThroughDirect"));
    together->click();
    EXPECT_TRUE(source_->volumesLocked());

    // The next recording starts as this one ended.
    controller.cancel();
    source_->setPlayThrough(false);
    ASSERT_TRUE(eventually([&] { return !hasDocumentModalHelper(*document.mainWindow()); }));
    controller.record();
    EXPECT_TRUE(source_->playThrough());
    controller.cancel();
}

TEST_F(RecordIntoDocument, AFailureEndsTheTakeAndIsToldUnlessItWasBefore)
{
    ZVSoundDocument& document =
        ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{trackOf({Samples(20'000, 0.25f)})}));
    document.currentTrack()->sound().setSelection({0, 0});
    AlertAnswerer answerer;
    Frame length = 20'000;
    for (const QString reason : {"", "The input went away."}) {
        SCOPED_TRACE((reason.isEmpty() ? QString("no reason") : reason).toStdString());
        ZVSoundRecordController controller(document, document.mainWindow());
        controller.record();
        controller.togglePause();
        push(500, 0.5f); // dropped, as the first block after a start
        push(2'000, 0.5f);
        source_->fail(reason);
        ASSERT_TRUE(eventually([&] { return !controller.recorder().isRecording(); }));
        // The take so far is kept.
        controller.stop();
        length += 2'000;
        ASSERT_TRUE(eventually([&] { return document.currentTrack()->sound().length() == length; }));
        if (!reason.isEmpty()) {
            EXPECT_TRUE(eventually([&] { return !answerer.alerts().empty(); }));
        }
        EXPECT_EQ(answerer.messages(),
                  reason.isEmpty() ? QStringList() : QStringList({localized("The recording has stopped.")}));
        // The window takes the next panel once this one has slid away.
        ASSERT_TRUE(eventually([&] { return !hasDocumentModalHelper(*document.mainWindow()); }));
    }
}

TEST_F(RecordIntoDocument, ATakeThatAFailureStoppedShowsNoLevelAndIsGivenUpOnlyWhenThePersonSays)
{
    ZVSoundDocument& document =
        ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{trackOf({Samples(20'000, 0.25f)})}));
    ZVSoundRecordController controller(document, document.mainWindow());
    controller.record();
    controller.togglePause();
    push(500, 0.5f);
    push(2'000, 0.5f);
    auto* panel = document.mainWindow()->findChild<QDialog*>();
    ASSERT_TRUE(panel);
    const auto meters = panel->findChildren<QProgressBar*>();
    ASSERT_EQ(meters.size(), 2);
    ASSERT_TRUE(eventually([&] { return meters[0]->value() > 0; }));

    AlertAnswerer answerer({localized("OK"), localized("No"), localized("Yes")});
    source_->fail("The input went away.");
    ASSERT_TRUE(eventually([&] { return !controller.recorder().isRecording(); }));
    EXPECT_TRUE(eventually([&] { return meters[0]->value() == 0 && meters[1]->value() == 0; }));
    // Nothing records on, so there is no recording to keep going.
    controller.cancel();
    ASSERT_TRUE(eventually([&] { return answerer.alerts().size() == 2; }));
    EXPECT_EQ(answerer.alerts()[1].message, localized("The recording has not been saved."));
    EXPECT_TRUE(controller.isActive());
    controller.cancel();
    ASSERT_TRUE(eventually([&] { return !controller.isActive(); }));
    EXPECT_EQ(document.currentTrack()->sound().length(), 20'000);
}

TEST(RecordPanel, PeakLabels)
{
    EXPECT_EQ(ZVSoundRecordController::labelForValue(25), "0.0 dB");
    EXPECT_EQ(ZVSoundRecordController::labelForValue(2.5f), "-40 dB");
    EXPECT_EQ(ZVSoundRecordController::labelForValue(0), "--");
}

TEST(Recorder, CountdownTexts)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {2 * 3600 + 30, "Start in 2 hours and 1 minutes"},
        {3600, "Start in one hour and 1 minutes"},
        {300, "Start in 6 minutes"},
        {60, "Start in less than 2 minutes"},
        {59.5, "Start in 60 seconds"},
        {0.4, "Start in one second"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(ZVSoundRecorderDocument::countdownFor(seconds), text) << seconds;
}

TEST(Recorder, ACountdownThatFindsNoRoomForTheTakeSaysSoOnce)
{
    ZVSoundRecorderDocument recorder;
    QSignalSpy failures(&recorder, &ZVSoundRecorderDocument::failed);
    {
        const FullDisk full;
        recorder.setStartDate(QDateTime::currentDateTime().addSecs(-1));
        ASSERT_TRUE(eventually([&] { return failures.count() == 1; }));
        ASSERT_TRUE(eventually([&] { return recorder.message().isEmpty(); }));
    }
    EXPECT_EQ(failures.at(0).at(0).toString(), ZVTempFileRack::failureMessage());
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(recorder.hasUnsavedSound());
}

TEST(Recorder, RemembersAChosenInputByItsIdElseItsAddress)
{
    const ScopedSetting kept(ZVSoundRecorderDocument::inputDeviceSummaryKey, {});
    ZVSoundRecorderDocument recorder;
    const auto factory = ZVSimpleSoundSourceFactory::factoryForClass<CountingSource>();
    InputDescription stream;
    stream.url = "http://radio.example/live";
    stream.sourceFactory = factory;
    InputDescription device;
    device.device.id = "pci-0000:00:1f.3";
    device.sourceFactory = factory;
    for (const auto& [input, summary] :
         {std::pair{stream, "http://radio.example/live"}, std::pair{device, "pci-0000:00:1f.3"}}) {
        SCOPED_TRACE(summary);
        ASSERT_TRUE(recorder.selectInput(input));
        EXPECT_EQ(defaults().value(ZVSoundRecorderDocument::inputDeviceSummaryKey).toString(), summary);
        defaults().setValue(ZVSoundRecorderDocument::inputDeviceSummaryKey, {});
        recorder.close();
        EXPECT_EQ(defaults().value(ZVSoundRecorderDocument::inputDeviceSummaryKey).toString(), summary);
    }
}
