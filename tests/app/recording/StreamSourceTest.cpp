#include "Allocations.h"
#include "app/recording/StreamInputs.h"
#include "app/recording/ZVSoundSourceFactory.h"
#include "app/recording/ZVStreamSource.h"
#include "framework/core/ZVError.h"
#include "framework/playback/ZVLocalStreamer.h"
#include "platform/system/Clock.h"
#include "support/Signals.h"
#include "support/Streamers.h"
#include "support/Testing.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

namespace {

/// Counts what a streamer hands out.
struct Listener final : ZVStreamer::Delegate {
    void pushData(ZVStreamer&, AudioBlock block) override
    {
        frames += block.frames();
        for (int channel = 0; channel < block.channels(); ++channel)
            for (const float sample : block.channel(channel))
                loud = loud || sample != 0;
    }
    std::atomic<Frame> frames = 0;
    std::atomic<bool> loud = false;
};

/// Pushes a stereo sine to a streamer in real time, as a player does, from its own thread.
class SinePusher {
public:
    SinePusher(ZVLocalStreamer& streamer, double frequency, double rate)
        : thread_([&streamer, frequency, rate](std::stop_token stop) {
            const Samples wave = sine(Frame(rate), frequency, rate);
            AudioBuffer buffer(2, 512);
            const auto start = microsecondsSinceBoot();
            for (Frame pushed = 0; !stop.stop_requested(); pushed += 512) {
                for (int channel : {0, 1})
                    for (Frame index = 0; index < 512; ++index)
                        buffer.block().channel(channel)[std::size_t(index)] =
                            wave[std::size_t((pushed + index) % Frame(rate))];
                streamer.pushData(buffer.block());
                const auto due = start + std::int64_t(double(pushed + 512) * 1e6 / rate);
                std::this_thread::sleep_for(std::chrono::microseconds(due - microsecondsSinceBoot()));
            }
        })
    {
        streamer.startPushing();
    }

private:
    std::jthread thread_;
};

/// Pulls a recording of at least `frames` from a streaming source, as the engine does.
Samples record(ZVRecorderSource& source, Frame frames)
{
    Samples left;
    AudioBuffer buffer(2, 1024);
    while (Frame(left.size()) < frames) {
        const Frame got = source.retrieveData(buffer.block());
        left.insert(left.end(), buffer.block().channel(0).begin(), buffer.block().channel(0).begin() + got);
    }
    return left;
}

std::shared_ptr<ZVLocalStreamer> registeredStreamer(const QString& name, double rate)
{
    auto streamer = ZVLocalStreamer::streamerWithName(name, name);
    streamer->setPlaybackRate(rate);
    streamer->registerStreamer();
    return streamer;
}

std::unique_ptr<ZVRecorderSource> sourceFor(const QString& name)
{
    for (const InputDescription& input : streamerInputs())
        if (input.device.source == name)
            return input.sourceFactory->sourceForDescription(input, {});
    return nullptr;
}

} // namespace

TEST(LocalStreamer, PushesSilenceOnlyWhileSomeoneListensAndNothingPlays)
{
    auto streamer = ZVLocalStreamer::streamerWithName("Silent", "1");
    streamer->setPlaybackRate(44100);
    Listener listener;
    streamer->addDelegate(listener);
    ASSERT_TRUE(eventually([&] { return listener.frames >= 10 * ZVLocalStreamer::silentFrames; }));
    EXPECT_EQ(listener.frames % ZVLocalStreamer::silentFrames, 0);
    EXPECT_FALSE(listener.loud);

    // Paced by the rate: 10 pushes take about 232 ms, not much less.
    const Frame before = listener.frames;
    const auto start = microsecondsSinceBoot();
    ASSERT_TRUE(eventually([&] { return listener.frames >= before + 10 * ZVLocalStreamer::silentFrames; }));
    EXPECT_GT(microsecondsSinceBoot() - start, 180'000);

    // Once the silence has stopped, its thread has ended: nothing more comes while the player pushes.
    streamer->startPushing();
    EXPECT_FALSE(streamer->isFaking());
    const Frame whilePlaying = listener.frames;
    streamer->stopPushing();
    EXPECT_TRUE(eventually([&] { return listener.frames > whilePlaying; }));

    streamer->removeDelegate(listener);
    EXPECT_FALSE(streamer->isFaking());
}

TEST(LocalStreamer, RegistryListsByNameAndTellsOfChanges)
{
    QSignalSpy changes(&ZVLocalStreamer::registry(), &ZVLocalStreamerRegistry::changeList);
    auto second = ZVLocalStreamer::streamerWithName("b", "0x2");
    auto first = ZVLocalStreamer::streamerWithName("a", "0x1");
    EXPECT_TRUE(ZVLocalStreamer::allStreamers().empty());
    second->registerStreamer();
    second->registerStreamer();
    first->registerStreamer();
    EXPECT_EQ(changes.count(), 2);
    ASSERT_EQ(streamerInputs().size(), 2u);
    EXPECT_EQ(streamerInputs()[0].device.source, "a");
    EXPECT_EQ(streamerInputs()[0].url, "0x1");
    EXPECT_EQ(ZVLocalStreamer::streamerForIdentifier("0x2"), second);

    first->setName("c");
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(streamerInputs()[1].device.source, "c");

    first->unregisterStreamer();
    first->unregisterStreamer();
    second->unregisterStreamer();
    EXPECT_EQ(changes.count(), 5);
    EXPECT_EQ(ZVLocalStreamer::streamerForIdentifier("0x2"), nullptr);
    EXPECT_EQ(documentInputList().size(), 1u);
    EXPECT_EQ(documentInputList()[0].device.id, "currentDoc");
}

// The player plays at 48 kHz and the recording is made at 44.1 kHz: the tone keeps its pitch.
TEST(StreamSource, RecordsAnotherPlaybackAtTheRecordingRate)
{
    auto streamer = registeredStreamer("Playing", 48000);
    const auto source = sourceFor("Playing");
    ASSERT_TRUE(source);
    source->setInterRate(44100);
    source->setConfiguration(3);
    // The player pushes only while the listeners stay the same, as it does on the streams' thread.
    source->startStreaming();
    EXPECT_TRUE(dynamic_cast<ZVStreamSource&>(*source).streamer());
    const Samples left = [&] {
        const SinePusher pusher(*streamer, 1000, 48000);
        return record(*source, 44100 / 2);
    }();
    source->stopStreaming();
    streamer->unregisterStreamer();

    // Past the resampler's start, a whole number of periods.
    const std::span<const float> steady = std::span(left).subspan(4410, 8820);
    EXPECT_NEAR(amplitudeAt(steady, 1000, 44100), 0.5, 0.02);
    EXPECT_LT(amplitudeAt(steady, 1000 * 48000.0 / 44100, 44100), 0.05);
    EXPECT_GT(source->leftLevel(), 0);
}

TEST(StreamSource, RecordsSilenceWhileTheDocumentIsStopped)
{
    auto streamer = registeredStreamer("Stopped", 44100);
    const auto source = sourceFor("Stopped");
    source->setInterRate(44100);
    const auto start = microsecondsSinceBoot();
    source->startStreaming();
    const Samples left = record(*source, 22050);
    // Delivered at the pace of the silence, not at once.
    EXPECT_GT(microsecondsSinceBoot() - start, 400'000);
    EXPECT_EQ(rootMeanSquare(left), 0);
    source->stopStreaming();
    streamer->unregisterStreamer();
}

TEST(StreamSource, WithoutItsDocumentFailsRatherThanWaits)
{
    const InputDescription gone{.device = {},
                                .url = "0xdead",
                                .sourceFactory =
                                    ZVSimpleSoundSourceFactory::factoryForClass<ZVLocalStreamSource>()};
    const auto source = gone.sourceFactory->sourceForDescription(gone, {});
    const auto start = microsecondsSinceBoot();
    source->startStreaming();
    EXPECT_LT(microsecondsSinceBoot() - start, 500'000);
    AudioBuffer buffer(2, 1024);
    EXPECT_THROW(source->retrieveData(buffer.block()), ZVError);
    source->stopStreaming();
}

TEST(StreamSource, ParsesStreamMetadata)
{
    const struct {
        QString text;
        QVariantMap fields;
    } cases[] = {
        {"StreamTitle='A';StreamUrl='B';", {{"streamtitle", "A"}, {"streamurl", "B"}}},
        {"StreamTitle='It's';", {{"streamtitle", "It's"}}},
        {"Broken';StreamTitle='A';trailing='x'", {{"streamtitle", "A"}}},
        {"StreamTitle='A'", {}},
        {"T='1';T='2';", {{"t", "2"}}},
    };
    for (const auto& [text, fields] : cases)
        EXPECT_EQ(ZVStreamSource::parseIcy(text), fields) << text.toStdString();
}

namespace {

/// A streamer that also tells stream titles, as a live stream does.
class TitledSource final : public ZVStreamSource {
public:
    TitledSource()
        : ZVStreamSource({.initial = 40'000, .additional = 10'000, .optimal = 1024})
    {
    }
    std::shared_ptr<ZVStreamer> createStreamerForDevice(const InputDescription&) override { return titles; }
    std::shared_ptr<TestStreamer> titles = std::make_shared<TestStreamer>();
};

/// Pushes silence to the streamer at about its pace, as a live stream does, until stopped.
std::jthread pushingSilence(TestStreamer& streamer)
{
    return std::jthread([&streamer](const std::stop_token& stop) {
        AudioBuffer silence(2, 1024);
        silence.block().clear();
        while (!stop.stop_requested()) {
            streamer.push(silence.block());
            std::this_thread::sleep_for(std::chrono::milliseconds(23));
        }
    });
}

} // namespace

TEST(StreamSource, TellsATitleWhenTheRecordingReachesIt)
{
    TitledSource source;
    source.setInterRate(44100);
    QSignalSpy titles(&source, &ZVRecorderSource::icyData);
    std::jthread pusher = pushingSilence(*source.titles);
    source.startStreaming();
    source.titles->title({{"icy", "StreamTitle='A';"}}, 4410);
    source.titles->title({{"other", "x"}}, 0);
    Frame recorded = 0;
    AudioBuffer buffer(2, 1024);
    while (recorded < 44100) {
        recorded += source.retrieveData(buffer.block());
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(eventually([&] { return titles.count() >= 1; }));
    EXPECT_EQ(titles.count(), 1);
    EXPECT_EQ(titles[0][0].toMap().value("streamtitle"), "A");
    source.stopStreaming();
    pusher = {};
}

// A title told right after a burst belongs after all of it, however far the source has got with moving
// the burst on.
TEST(StreamSource, ATitleKeepsItsPlaceBehindFramesStillOnTheirWay)
{
    TitledSource source;
    source.setInterRate(44100);
    QSignalSpy titles(&source, &ZVRecorderSource::icyData);
    source.startStreaming();
    AudioBuffer burst(2, 6000);
    burst.block().clear();
    source.titles->push(burst.block());
    source.titles->title({{"icy", "StreamTitle='A';"}}, 0);
    std::jthread pusher = pushingSilence(*source.titles);
    Frame recorded = 0;
    Frame recordedBeforeTheTitle = 0;
    AudioBuffer buffer(2, 512);
    while (recorded < 44100 && titles.isEmpty()) {
        recordedBeforeTheTitle = recorded;
        recorded += source.retrieveData(buffer.block());
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(titles.count(), 1);
    EXPECT_EQ(titles[0][0].toMap().value("location").toLongLong(), 6000);
    EXPECT_GE(recordedBeforeTheTitle, 5000);
    source.stopStreaming();
    pusher = {};
}

TEST(StreamSource, GrowingTheRingKeepsUnreadFramesInOrder)
{
    TitledSource source;
    const Samples wave = ramp(60'000, 0, 1);
    AudioBuffer block(2, 1000);
    for (Frame at = 0; at < 60'000; at += 1000) {
        for (int channel : {0, 1})
            std::copy_n(wave.begin() + at, 1000, block.block().channel(channel).begin());
        source.pushData(block.block());
        if (at == 10'000) {
            // The play head moves on, so that later frames wrap past the ring's end.
            AudioBuffer taken(2, 5000);
            ASSERT_EQ(source.retrieveRaw(taken.block(), ZVStreamSource::playHead), 5000);
        }
    }
    EXPECT_GT(source.bufferSize(), 40'000);
    AudioBuffer all(1, 55'000);
    ASSERT_EQ(source.retrieveRaw(all.block(), ZVStreamSource::playHead), 55'000);
    EXPECT_EQ(largestDifference(all.block().channel(0), std::span(wave).subspan(5000)), 0);
}

// The streamer's thread may be a sound server's callback: even a push that makes the ring grow leaves
// the growing to the source's own thread.
TEST(StreamSource, APushAllocatesNothingAndAllOfItReachesTheRing)
{
    TitledSource source;
    source.setStreamer(source.titles);
    const Samples wave = ramp(60 * 1024, 0, 1);
    AudioBuffer block(2, 1024);
    long allocations = 0;
    for (Frame at = 0; at < Frame(wave.size()); at += 1024) {
        for (int channel : {0, 1})
            std::copy_n(wave.begin() + at, 1024, block.block().channel(channel).begin());
        const AllocationCount count;
        source.titles->push(block.block());
        allocations += count.count();
    }
    EXPECT_EQ(allocations, 0);
    ASSERT_TRUE(eventually(
        [&] { return source.framesInBufferForHead(ZVStreamSource::playHead) == Frame(wave.size()); }));
    EXPECT_GT(source.bufferSize(), 40'000);
    AudioBuffer all(2, Frame(wave.size()));
    ASSERT_EQ(source.retrieveRaw(all.block(), ZVStreamSource::playHead), Frame(wave.size()));
    EXPECT_EQ(largestDifference(all.block().channel(1), wave), 0);
    source.setStreamer(nullptr);
}

// Forty seconds that come at once, or a stream whose clock runs ahead, do not stay in the ring.
TEST(StreamSource, ThePlayHeadCatchesUpWithAStreamThatRunsAhead)
{
    TitledSource source;
    source.setInterRate(44100);
    source.setRunningState(true);
    AudioBuffer block(2, 1024);
    block.block().clear();
    for (Frame pushed = 0; pushed < 40 * 44100; pushed += 1024)
        source.titles->push(block.block());
    EXPECT_TRUE(eventually([&] { return source.framesInBufferForHead(ZVStreamSource::playHead) < 16'384; }));
    source.setRunningState(false);
}
