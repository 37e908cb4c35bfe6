#include "app/support/ZVDriverCommunicator.h"
#include "framework/core/Strings.h"
#include "platform/devices/DKDevice.h"
#include "support/AlertAnswerer.h"
#include "support/Testing.h"

#include <gtest/gtest.h>

TEST(DriverCommunicator, JudgesTheDeviceByItsVersion)
{
    const struct {
        const char* version;
        DriverStatus status;
    } cases[] = {
        {"1.2", DriverStatus::Current},  {"1.10", DriverStatus::Current}, {"1.1", DriverStatus::Outdated},
        {"1.0", DriverStatus::Outdated}, {"0.9", DriverStatus::Outdated}, {"2.0", DriverStatus::Incompatible},
        {"7", DriverStatus::Current},    {"", DriverStatus::Current},
    };
    for (const auto& [version, status] : cases)
        EXPECT_EQ(driverStatusForVersion(version), status) << version;
}

TEST(DriverCommunicator, RetriesQuicklyThenSlowlyAndStartsAfreshLater)
{
    const struct {
        std::int64_t ticks;
        int attempts;
        int wait;
        bool reset;
    } cases[] = {
        {901, 9, 0, true},    {119, 0, 300, false}, {119, 3, 300, false},
        {10, 4, 2000, false}, {120, 5, 0, false},   {900, 9, 0, false},
    };
    for (const auto& [ticks, attempts, wait, reset] : cases) {
        SCOPED_TRACE(testing::Message() << ticks << " ticks");
        const auto step = retryStep(ticks, attempts);
        EXPECT_EQ(step.waitMilliseconds, wait) << ticks << " ticks, " << attempts << " attempts";
        EXPECT_EQ(step.resetAttempts, reset) << ticks << " ticks, " << attempts << " attempts";
    }
}

TEST(DriverCommunicator, FollowsTheDeviceListToABuiltInOutput)
{
    const auto output = [](unsigned id, const char* transport) {
        DKDevice device;
        device.deviceID = id;
        device.transportType = transport;
        device.volumes = {1, 1};
        return device;
    };
    using Choice = ZVDriverCommunicator::SystemChoice;
    const struct {
        const char* what;
        std::vector<DKDevice> outputs;
        unsigned system;
        bool sole;
        std::optional<Choice> choice;
    } cases[] = {
        {"a second built-in output takes over from the sole one",
         {output(1, "pci"), output(2, "pci")},
         1,
         true,
         Choice{2, false}},
        {"another device changes nothing", {output(1, "pci"), output(3, "usb")}, 1, true, Choice{1, true}},
        {"a device that is not the only built-in one stays",
         {output(1, "usb"), output(2, "pci")},
         1,
         false,
         Choice{1, false}},
        {"a gone device gives way to the built-in one",
         {output(2, "pci"), output(3, "usb")},
         1,
         false,
         Choice{2, true}},
        {"without a built-in one a new default is found", {output(3, "usb")}, 1, false, std::nullopt},
        {"without devices too", {}, 1, false, std::nullopt},
    };
    for (const auto& [what, outputs, system, sole, choice] : cases) {
        SCOPED_TRACE(what);
        const auto chosen = ZVDriverCommunicator::systemAfterListChange(outputs, system, sole);
        ASSERT_EQ(chosen.has_value(), choice.has_value()) << what;
        if (chosen) {
            EXPECT_EQ(chosen->systemID, choice->systemID) << what;
            EXPECT_EQ(chosen->soleBuiltinOutput, choice->soleBuiltinOutput) << what;
        }
    }
}

TEST(DriverCommunicator, TellsTheDeviceWhereItsSoundGoesOn)
{
    EXPECT_TRUE(ZVDriverCommunicator::driverSettingsFor(std::nullopt).isEmpty());
    DKDevice speakers;
    speakers.deviceUID = "alsa_output.speakers";
    speakers.volumes = {1, 1};
    auto settings = ZVDriverCommunicator::driverSettingsFor(speakers);
    EXPECT_EQ(settings.value("output").toString(), "alsa_output.speakers");
    EXPECT_FALSE(settings.contains("name"));
    speakers.deviceName = "Speakers";
    settings = ZVDriverCommunicator::driverSettingsFor(speakers);
    EXPECT_EQ(settings.value("name").toString(), "Speakers Loopback");
    EXPECT_TRUE(settings.value("volume").toBool() && settings.value("mute").toBool());
    EXPECT_FALSE(
        ZVDriverCommunicator::acceptableDevice(DKDevice{.deviceUID = "KorvaneVD_UID", .volumes = {1}}));
    EXPECT_TRUE(ZVDriverCommunicator::acceptableDevice(speakers));
}

TEST(DriverCommunicator, OffersTheInstallationOnceInAWhileWhenTheDeviceIsMissing)
{
    auto& communicator = ZVDriverCommunicator::sharedInstance();
    ASSERT_FALSE(communicator.connected());
    AlertAnswerer person({localized("Cancel")});
    EXPECT_FALSE(communicator.checkKVDInstalled());
    ASSERT_EQ(person.alerts().size(), 1u);
    EXPECT_EQ(person.alerts()[0].message, localized("KVD is not installed"));
    EXPECT_EQ(person.alerts()[0].buttons, QStringList({localized("Install KVD"), localized("Cancel")}));
    EXPECT_FALSE(person.alerts()[0].checkBox.isEmpty());
    // Cancelled: nothing is installed, and a second look soon after asks nobody.
    EXPECT_FALSE(communicator.isInstalling());
    EXPECT_FALSE(communicator.checkKVDInstalled());
    EXPECT_EQ(person.alerts().size(), 1u);
}
