#include "framework/model/ZVSmartEdits.h"

#include "platform/system/UserDefaults.h"

#include <cmath>

namespace {

constexpr double longestReach = 100'000;

thread_local int deactivations = 0;

} // namespace

Frame ZVSmartEdits::lengthAtRate(double rate)
{
    if (deactivations > 0 || !defaults().boolForKey(enabledKey))
        return 0;
    return std::llround(std::clamp(defaults().floatForKey(durationKey) * rate / 2000, 0.0, longestReach));
}

ZVSmartEdits::Deactivation::Deactivation()
{
    ++deactivations;
}

ZVSmartEdits::Deactivation::~Deactivation()
{
    --deactivations;
}
