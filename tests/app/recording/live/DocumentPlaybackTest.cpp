#include "app/document/ZVDocumentController.h"
#include "app/document/ZVSoundDocument.h"
#include "app/recording/StreamInputs.h"
#include "app/recording/ZVRealTimeCapture.h"
#include "app/recording/ZVSoundRecorder.h"
#include "app/recording/ZVSoundRecorderDocument.h"
#include "app/recording/ZVSoundSourceFactory.h"
#include "app/recording/ZVStreamSource.h"
#include "framework/core/SettingKeys.h"
#include "framework/model/ZVSound.h"
#include "framework/playback/ZVLocalStreamer.h"
#include "framework/ui/CommandTable.h"
#include "support/Signals.h"
#include "support/SoundServer.h"
#include "support/Sounds.h"
#include "support/Streamers.h"
#include "support/Testing.h"

#include <QMainWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

namespace {

/// A document of 20 s of a 1000 Hz tone at 0.5, played on an output of 48 kHz while recordings are at 44.1
/// kHz.
class DocumentPlayback : public testing::Test {
protected:
    DocumentPlayback()
        : output_("fast", 48000)
        , outputSetting_(setting::outputDevice, QVariantMap{{"UID", awaitDevice("fast").deviceType()}})
        , quality_(ZVSoundRecorderDocument::qualityKey, ZVSoundQuality{44100, 4, 2}.dictionary())
        , stereo_(ZVSoundRecorderDocument::configurationKey, 3)
    {
        ZVSoundDocument::setWindowMaker([](ZVSoundDocument&) { return std::make_unique<QMainWindow>(); });
        const Samples tone = sine(20 * 44100, 1000);
        document_ = &ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{trackOf({tone, tone})}));
    }
    ~DocumentPlayback() override
    {
        document_->close();
        EXPECT_TRUE(eventually([] { return ZVDocumentController::sharedInstance().documents().empty(); }));
    }

    InputDescription documentInput() const
    {
        for (const InputDescription& input : streamerInputs())
            if (input.url == document_->streamer()->identifier())
                return input;
        ADD_FAILURE() << "The document is not listed";
        return {};
    }

    ZVSoundDocument* document_ = nullptr;

private:
    PluggedSink output_;
    ScopedSetting outputSetting_;
    ScopedSetting quality_;
    ScopedSetting stereo_;
};

} // namespace

TEST_F(DocumentPlayback, IsRecordedAtItsPitchAndAsSilenceWhileStopped)
{
    ZVSoundRecorderDocument recorder;
    ASSERT_TRUE(recorder.selectInput(documentInput()));
    recorder.startRecording();
    ASSERT_TRUE(eventually([&] { return recorder.currentLength() > 44100 / 2; }));
    const Frame stopped = recorder.currentLength();
    document_->playSound();
    ASSERT_TRUE(eventually([&] { return recorder.currentLength() > stopped + 2 * 44100; }));
    EXPECT_EQ(document_->streamer()->playbackRate(), 48000);
    recorder.stopRecording();
    ASSERT_TRUE(eventually([&] { return recorder.hasSound(); }));

    const Samples left = planesOf(*recorder.recorder().sound())[0];
    EXPECT_EQ(rootMeanSquare(std::span(left).first(std::size_t(stopped) / 2)), 0);
    const auto playing = std::span(left).subspan(std::size_t(stopped + 44100), 8820);
    EXPECT_NEAR(amplitudeAt(playing, 1000, 44100), 0.5, 0.03);
    EXPECT_LT(amplitudeAt(playing, 1000 * 48000.0 / 44100, 44100), 0.05);
}

TEST_F(DocumentPlayback, FeedsALiveDisplayThroughTheCurrentDocument)
{
    ZVRealTimeCapture capture(44100, 2);
    const auto list = ZVRealTimeCapture::inputList();
    const auto current =
        std::ranges::find_if(list, [](const auto& entry) { return entry.device.id == "currentDoc"; });
    ASSERT_NE(current, list.end());
    EXPECT_EQ(list.back().url, document_->streamer()->identifier());
    EXPECT_EQ((list.end() - 2)->device.source, ZVRealTimeCapture::separator);

    QSignalSpy changes(&capture, &ZVRealTimeCapture::changeInput);
    capture.start();
    capture.setInput(*current);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(capture.isRunning());
    document_->playSound();

    std::vector<float> left(20'000), right(20'000);
    const std::array planes{left.data(), right.data()};
    ASSERT_TRUE(eventually([&] {
        capture.getSound(planes, 4410);
        return amplitudeAt(std::span(left).first(4410), 1000, 44100) > 0.45;
    }));
    EXPECT_LT(amplitudeAt(std::span(left).first(4410), 1000 * 48000.0 / 44100, 44100), 0.05);
    // No more than the ring less three pulls.
    EXPECT_EQ(capture.getSound(planes, 20'000), 20'000 - 3 * ZVRealTimeCapture::initialDelay);

    // Pausing waits for the pull to end; the capture goes on after it.
    capture.setChannels(1);
    EXPECT_TRUE(capture.isRunning());
    capture.stop();
    EXPECT_FALSE(capture.isRunning());
}

TEST_F(DocumentPlayback, WhilePlayingTheRangeFollowsTheSelectionWhenADragEndsAndAfterEachEdit)
{
    constexpr Frame second = 44100;
    const TrackPtr track = document_->currentTrack();
    QSignalSpy ranges(document_, &ZVSoundDocument::playRangeChanged);
    const auto lastRange = [&] {
        return std::pair{ranges.last().at(0).value<Frame>(), ranges.last().at(1).value<Frame>()};
    };
    const auto playsWithin = [&](Frame from, Frame to) {
        return eventually([&] {
            const Frame position = document_->playPosition();
            return document_->isPlaying() && from <= position && position < to;
        });
    };
    track->sound().setSelection({1 * second, 3 * second});
    document_->playSound();
    ASSERT_TRUE(playsWithin(1 * second, 3 * second));

    // A selection is taken in once its drag ends; a start after the play head is jumped to.
    track->sound().setSelection({10 * second, 11 * second});
    EXPECT_EQ(lastRange(), std::pair(1 * second, 3 * second));
    document_->adjustPlayerEnd();
    EXPECT_EQ(lastRange(), std::pair(10 * second, 11 * second));
    EXPECT_TRUE(playsWithin(10 * second, 11 * second));

    // Deleting what plays leaves the caret there, and playing goes on past the old end to the new one.
    ASSERT_TRUE(performCommand(command::clear, document_->mainWindow()));
    ASSERT_TRUE(eventually([&] { return track->sound().length() == 19 * second; }));
    EXPECT_EQ(lastRange(), std::pair(10 * second, 19 * second));
    EXPECT_TRUE(playsWithin(11 * second + second / 2, 19 * second));
    // A loop whose new range lies behind the play head starts over at its beginning.
    document_->setLoopPlayback(true);
    track->sound().setSelection({2 * second, 4 * second});
    document_->adjustPlayerEnd();
    EXPECT_EQ(lastRange(), std::pair(2 * second, 4 * second));
    EXPECT_TRUE(playsWithin(2 * second, 4 * second));
    document_->stopSound();
}

TEST_F(DocumentPlayback, APasteWhilePlayingEverythingLengthensWhatPlays)
{
    constexpr Frame second = 44100;
    const TrackPtr track = document_->currentTrack();
    track->sound().setSelection({0, 2 * second});
    ASSERT_TRUE(performCommand(command::copy, document_->mainWindow()));
    ASSERT_TRUE(eventually([] { return validateCommand(command::paste).enabled; }));
    track->sound().setSelection(ZVSoundSelection::caret(0));
    QSignalSpy ranges(document_, &ZVSoundDocument::playRangeChanged);
    document_->playSound();
    ASSERT_TRUE(eventually([&] { return document_->isPlaying(); }));
    ASSERT_TRUE(performCommand(command::paste, document_->mainWindow()));
    ASSERT_TRUE(eventually([&] { return track->sound().length() == 22 * second; }));
    EXPECT_EQ(ranges.last().at(1).value<Frame>(), 22 * second);
    EXPECT_TRUE(document_->isPlaying());
    document_->stopSound();
}

namespace {

/// Pushes silence in real time, and tells a title when asked.
class TitleStreamer final : public TestStreamer {
public:
    TitleStreamer()
        : pusher_([this](std::stop_token stop) {
            AudioBuffer silence(2, 441);
            silence.block().clear();
            while (!stop.stop_requested()) {
                if (titled_.exchange(false))
                    title({{"icy", "StreamTitle='A';"}}, 0);
                push(silence.block());
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        })
    {
    }
    void askForTitle() { titled_ = true; }

private:
    std::atomic<bool> titled_ = false;
    std::jthread pusher_;
};

class TitledSource final : public ZVStreamSource {
public:
    static inline std::shared_ptr<TitleStreamer> titles;
    std::shared_ptr<ZVStreamer> createStreamerForDevice(const InputDescription&) override { return titles; }
};

} // namespace

TEST(StreamTitles, BecomeMarkersOfTheTake)
{
    TitledSource::titles = std::make_shared<TitleStreamer>();
    ZVSoundRecorderDocument recorder;
    ASSERT_TRUE(
        recorder.selectInput({.device = {},
                              .url = "titled",
                              .sourceFactory = ZVSimpleSoundSourceFactory::factoryForClass<TitledSource>()}));
    recorder.startRecording();
    ASSERT_TRUE(eventually([&] { return recorder.currentLength() > 44100 / 2; }));
    TitledSource::titles->askForTitle();
    ASSERT_TRUE(eventually([&] { return !recorder.markers().empty(); }));
    recorder.stopRecording();
    ASSERT_EQ(recorder.markers().size(), 1u);
    EXPECT_EQ(recorder.markers()[0].name, "A");
    EXPECT_GT(recorder.markers()[0].position, 44100 / 2);
    TitledSource::titles.reset();
}
