#include "framework/core/SettingKeys.h"
#include "framework/playback/ZVMixerPlayer.h"
#include "framework/playback/ZVSoundPlayer.h"
#include "framework/playback/ZVStreamer.h"
#include "framework/playback/ZVTrackReader.h"
#include "platform/system/Clock.h"
#include "platform/system/UserDefaults.h"
#include "support/SoundServer.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <numeric>
#include <random>

namespace {

constexpr Frame fade = 441;

class Players : public testing::Test {
protected:
    void load(const Planes& planes, bool loop = false, double rate = 44100)
    {
        player.setSources({sourceOf(planes, rate)});
        player.setRange({0, std::ssize(planes[0]), loop});
    }

    /// What the sink played for a script that starts the player. A busy machine may cause an underrun, which
    /// the player owns up to; the script then gets another go.
    Planes hear(const std::function<void()>& script)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            player.jumpTo(0);
            script();
            EXPECT_TRUE(eventually([&] { return !player.isPlaying(); }));
            const Planes sound = monitor.awaitSound();
            if (player.underruns() == 0)
                return sound;
        }
        throw std::runtime_error("Every attempt had an underrun");
    }

    void awaitPlayed(Frame frames)
    {
        EXPECT_TRUE(eventually([&] { return !player.isPlaying() || player.playedSamplesNow() >= frames; }));
    }

    SinkMonitor monitor;
    ZVMixerPlayer player;
};

bool holds(const Samples& heard, std::span<const float> run)
{
    return std::search(heard.begin(), heard.end(), run.begin(), run.end()) != heard.end();
}

std::span<const float> betweenFades(const Samples& samples)
{
    return std::span(samples).subspan(fade + 1, samples.size() - 2 * fade - 2);
}

double frequencyOf(std::span<const float> samples, double rate)
{
    int crossings = 0;
    for (std::size_t index = 1; index < samples.size(); ++index)
        crossings += samples[index - 1] < 0 && samples[index] >= 0;
    return crossings * rate / double(samples.size());
}

/// Whether a sink comes to play those levels on its channels.
bool settlesAt(SinkMonitor& monitor, const Samples& levels)
{
    return eventually([&] {
        return std::ranges::equal(monitor.listen(100), levels, {},
                                  [](const Samples& plane) { return plane.back(); });
    });
}

} // namespace

TEST_F(Players, NoiseArrivesBitForBitBetweenTheFades)
{
    const Planes sound{noise(44100), noise(44100, 2)};
    load(sound);
    int stops = 0;
    player.setStopMessage([&] { ++stops; });

    const Planes heard = hear([&] {
        stops = 0;
        player.start();
    });
    EXPECT_TRUE(holds(heard[0], betweenFades(sound[0])));
    EXPECT_TRUE(holds(heard[1], betweenFades(sound[1])));
    EXPECT_NEAR(double(heard[0].size()), 44100, 3);
    EXPECT_EQ(player.position(), 44100);
    EXPECT_EQ(stops, 1);
}

TEST_F(Players, ALoopHasNoGap)
{
    const Samples sound = noise(9000);
    load({sound});
    player.setRange({1000, 4001, true});

    const Planes heard = hear([&] {
        player.start();
        awaitPlayed(20'000);
        EXPECT_TRUE(player.position() >= 1000 && player.position() < 4001);
        player.stop();
    });
    Samples repeated;
    for (int round = 0; round < 6; ++round)
        repeated.insert(repeated.end(), sound.begin() + 1000, sound.begin() + 4001);
    EXPECT_TRUE(holds(heard[1], betweenFades(repeated)));
}

TEST_F(Players, JumpsAndStopsDoNotClick)
{
    Samples sound(500'000, 0.8f);
    sound.resize(1'000'000, -0.8f);
    load({sound});

    Samples heard = hear([&] {
        player.start();
        awaitPlayed(3000);
        player.jumpTo(500'000);
        EXPECT_GE(player.position(), 500'000);
        awaitPlayed(3000);
        player.stop();
    })[0];
    EXPECT_EQ(std::ranges::min(heard), -0.8f);
    heard.push_back(0);
    std::adjacent_difference(heard.begin(), heard.end(), heard.begin());
    EXPECT_LT(largestDifference(heard, Samples(heard.size())), 0.004);
}

TEST_F(Players, ThePositionIsWhatIsAudible)
{
    constexpr float step = 1.0f / 65536;
    load({ramp(60'000, 0, step)});

    // A busy machine also delays the server's word on the time, so the best of some runs counts.
    double error = 1e9;
    for (int run = 0; run < 10 && error > 220; ++run) {
        Frame position = 0;
        Frame captureFrame = 0;
        hear([&] {
            player.start();
            awaitPlayed(20'000);
            position = player.position();
            captureFrame = monitor.stream().frameAtTime(microsecondsSinceBoot());
        });
        error = std::abs(monitor.captured()[0].at(std::size_t(captureFrame)) / step - double(position));
    }
    EXPECT_LE(error, 220);
}

TEST_F(Players, RateAndSpeedSetPitchAndLength)
{
    load({sine(48000, 1000, 48000)}, false, 48000);
    for (const float octaves : {0.0f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << octaves << " octaves");
        player.setSpeed(octaves);
        const Samples heard = hear([&] { player.start(); })[0];
        EXPECT_NEAR(frequencyOf(heard, 44100), 1000 * std::exp2(octaves), 5);
        EXPECT_NEAR(double(heard.size()), 44100 / std::exp2(octaves), 5);
        EXPECT_EQ(player.position(), 48000);
    }

    player.setDoLoop(true);
    player.start();
    player.setSpeed(-1);
    EXPECT_TRUE(eventually([&] { return std::abs(frequencyOf(monitor.listen(8820)[0], 44100) - 500) < 6; }));
}

TEST_F(Players, VolumeDeviceAndChannelMapApplyWhilePlaying)
{
    struct Listener : ZVStreamer::Delegate {
        void pushData(ZVStreamer&, AudioBlock block) override { latest = block.channel(1).back(); }
        std::atomic<float> latest = 0;
    } listener;
    const auto streamer = std::make_shared<ZVStreamer>();
    streamer->addDelegate(listener);
    player.setStreamer(streamer);

    load({Samples(1000, 0.5f), Samples(1000, -0.25f)}, true);
    player.start();
    EXPECT_TRUE(settlesAt(monitor, {0.5f, -0.25f}));
    player.setVolume(0.5f);
    EXPECT_TRUE(settlesAt(monitor, {0.25f, -0.125f}));
    EXPECT_TRUE(eventually([&] {
        return player.leftLevel() == 0.25f && player.rightLevel() == 0.125f && listener.latest == -0.125f;
    }));

    PluggedSink sink("quad", 44100, 4);
    SinkMonitor quad("quad");
    defaults().setValue(setting::outputDevice, QVariantMap{{"UID", "quad"}});
    EXPECT_TRUE(settlesAt(quad, {0.25f, -0.125f, 0, 0}));
    const QVariantList map{QVariantMap{{"id", "fl"}, {"channel", 3}},
                           QVariantMap{{"id", "fr"}, {"channel", 2}}};
    defaults().setValue(setting::outputMap + QString("quad"), map);
    EXPECT_TRUE(settlesAt(quad, {0, 0, -0.125f, 0.25f}));

    QString reason;
    QObject::connect(&player, &DevicePlayer::failed, [&](const QString& text) { reason = text; });
    sink.unplug();
    EXPECT_TRUE(eventually([&] { return !player.isPlaying(); }));
    EXPECT_EQ(reason, "The output device is no longer available.");
    EXPECT_TRUE(eventually([] { return !DKDevice::deviceWithUID("quad"); }));

    player.start();
    EXPECT_TRUE(settlesAt(monitor, {0.25f, -0.125f}));
    player.stop();
}

TEST_F(Players, ThirtyTwoTracksPlayUnbrokenAndMutingIsHeardPromptly)
{
    const Samples sound = noise(3 * 44100, 1, 0.02f);
    Tracks tracks;
    std::vector<SourcePtr> readers;
    for (int index = 0; index < 32; ++index) {
        tracks.push_back(trackOf({sound, sound}, 44100, 2));
        tracks.back()->setEnvelope(ZVVolumeList(EnvelopeType::Volume, {{0, 0.5f}, {100'000, 1.5f}}));
        tracks.back()->setEnvelope(ZVVolumeList(EnvelopeType::Panning, {{0, -0.4f}, {100'000, 0.4f}}));
        readers.push_back(ZVTrackReader::readTrack(tracks.back(), 0, std::ssize(sound)));
    }
    player.setSources(readers);
    player.setLastPos(std::ssize(sound));

    const auto mute = [&](bool muted) {
        for (const auto& track : tracks)
            track->metadata().setValue(trackKey::mute, muted);
    };
    Frame mutedAt = 0;
    const Planes heard = hear([&] {
        mute(false);
        player.start();
        awaitPlayed(66'000);
        mute(true);
        mutedAt = player.position();
    });
    EXPECT_GT(std::ssize(heard[0]), 66'000);
    // Promptly, with room for a machine that is busy with other tests.
    EXPECT_LT(std::ssize(heard[0]) - mutedAt, 44100 * 0.5);
}

TEST_F(Players, HundredsOfRapidCommandsLeaveItSound)
{
    load({Samples(400'000, 0.5f)}, true, 48000);
    std::mt19937 random(1);
    for (int step = 0; step < 900; ++step) {
        switch (random() % 7) {
        case 0: player.stop(); break;
        case 1: player.setSpeed(float(random() % 3) - 1); break;
        case 2: player.jumpTo(Frame(random() % 400'000)); break;
        case 3: QTest::qWait(int(random() % 8)); break;
        case 4: player.setLastPos(Frame(1 + random() % 400'000)); break;
        default: player.start(); break;
        }
    }

    const Samples sound = noise(20'000);
    player.setSpeed(0);
    load({sound});
    EXPECT_TRUE(holds(hear([&] { player.start(); })[0], betweenFades(sound)));
}

TEST_F(Players, APreviewStartsOverEachTimeAndReportsAFailingSource)
{
    const auto source = sourceOf({Samples(5000, 0.5f)});
    ZVSoundPlayer preview(source);
    std::vector<bool> states;
    QObject::connect(&preview, &DevicePlayer::playingChanged,
                     [&](bool playing) { states.push_back(playing); });
    for (int round = 0; round < 2; ++round) {
        preview.start();
        EXPECT_EQ(std::ranges::count(monitor.awaitSound()[1], 0.5f) / 100, (5000 - 2 * fade) / 100);
        EXPECT_TRUE(eventually([&] { return !preview.isPlaying(); }));
        EXPECT_FALSE(source->running);
    }
    EXPECT_EQ(states, (std::vector{true, false, true, false}));

    bool failed = false;
    QObject::connect(&preview, &DevicePlayer::failed, [&] { failed = true; });
    preview.setSource(failingSource(10'000));
    preview.start();
    EXPECT_TRUE(eventually([&] { return failed; }));
    EXPECT_FALSE(preview.isPlaying());
}
