#include "app/recording/DeviceInputs.h"
#include "app/recording/ZVBufferedRecorderSource.h"
#include "app/recording/ZVSoundSourceFactory.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "platform/system/UserDefaults.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

/// A block of `channels` planes, each filled with one value.
struct Planes {
    Planes(int channels, Frame frames, std::vector<float> values)
        : buffer(channels, frames)
    {
        for (int channel = 0; channel < channels; ++channel)
            std::ranges::fill(buffer.block().channel(channel), values.at(std::size_t(channel)));
    }
    AudioBlock block() { return buffer.block(); }

    AudioBuffer buffer;
};

} // namespace

TEST(RecorderSource, ConfigurationsGiveChannelsAndBuses)
{
    const struct {
        int configuration;
        int channels;
        std::vector<int> buses;
    } cases[] = {
        {-1, 0, {}},    {0, 1, {1}},    {2, 1, {1}},       {3, 2, {2}},          {4, 2, {2}},
        {5, 3, {2, 1}}, {6, 4, {2, 2}}, {7, 5, {2, 2, 1}}, {8, 6, {2, 2, 1, 1}},
    };
    for (const auto& [configuration, channels, buses] : cases) {
        SCOPED_TRACE(testing::Message() << "configuration " << configuration);
        EXPECT_EQ(ZVRecorderSource::channelsForConfiguration(configuration), channels) << configuration;
        EXPECT_EQ(ZVRecorderSource::busesForConfiguration(configuration), buses) << configuration;
    }
}

TEST(BufferedRecorderSource, LevelsFollowThePeakAndClipsAreKept)
{
    ZVBufferedRecorderSource source;
    Planes quiet(2, 64, {0.25f, -0.0625f});
    source.pushData(quiet.block());
    EXPECT_FLOAT_EQ(source.leftLevel(), 12.5f);
    EXPECT_FLOAT_EQ(source.rightLevel(), 6.25f);
    EXPECT_FALSE(source.peakedLeft());

    source.setConfiguration(0);
    Planes mono(1, 64, {-1.0f});
    source.pushData(mono.block());
    EXPECT_FLOAT_EQ(source.leftLevel(), 25);
    EXPECT_FLOAT_EQ(source.rightLevel(), 25);
    EXPECT_TRUE(source.peakedLeft() && source.peakedRight());
    source.resetPeakedLeft();
    EXPECT_FALSE(source.peakedLeft());
    EXPECT_TRUE(source.peakedRight());
}

TEST(BufferedRecorderSource, DeliversWhatWasPushedOnlyWhileStreaming)
{
    ZVBufferedRecorderSource source;
    Planes pushed(2, 100, {0.5f, -0.5f});
    source.pushData(pushed.block());
    AudioBuffer pulled(2, 4096);
    EXPECT_EQ(source.retrieveData(pulled.block()), 0);

    source.startStreaming();
    source.pushData(pushed.block());
    ASSERT_EQ(source.retrieveData(pulled.block()), 100);
    EXPECT_EQ(pulled.block().channel(1)[99], -0.5f);

    // A waiting pull ends when streaming stops.
    std::thread stopper([&] { source.stopStreaming(); });
    EXPECT_EQ(source.retrieveData(pulled.block()), 0);
    stopper.join();
}

TEST(BufferedRecorderSource, ReconfiguringKeepsItStreamingWithTheNewChannels)
{
    ZVBufferedRecorderSource source;
    source.startStreaming();
    source.setConfiguration(8);
    EXPECT_TRUE(source.isRecording());
    EXPECT_EQ(source.format().channelsPerFrame, 6);

    Planes six(6, 10, {0, 0, 0, 0, 0, 0.75f});
    source.pushData(six.block());
    Planes stereo(2, 10, {1, 1});
    source.pushData(stereo.block());
    AudioBuffer pulled(6, 4096);
    ASSERT_EQ(source.retrieveData(pulled.block()), 10);
    EXPECT_EQ(pulled.block().channel(5)[0], 0.75f);
}

TEST(BufferedRecorderSource, AFailedInputGivesWhatItHasThenTheReasonAndNoLevel)
{
    ZVBufferedRecorderSource source;
    source.startStreaming();
    Planes pushed(2, 30, {0.1f, 0.1f});
    source.pushData(pushed.block());
    ASSERT_GT(source.leftLevel(), 0);
    source.fail("The input device went away.");
    source.pushData(pushed.block());
    // Its meters fall silent rather than hold the last level.
    EXPECT_EQ(source.leftLevel(), 0);
    EXPECT_EQ(source.rightLevel(), 0);

    AudioBuffer pulled(2, 4096);
    EXPECT_EQ(source.retrieveData(pulled.block()), 30);
    try {
        source.retrieveData(pulled.block());
        FAIL() << "no error";
    } catch (const ZVError& error) {
        EXPECT_EQ(error.message(), "The input device went away.");
    }
}

TEST(InputDeviceSource, WithoutASoundServerSaysSo)
{
    // The tests run with no sound server, so there is no device that could have gone away.
    const InputDescription input = defaultInputDeviceDescription();
    ASSERT_TRUE(input.sourceFactory);
    const auto source = input.sourceFactory->sourceForDescription(input);
    source->startStreaming();
    AudioBuffer pulled(2, 4096);
    try {
        while (source->retrieveData(pulled.block()) > 0) {}
        FAIL() << "no error";
    } catch (const ZVError& error) {
        EXPECT_EQ(
            error.message(),
            localized("There is no input device to record from. Check that the sound server is running."));
    }
    source->stopStreaming();
}

TEST(SoundSourceFactory, SettingsAreStoredByIdElseByAddress)
{
    InputDescription device;
    device.device.id = "pci-0000:00:1f.3";
    InputDescription stream;
    stream.url = "http://radio.example/live";
    EXPECT_EQ(ZVSoundSourceFactory::settingsKey(device), "ZVDeviceDefaults:pci-0000:00:1f.3");
    EXPECT_EQ(ZVSoundSourceFactory::settingsKey(stream), "ZVDeviceDefaults:http://radio.example/live");
    EXPECT_EQ(ZVSoundSourceFactory::settingsKey({}), "ZVDeviceDefaults:");

    auto factory = ZVSimpleSoundSourceFactory::factoryForClass<ZVBufferedRecorderSource>();
    device.sourceFactory = factory;
    const auto source = factory->sourceForDescription(device);
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->device().sameInput(device));
}
