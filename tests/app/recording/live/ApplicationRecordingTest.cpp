#include "app/recording/OtherInputs.h"
#include "app/recording/ZVApplicationSourceFactory.h"
#include "app/recording/ZVRecorderSource.h"
#include "app/recording/ZVSoundRecorder.h"
#include "app/support/ZVDriverCommunicator.h"
#include "framework/core/SettingKeys.h"
#include "framework/model/ZVSound.h"
#include "support/Signals.h"
#include "support/SoundServer.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

QString defaultSink()
{
    return pactl({"get-default-sink"});
}

/// Records a take longer than the seconds; whether its last half second, left channel, holds the first
/// player alone.
void expectOnlyTheFirstPlayer(ZVSoundRecorder& recorder, int seconds)
{
    recorder.startRecording();
    EXPECT_TRUE(eventually([&] { return recorder.unadjustedLength() > seconds * 44100; }));
    recorder.stopRecording();
    const Planes take = planesOf(*recorder.sound());
    const Samples tail(take[0].end() - std::min<std::ptrdiff_t>(22050, std::ssize(take[0])), take[0].end());
    EXPECT_NEAR(amplitudeAt(tail, 440), 0.25, 0.005);
    EXPECT_NEAR(amplitudeAt(tail, 1000), 0, 0.005);
}

bool hearsBoth(SinkMonitor& heard)
{
    const auto both = heard.listen(4410);
    return amplitudeAt(both[0], 440) > 0.1 && amplitudeAt(both[0], 1000) > 0.2;
}

/// Installs the service and waits for the editor's connection to it.
void installAndConnect(ZVDriverCommunicator& communicator)
{
    ASSERT_EQ(ZVDriverCommunicator::installService(), std::nullopt);
    communicator.reconnectToDriver();
    ASSERT_TRUE(eventually([&] { return communicator.connected(); }));
}

/// Ends the virtual device and removes the service, which leaves no sink of ours behind.
void removeServiceAndItsSinks(ZVDriverCommunicator& communicator)
{
    communicator.stopVirtualDevice();
    communicator.sync();
    EXPECT_TRUE(eventually([] { return !pactl({"list", "short", "sinks"}).contains("KorvaneVD_"); }));
    EXPECT_EQ(ZVDriverCommunicator::removeService(), std::nullopt);
}

} // namespace

TEST(RecordingAnApplication, TakesOnlyTheChosenOneAheadOfTheVolumesWhileEverythingStaysAudible)
{
    auto& communicator = ZVDriverCommunicator::sharedInstance();
    ASSERT_NO_FATAL_FAILURE(installAndConnect(communicator));
    const DKDevice out = awaitDevice("out");
    out.setVolume(1, 0);

    const TwoPlayers players;
    const auto applications = communicator.runningApplications();
    ASSERT_EQ(applications.size(), 2u);
    EXPECT_TRUE(std::ranges::any_of(applications, [&](const auto& each) {
        return each.processID == players.firstProcessID() && each.binary == "pacat";
    }));

    // The other programs first, then the playback of documents.
    const auto inputs = otherInputList();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[1].device.id, "currentDoc");
    const InputDescription& input = inputs[0];
    EXPECT_EQ(input.device.id, ZVApplicationSourceFactory::inputID);
    ASSERT_TRUE(input.sourceFactory->canUseInstance(input));
    {
        ZVSoundRecorder recorder;
        recorder.setQuality({44100, 4, 1});
        recorder.setConfiguration(3);
        recorder.startRunning();
        recorder.setInputDevice(input);
        ASSERT_NE(recorder.recorder(), nullptr);
        EXPECT_FALSE(recorder.recorder()->canPlayThrough());
        static_cast<ZVApplicationSourceFactory&>(*input.sourceFactory)
            .chooseApplication(players.firstProcessID());

        // The other applications now play into the virtual device, and on to the real output from there.
        ASSERT_TRUE(eventually([] { return defaultSink() == ZVDriverCommunicator::virtualDeviceUID; }));
        const auto loopback = awaitDevice(ZVDriverCommunicator::virtualDeviceUID);
        SinkMonitor heard("out");
        EXPECT_TRUE(eventually([&] { return hearsBoth(heard); }));

        // The volume keys now move the virtual device; the real output follows, the take does not.
        loopback.setVolume(0.5f, 0);
        EXPECT_TRUE(
            eventually([] { return std::abs(awaitDevice("out").volumeForChannel(0) - 0.5f) < 0.01f; }));
        expectOnlyTheFirstPlayer(recorder, 2);

        const auto quieter = heard.listen(4410);
        EXPECT_GT(amplitudeAt(quieter[0], 440), 0.02);
        EXPECT_LT(amplitudeAt(quieter[0], 440), 0.2);
        EXPECT_GT(amplitudeAt(quieter[0], 1000), 0.04);
    }
    // With nothing recording applications, the real output is the default again.
    EXPECT_TRUE(eventually([] { return defaultSink() == "out"; }));
    EXPECT_FALSE(communicator.playingThrough());

    out.setVolume(1, 0);
    removeServiceAndItsSinks(communicator);
}

TEST(RecordingAnApplication, TheRealOutputFollowsTheSettingsTheDefaultThatAPersonPicksAndADeviceThatGoes)
{
    auto& communicator = ZVDriverCommunicator::sharedInstance();
    ASSERT_NO_FATAL_FAILURE(installAndConnect(communicator));
    const TwoPlayers players;
    const int client = 0;
    communicator.createVirtualDeviceForClient(&client);
    ASSERT_TRUE(eventually([] { return defaultSink() == ZVDriverCommunicator::virtualDeviceUID; }));
    EXPECT_EQ(communicator.systemID(), awaitDevice("out").deviceID);

    {
        // Where the settings send our own sound, the others' sound goes on to.
        PluggedSink thru("thru");
        SinkMonitor heard("thru");
        const ScopedSetting output(setting::outputDevice,
                                   QVariantMap{{"UID", awaitDevice("thru").deviceType()}});
        EXPECT_TRUE(eventually(
            [&] { return communicator.systemID() == awaitDevice("thru").deviceID && hearsBoth(heard); }));
    }
    {
        PluggedSink speakers("speakers");
        SinkMonitor heard("speakers");
        pactl({"set-default-sink", "speakers"});
        EXPECT_TRUE(eventually([&] {
            return communicator.systemID() == awaitDevice("speakers").deviceID
                   && defaultSink() == ZVDriverCommunicator::virtualDeviceUID && hearsBoth(heard);
        }));
        // A second client changes nothing; taking it out again keeps the first one's routing.
        const int other = 0;
        communicator.createVirtualDeviceForClient(&other);
        communicator.destroyVirtualDeviceForClient(&other);
        communicator.sync();
        EXPECT_TRUE(communicator.playingThrough());
    }
    // The output that went away gives way to one that is there.
    SinkMonitor heard("out");
    EXPECT_TRUE(eventually(
        [&] { return communicator.systemID() == awaitDevice("out").deviceID && hearsBoth(heard); }));
    EXPECT_EQ(defaultSink(), ZVDriverCommunicator::virtualDeviceUID);

    communicator.destroyVirtualDeviceForClient(&client);
    EXPECT_TRUE(eventually([] { return defaultSink() == "out"; }));
    removeServiceAndItsSinks(communicator);
}

TEST(RecordingAnApplication, CanBeChosenTheMomentTheServiceAnswers)
{
    ASSERT_TRUE(eventually([] { return !DKDevice::deviceWithUID(ZVDriverCommunicator::captureDeviceUID); }));
    ASSERT_EQ(ZVDriverCommunicator::installService(), std::nullopt);
    auto& communicator = ZVDriverCommunicator::sharedInstance();
    communicator.reconnectToDriver();
    // Asked at once, as close after the connection as a person can click: the service may still be making
    // the device, and our list of devices not show it yet.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!communicator.connected() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(communicator.connected());
    const InputDescription input = ZVApplicationSourceFactory::inputDescription();
    EXPECT_NE(input.sourceFactory->sourceForDescription(input), nullptr);

    removeServiceAndItsSinks(communicator);
}

TEST(RecordingAnApplication, TakesOnlyTheChosenOneOfProgramsThatShareAProcessGroup)
{
    auto& communicator = ZVDriverCommunicator::sharedInstance();
    ASSERT_NO_FATAL_FAILURE(installAndConnect(communicator));
    const TwoPlayers players(false);
    {
        ZVSoundRecorder recorder;
        recorder.setQuality({44100, 4, 1});
        recorder.setConfiguration(3);
        recorder.startRunning();
        const InputDescription input = ZVApplicationSourceFactory::inputDescription();
        static_cast<ZVApplicationSourceFactory&>(*input.sourceFactory)
            .chooseApplication(players.firstProcessID());
        recorder.setInputDevice(input);
        ASSERT_NE(recorder.recorder(), nullptr);
        // Once both play on through the virtual device, their streams have settled where they stay.
        SinkMonitor heard("out");
        EXPECT_TRUE(eventually([&] { return hearsBoth(heard); }));
        expectOnlyTheFirstPlayer(recorder, 3);
    }
    removeServiceAndItsSinks(communicator);
}
