#include "app/recording/DeviceInputs.h"
#include "app/recording/ZVRecorderSource.h"
#include "app/recording/ZVSoundRecorder.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/model/ZVSound.h"
#include "support/SoundServer.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

InputDescription monitorOf(const QString& sink)
{
    const QString type = awaitDevice(sink + ".monitor").deviceType();
    const auto inputs = inputDeviceList();
    const auto found =
        std::ranges::find_if(inputs, [&](const InputDescription& each) { return each.device.id == type; });
    if (found == inputs.end())
        throw std::runtime_error("Not listed: " + sink.toStdString());
    return *found;
}

/// An engine that records stereo floats at 44,100 Hz from a sink's monitor.
struct Engine {
    explicit Engine(const QString& sink)
    {
        // Whatever came before, the input takes the sound as it is.
        const DKDevice monitor = awaitDevice(sink + ".monitor");
        for (int channel = 1; channel <= monitor.channelsForDirection(DKDirection::Input); ++channel)
            monitor.setVolume(1, channel);
        EXPECT_TRUE(eventually([&] {
            return std::ranges::all_of(awaitDevice(sink + ".monitor").volumes,
                                       [](float volume) { return volume == 1; });
        }));
        recorder.setQuality({44100, 4, 1});
        recorder.setConfiguration(3);
        recorder.startRunning();
        recorder.setInputDevice(monitorOf(sink));
    }

    /// Lets half a second more reach the take, since the stream still holds the end.
    void drain()
    {
        const Frame now = recorder.unadjustedLength();
        EXPECT_TRUE(eventually([&] { return recorder.unadjustedLength() > now + 22050; }));
    }

    ZVSoundRecorder recorder;
};

bool sameBits(float one, float other)
{
    return std::bit_cast<std::uint32_t>(one) == std::bit_cast<std::uint32_t>(other);
}

/// Where the take holds the played planes from `first` on, bit for bit, for `frames` frames; or -1.
Frame runIn(const Planes& take, const Planes& played, Frame first, Frame frames)
{
    const Samples head(played[0].begin() + first, played[0].begin() + first + 64);
    const auto found = std::search(take[0].begin(), take[0].end(), head.begin(), head.end());
    if (found == take[0].end())
        return -1;
    const auto start = std::size_t(found - take[0].begin());
    for (std::size_t channel = 0; channel < played.size(); ++channel) {
        if (std::ssize(take[channel]) < Frame(start) + frames)
            return -1;
        const auto taken = std::span(take[channel]).subspan(start, std::size_t(frames));
        const auto source = std::span(played[channel]).subspan(std::size_t(first), std::size_t(frames));
        if (!std::ranges::equal(taken, source, sameBits))
            return -1;
    }
    return Frame(start);
}

} // namespace

TEST(RecordingFromADevice, TakesFloatNoiseBitForBitWithAndWithoutPlayThrough)
{
    const PluggedSink thru("thru", 48000, 2);
    const ScopedSetting output(setting::outputDevice, QVariantMap{{"UID", awaitDevice("thru").deviceType()}});
    const Frame frames = 10 * 44100;
    const Planes noise{floatNoise(frames, 3), floatNoise(frames, 4)};
    for (const bool playThrough : {true, false}) {
        SCOPED_TRACE(playThrough ? "playing through" : "not playing through");
        Engine engine("out");
        engine.recorder.recorder()->setPlayThrough(playThrough);
        SinkMonitor heard("thru");
        // What the input really carried: a player that runs dry under load leaves gaps there too.
        SinkMonitor input("out");
        engine.recorder.startRecording();
        {
            const Playing playing("out", noise);
            EXPECT_TRUE(eventually([&] { return playing.done(); }));
            engine.drain();
        }
        engine.recorder.stopRecording();
        const Planes carried = input.captured();
        const Frame start = runIn(carried, noise, 0, 64);
        ASSERT_GE(start, 0);
        const auto last =
            std::find_if(carried[0].rbegin(), carried[0].rend(), [](float sample) { return sample != 0; });
        const Frame length = Frame(carried[0].rend() - last) - start;
        const Planes played{Samples(carried[0].begin() + start, carried[0].begin() + start + length),
                            Samples(carried[1].begin() + start, carried[1].begin() + start + length)};
        EXPECT_GE(runIn(planesOf(*engine.recorder.sound()), played, 0, length), 0);
        EXPECT_GE(length, frames);
        expectPlayedThrough(heard, playThrough, frames);
    }
}

TEST(RecordingFromADevice, APreRollGoesInFrontOfTheTakeWithoutAGap)
{
    const Frame frames = 8 * 44100;
    const Planes noise{floatNoise(frames, 5), floatNoise(frames, 6)};
    Engine engine("out");
    engine.recorder.setDumpLength(2);
    const Playing playing("out", noise);
    ASSERT_TRUE(eventually([&] { return playing.position() > 4 * 44100; }));
    engine.recorder.startRecording();
    EXPECT_TRUE(eventually([&] { return playing.done(); }));
    engine.drain();
    engine.recorder.stopRecording();

    // The take starts 88,064 frames before recording began, and runs on unbroken to the end of the noise.
    const Planes take = planesOf(*engine.recorder.sound());
    const auto head = std::span(take[0]).first(64);
    const auto found = std::search(noise[0].begin(), noise[0].end(), head.begin(), head.end());
    ASSERT_NE(found, noise[0].end());
    const Frame first = Frame(found - noise[0].begin());
    EXPECT_GT(first, 44100);
    EXPECT_EQ(runIn(take, noise, first, frames - first), 0);
}

TEST(RecordingFromADevice, AVanishedDeviceEndsTheTakeKeepingWhatCame)
{
    PluggedSink gone("gone");
    Engine engine("gone");
    QSignalSpy failures(&engine.recorder, &ZVSoundRecorder::failed);
    engine.recorder.startRecording();
    ASSERT_TRUE(eventually([&] { return engine.recorder.unadjustedLength() > 44100 / 2; }));
    gone.unplug();
    ASSERT_TRUE(eventually([&] { return failures.count() == 1; }));
    EXPECT_EQ(failures.at(0).at(0).toString(), localized("The input device is no longer available."));
    EXPECT_FALSE(engine.recorder.isRecording());
    ASSERT_TRUE(engine.recorder.sound());
    EXPECT_EQ(engine.recorder.sound()->length(), engine.recorder.unadjustedLength());
    EXPECT_GT(engine.recorder.sound()->length(), 44100 / 2);
}

// The server does not come back: each test has a desktop of its own under CTest.
TEST(RecordingFromADevice, AServerThatStopsEndsTheTakeKeepingWhatCame)
{
    Engine engine("out");
    QSignalSpy failures(&engine.recorder, &ZVSoundRecorder::failed);
    engine.recorder.startRecording();
    ASSERT_TRUE(eventually([&] { return engine.recorder.unadjustedLength() > 44100 / 2; }));
    pactl({"exit"});
    ASSERT_TRUE(eventually([&] { return failures.count() == 1; }));
    EXPECT_EQ(failures.at(0).at(0).toString(), localized("The sound server has stopped."));
    ASSERT_TRUE(engine.recorder.sound());
    EXPECT_GT(engine.recorder.sound()->length(), 44100 / 2);
}
