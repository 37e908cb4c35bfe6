#include "app/recording/DeviceInputs.h"
#include "app/recording/ZVSoundRecorderSource.h"
#include "app/recording/ZVSoundRecorderSourceFactory.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "framework/playback/DeviceInfoNotice.h"
#include "platform/system/UserDefaults.h"
#include "support/SoundServer.h"
#include "support/Testing.h"

#include <future>

namespace {

ChannelMap mapOf(int left, int right)
{
    return {QVariantMap{{"id", "fl"}, {"type", "Left"}, {"channel", left}},
            QVariantMap{{"id", "fr"}, {"type", "Right"}, {"channel", right}}};
}

InputDescription inputNamed(const QString& uid)
{
    const QString type = awaitDevice(uid).deviceType();
    for (const InputDescription& input : inputDeviceList())
        if (input.device.id == type)
            return input;
    throw std::runtime_error("Not listed: " + uid.toStdString());
}

/// Pulls what the source delivers on another thread, as the engine does, until it ends or fails.
class Puller {
public:
    explicit Puller(ZVRecorderSource& source)
        : done_(std::async(std::launch::async, [&source, this] {
            AudioBuffer buffer(2, 4096);
            try {
                while (const Frame frames = source.retrieveData(buffer.block()))
                    pulled_ += frames;
            } catch (const ZVError& error) {
                return error.message();
            }
            return QString();
        }))
    {
    }

    Frame pulled() const { return pulled_; }
    /// The failure's reason, or nothing when the pulls just ended.
    QString end() { return done_.get(); }
    bool ended() const { return done_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

private:
    std::atomic<Frame> pulled_ = 0;
    std::future<QString> done_;
};

} // namespace

TEST(InputDeviceSource, DeviceInputsHaveFactoriesAndLeaveOutTheVirtualDevice)
{
    const PluggedSink virtualDevice("KorvaneVD_test");
    const auto inputs = inputDeviceList();
    ASSERT_FALSE(inputs.empty());
    EXPECT_EQ(inputs[0].device.id, DKDevice::defaultInputType);
    EXPECT_TRUE(
        std::ranges::all_of(inputs, [](const InputDescription& input) { return bool(input.sourceFactory); }));
    EXPECT_FALSE(std::ranges::any_of(
        inputs, [](const InputDescription& input) { return input.device.id.contains("KorvaneVD_"); }));
    const auto real = realDevicesForDirection(DKDirection::Input);
    EXPECT_TRUE(std::ranges::any_of(
        real, [](const DKDevice& device) { return device.deviceUID == "KorvaneVD_test.monitor"; }));
    EXPECT_TRUE(std::ranges::none_of(
        real, [](const DKDevice& device) { return device.direction == DKDirection::Output; }));
}

TEST(InputDeviceSource, ComesUpQuietWithLockedVolumesAndTakesChannelMapsFromSettingsAndNotices)
{
    const InputDescription input = inputNamed("out.monitor");
    const QString mapKey = setting::inputMap + input.device.id;
    defaults().remove(mapKey);

    auto made = input.sourceFactory->sourceForDescription(
        input, {{ZVSoundRecorderSourceFactory::channelsKey, mapOf(1, 0)}});
    auto& source = dynamic_cast<ZVSoundRecorderSource&>(*made);
    ASSERT_TRUE(source.graph());
    EXPECT_FALSE(source.playThrough());
    EXPECT_TRUE(source.canPlayThrough());
    EXPECT_TRUE(source.volumesLocked());
    EXPECT_EQ(source.hardwareQuality(), "32 bit / 44.1 kHz");
    EXPECT_EQ(source.hardwareRate(), 44100);
    // The given map swaps the sides of the recording; the volumes still follow the stored map.
    EXPECT_TRUE(source.graph()->inputCrosspoints().at(1, 0) && source.graph()->inputCrosspoints().at(0, 1));
    EXPECT_EQ(std::pair(source.leftChannel(), source.rightChannel()), std::pair(1, 2));

    defaults().setValue(mapKey, mapOf(2, 3));
    DeviceInfoNotice::shared().post();
    EXPECT_EQ(std::pair(source.leftChannel(), source.rightChannel()), std::pair(3, 4));
    defaults().remove(mapKey);

    source.setPlayThrough(true);
    EXPECT_TRUE(source.playThrough());
}

TEST(InputDeviceSource, LockedVolumesMoveBothChannelsOfTheDevice)
{
    const InputDescription input = inputNamed("out.monitor");
    awaitDevice("out.monitor").setVolume(1, 0);
    auto source = input.sourceFactory->sourceForDescription(input);
    ASSERT_TRUE(source->volumesLocked());
    source->setLeftVolume(0.5f);
    EXPECT_EQ(source->rightVolume(), 0.5f);
    EXPECT_TRUE(eventually([] { return awaitDevice("out.monitor").volumes == std::vector{0.5f, 0.5f}; }));

    source->setVolumesLocked(false);
    source->setRightVolume(0.25f);
    EXPECT_TRUE(eventually([] { return awaitDevice("out.monitor").volumes == std::vector{0.5f, 0.25f}; }));

    // The master keeps the balance, so each side goes back on its own: later tests take the monitor bit for
    // bit.
    for (const int channel : {1, 2})
        awaitDevice("out.monitor").setVolume(1, channel);
    EXPECT_TRUE(eventually([] { return awaitDevice("out.monitor").volumes == std::vector{1.0f, 1.0f}; }));
}

TEST(InputDeviceSource, AVanishedDeviceEndsThePullsWithTheReasonAfterWhatArrived)
{
    PluggedSink gone("gone");
    const InputDescription input = inputNamed("gone.monitor");
    auto source = input.sourceFactory->sourceForDescription(input);
    source->setInterRate(48000);
    source->setConfiguration(3);
    source->startStreaming();
    Puller puller(*source);
    EXPECT_TRUE(eventually([&] { return puller.pulled() > 48000 / 4; }));
    EXPECT_GT(source->latency(), 0);

    gone.unplug();
    EXPECT_TRUE(eventually([&] { return puller.ended(); }));
    EXPECT_EQ(puller.end(), localized("The input device is no longer available."));
    source->stopStreaming();
}

TEST(InputDeviceSource, AMissingDeviceFallsBackToTheDefaultDescriptionAndFailsWhenStarted)
{
    // A source that had a device does not go on recording from that one.
    for (const bool hadDevice : {false, true}) {
        SCOPED_TRACE(hadDevice ? "a source that had the device" : "a new source");
        InputDescription input = inputNamed("out.monitor");
        auto source = input.sourceFactory->sourceForDescription(input);
        input.device.id = "gone for good";
        if (hadDevice)
            source->setDevice(input);
        else
            source = input.sourceFactory->sourceForDescription(input);
        EXPECT_EQ(source->device().device.id, defaultInputDeviceDescription().device.id);
        EXPECT_EQ(source->hardwareQuality(), localized("N/A"));

        source->startStreaming();
        Puller puller(*source);
        EXPECT_TRUE(eventually([&] { return puller.ended(); }));
        source->stopStreaming();
        EXPECT_EQ(puller.end(), localized("The input device is no longer available."));
        EXPECT_EQ(puller.pulled(), 0);
    }
}

TEST(InputDeviceSource, RefusedAccessIsExplainedOnceARun)
{
    const InputDescription input = inputNamed("out.monitor");
    QStringList reasons;
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto source = input.sourceFactory->sourceForDescription(input);
        source->setInterRate(44100);
        source->setConfiguration(3);
        source->startStreaming();
        Puller puller(*source);
        // What the graph tells when the server refuses the stream.
        dynamic_cast<ZVSoundRecorderSource&>(*source).graphDidFail(DKStream::Failure::AccessDenied,
                                                                   localized("No Microphone Access"));
        EXPECT_TRUE(eventually([&] { return puller.ended(); })) << "attempt " << attempt;
        source->stopStreaming();
        reasons.push_back(puller.end());
    }
    EXPECT_EQ(reasons,
              QStringList(
                  {localized("No Microphone Access") + "\n\n" + localized("Access Explanation"), QString()}));
}
