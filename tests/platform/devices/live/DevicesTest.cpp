#include "platform/devices/DKHardware.h"
#include "platform/system/ChildProcess.h"
#include "support/SoundServer.h"
#include "support/Testing.h"

using testing::Contains;
using testing::ElementsAre;

TEST(Devices, FollowPluggingAndTheDefault)
{
    const DKDevice out = awaitDevice("out");
    EXPECT_EQ(DKDevice::deviceWithType(DKDevice::defaultOutputType), out);
    EXPECT_EQ(DKDevice::deviceWithType(out.deviceType()), out);
    EXPECT_EQ(awaitDevice("out.monitor").channelsForDirection(DKDirection::Input), 2);

    const QObject receiver;
    std::vector<unsigned> dead;
    int defaultChanges = 0;
    QObject::connect(&DKHardware::shared(), &DKHardware::deviceDidDie, &receiver,
                     [&](unsigned id) { dead.push_back(id); });
    QObject::connect(&DKHardware::shared(), &DKHardware::defaultDeviceDidChange, &receiver,
                     [&] { ++defaultChanges; });

    PluggedSink sink("surround", 96000, 6);
    const DKDevice surround = awaitDevice("surround");
    EXPECT_EQ(surround.physicalFormat, (DKStreamDescription{96000, 6}));
    EXPECT_EQ(surround.channelsForDirection(DKDirection::Input), 0);

    pactl({"set-default-sink", "surround"});
    EXPECT_TRUE(eventually([&] { return defaultChanges > 0 && awaitDevice("surround").isDefault; }));

    const SinkMonitor capture("surround");
    sink.unplug();
    EXPECT_TRUE(eventually([&] { return capture.stream().failure() == DKStream::Failure::DeviceGone; }));
    EXPECT_TRUE(eventually([&] { return dead.size() == 2; }));
    EXPECT_THAT(dead, Contains(surround.deviceID));
    EXPECT_EQ(DKDevice::deviceWithID(out.deviceID)->deviceUID, "out");
}

TEST(Devices, VolumesSetInQuickSuccessionAllReachTheServer)
{
    const DKDevice input = awaitDevice("out.monitor");
    input.setVolume(0.5f, 1);
    input.setVolume(0.25f, 2);
    input.setMute(true);
    EXPECT_THAT(awaitDevice("out.monitor").volumes, ElementsAre(0.5f, 0.25f));
    EXPECT_NEAR(DKDevice::volumeInDecibelsForVolume(0.5f), -18.06, 0.01);

    EXPECT_TRUE(eventually([] { return pactl({"get-source-mute", "out.monitor"}).contains("yes"); }));
    const QString reported = pactl({"get-source-volume", "out.monitor"});
    EXPECT_TRUE(reported.contains("left: 32768") && reported.contains("right: 16384"))
        << qPrintable(reported);

    input.setVolume(1, 0);
    EXPECT_THAT(awaitDevice("out.monitor").volumes, ElementsAre(1.0f, 0.5f));
    pactl({"set-source-volume", "out.monitor", "25%"});
    EXPECT_TRUE(eventually([] { return awaitDevice("out.monitor").volumeForChannel(0) == 0.25f; }));
}

TEST(Devices, ComeBackWithTheServer)
{
    const DKDevice before = awaitDevice("out");
    const DKStream stream(before, "Test", [](AudioBlock, Frame) {});
    pactl({"exit"});
    EXPECT_TRUE(eventually([&] { return stream.failure() != DKStream::Failure::None; }));
    EXPECT_TRUE(eventually([] { return DKDevice::allDevices().empty(); }));

    const QString socket = qEnvironmentVariable("PULSE_SERVER").section(':', 1);
    const ChildProcess server({.program = findTool("pulseaudio"),
                               .arguments = {"-n", "--exit-idle-time=-1", "--use-pid-file=no", "-L",
                                             "module-native-protocol-unix auth-anonymous=1 socket=" + socket,
                                             "-L", "module-null-sink sink_name=out"}});
    EXPECT_NE(awaitDevice("out").deviceID, before.deviceID);
}
