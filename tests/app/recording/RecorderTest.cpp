#include "CountingSource.h"
#include "app/recording/ZVSoundRecorder.h"
#include "framework/model/ZVSound.h"
#include "platform/system/Threads.h"
#include "support/FullDisk.h"
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

/// Sample `index` of channel `channel` of the test signal: exact in floats and distinct everywhere.
float signal(Frame index, int channel)
{
    return float(index % (1 << 20)) / float(1 << 21) + float(channel) / 16;
}

class Recording : public testing::Test {
protected:
    void SetUp() override
    {
        auto source = std::make_unique<CountingSource>();
        source_ = source.get();
        engine_.setQuality({44100, 4, 1});
        engine_.setRecorder(std::move(source));
        engine_.startRunning();
        // The first block after a start is never recorded.
        push(100);
    }

    /// Pushes the next frames of the signal and waits until the engine has them.
    void push(Frame frames)
    {
        const int channels = source_->format().channelsPerFrame;
        AudioBuffer buffer(channels, 4096);
        for (Frame done = 0; done < frames;) {
            const Frame count = std::min<Frame>(4096, frames - done);
            auto block = buffer.block().first(count);
            for (int channel = 0; channel < channels; ++channel)
                for (Frame frame = 0; frame < count; ++frame)
                    block.channel(channel)[std::size_t(frame)] = signal(pushed_ + frame, channel);
            source_->pushData(block);
            pushed_ += count;
            done += count;
            waitUntil([&] { return source_->pulled == pushed_; });
        }
    }

    /// Whether the sound holds the signal from `first` on.
    static void expectSignal(const ZVSound& sound, Frame first, int firstChannel = 0)
    {
        const auto data = sound.data();
        AudioBuffer buffer(data.quality().channels, data.length());
        data.read(buffer.block(), 0);
        for (int channel = 0; channel < data.quality().channels; ++channel)
            for (Frame frame = 0; frame < data.length(); ++frame)
                if (buffer.block().channel(channel)[std::size_t(frame)]
                    != signal(first + frame, firstChannel + channel))
                    return ADD_FAILURE() << "frame " << frame << ", channel " << channel;
    }

    ZVSoundRecorder engine_;
    CountingSource* source_ = nullptr;
    Frame pushed_ = 0;
};

} // namespace

TEST_F(Recording, EachTakeHoldsExactlyWhatCameInItsOwnFiles)
{
    engine_.startRecording();
    const Frame start = pushed_;
    push(30'000);
    engine_.stopRecording();
    const auto first = engine_.sound();
    push(5'000);

    engine_.startRecording();
    const Frame secondStart = pushed_;
    push(12'345);
    engine_.stopRecording();

    ASSERT_TRUE(first);
    EXPECT_EQ(first->length(), 30'000);
    expectSignal(*first, start);
    const auto tracks = engine_.tracks();
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0]->sound().length(), 12'345);
    EXPECT_EQ(tracks[0]->metadataObjects().value("type"), 0);
    expectSignal(*engine_.sound(), secondStart);
}

TEST_F(Recording, ThePreRollGoesInFrontOfTheTakeWithoutAGap)
{
    push(100'000);
    engine_.setDumpLength(2);
    engine_.startRecording();
    const Frame start = pushed_;
    push(10'000);
    engine_.stopRecording();

    ASSERT_EQ(engine_.sound()->length(), 88'064 + 10'000);
    expectSignal(*engine_.sound(), start - 88'064);
}

TEST_F(Recording, APreRollLongerThanWhatCameGivesWhatCame)
{
    engine_.setDumpLength(60);
    push(7'000);
    engine_.startRecording();
    push(1'000);
    engine_.stopRecording();
    EXPECT_EQ(engine_.sound()->length(), 8'000);
}

TEST_F(Recording, APreRollThatCannotBeWrittenKeepsNothingAfterIt)
{
    push(100'000);
    engine_.setDumpLength(2);
    QSignalSpy failures(&engine_, &ZVSoundRecorder::failed);
    engine_.startRecording();
    {
        // Room for the next block but not for the two seconds before it.
        const FullDisk full(64 << 10);
        push(4'096);
        waitUntil([&] { return failures.count() == 1; });
    }
    waitUntil([&] { return !engine_.isRecording(); });
    EXPECT_EQ(failures.count(), 1);
    ASSERT_TRUE(engine_.sound());
    EXPECT_EQ(engine_.sound()->length(), 0);
}

TEST_F(Recording, WhilePausedNothingIsAdded)
{
    engine_.startRecordingPaused();
    push(4'000);
    EXPECT_EQ(engine_.unadjustedLength(), 0);
    EXPECT_EQ(engine_.sampleLocationNow(), 0);
    engine_.togglePause();
    const Frame start = pushed_;
    push(6'000);
    engine_.togglePause();
    push(3'000);
    EXPECT_EQ(engine_.currentLength(), 6'000);
    EXPECT_EQ(engine_.sampleLocationNow(), 6'000);
    engine_.stopRecording();
    expectSignal(*engine_.sound(), start);
}

TEST_F(Recording, ASurroundTakeIsSplitIntoTracksOfEqualLength)
{
    engine_.setQuality({48000, 2, 1});
    engine_.setConfiguration(8);
    EXPECT_EQ(source_->format().channelsPerFrame, 6);
    EXPECT_EQ(source_->interRate(), 48000);
    push(100);
    engine_.startRecording();
    const Frame start = pushed_;
    push(20'000);
    engine_.stopRecording();

    const auto tracks = engine_.tracks();
    ASSERT_EQ(tracks.size(), 4u);
    const int channels[] = {2, 2, 1, 1};
    const int types[] = {0, 1, 6, 7};
    for (std::size_t index = 0; index < 4; ++index) {
        SCOPED_TRACE(testing::Message() << "track " << index);
        EXPECT_EQ(tracks[index]->sound().quality(), (ZVSoundQuality{48000, 2, channels[index]}));
        EXPECT_EQ(tracks[index]->sound().length(), 20'000);
        EXPECT_EQ(tracks[index]->metadataObjects().value("type"), types[index]);
    }
    // The last track holds the sixth channel.
    AudioBuffer last(1, 1);
    tracks[3]->sound().data().read(last.block(), 0);
    EXPECT_NEAR(last.block().channel(0)[0], signal(start, 5), 1.0 / 32768);
}

TEST_F(Recording, RecordingBeforeRunningIsRefused)
{
    ZVSoundRecorder idle;
    idle.startRecording();
    EXPECT_FALSE(idle.isRecording());
}

TEST_F(Recording, AFailingInputEndsTheTakeKeepingWhatCame)
{
    QSignalSpy failures(&engine_, &ZVSoundRecorder::failed);
    engine_.startRecording();
    push(9'000);
    source_->fail("The input went away.");
    waitUntil([&] { return failures.count() == 1; });
    EXPECT_EQ(failures.at(0).at(0).toString(), "The input went away.");
    EXPECT_FALSE(engine_.isRecording());
    ASSERT_TRUE(engine_.sound());
    EXPECT_EQ(engine_.sound()->length(), 9'000);
}

TEST_F(Recording, AFullDiskEndsTheTakeKeepingWhatWasWritten)
{
    QSignalSpy failures(&engine_, &ZVSoundRecorder::failed);
    engine_.startRecording();
    const Frame start = pushed_;
    push(2'000);
    {
        const FullDisk full(6 << 20);
        push(800'000);
        waitUntil([&] { return failures.count() == 1; });
    }
    EXPECT_EQ(failures.at(0).at(0).toString(), ZVTempFileRack::failureMessage());
    const Frame kept = engine_.sound()->length();
    EXPECT_GT(kept, 2'000);
    EXPECT_LE(kept * 8, 6 << 20);
    expectSignal(*engine_.sound(), start);
}
