#include "app/support/ZVDriverCommunicator.h"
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
        const auto step = retryStep(ticks, attempts);
        EXPECT_EQ(step.waitMilliseconds, wait) << ticks << " ticks, " << attempts << " attempts";
        EXPECT_EQ(step.resetAttempts, reset) << ticks << " ticks, " << attempts << " attempts";
    }
}
