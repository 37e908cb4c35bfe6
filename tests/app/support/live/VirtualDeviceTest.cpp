#include "app/support/ZVDriverCommunicator.h"
#include "platform/devices/DKDevice.h"
#include "support/SoundServer.h"
#include "support/Testing.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(VirtualDevice, CapturesTheChosenApplicationWhileOurOwnSoundStaysOnTheRealOutput)
{
    // Installed for this user alone, which needs no administrator.
    ASSERT_EQ(ZVDriverCommunicator::installService(), std::nullopt);
    auto& communicator = ZVDriverCommunicator::sharedInstance();
    communicator.reconnectToDriver();
    ASSERT_TRUE(eventually([&] { return communicator.connected(); }));
    EXPECT_EQ(communicator.driverStatus(), DriverStatus::Current);
    communicator.setVirtualDefault(true);
    communicator.sync();
    ASSERT_TRUE(
        eventually([] { return pactl({"get-default-sink"}) == ZVDriverCommunicator::virtualDeviceUID; }));
    EXPECT_TRUE(eventually([] {
        const auto output = DKDevice::defaultOutputDevice();
        return output && output->deviceUID == "out"
               && DKDevice::deviceWithUID(ZVDriverCommunicator::virtualDeviceUID);
    }));

    const TwoPlayers players;
    communicator.recordFromApp(players.firstProcessID());
    EXPECT_EQ(communicator.favouriteBundle(), "pacat");
    SinkMonitor captured("KorvaneVD_Capture");
    EXPECT_TRUE(eventually([&] {
        const auto heard = captured.listen(2205);
        return std::abs(amplitudeAt(heard[0], 440) - 0.25) < 0.01 && amplitudeAt(heard[0], 1000) < 0.01;
    }));
    const auto heard = captured.listen(22050);
    EXPECT_NEAR(amplitudeAt(heard[0], 440), 0.25, 0.005);
    EXPECT_NEAR(amplitudeAt(heard[0], 1000), 0, 0.005);

    communicator.stopVirtualDevice();
    communicator.sync();
    EXPECT_TRUE(eventually([] { return !pactl({"list", "short", "sinks"}).contains("KorvaneVD_"); }));
    EXPECT_EQ(pactl({"get-default-sink"}), "out");
    EXPECT_EQ(ZVDriverCommunicator::removeService(), std::nullopt);
    EXPECT_FALSE(QFile::exists(QDir::homePath() + "/.config/autostart/korvane-communicator.desktop"));
}

} // namespace
