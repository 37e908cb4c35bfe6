#pragma once

#include <algorithm>
#include <numbers>
#include <optional>

struct StereoGain {
    float left = 1;
    float right = 1;

    bool operator==(const StereoGain&) const = default;
};

/// From 0.5 (left) to -0.5 (right). The centre is exactly unity, and the power stays nearly constant.
constexpr StereoGain panGain(float pan)
{
    constexpr float root2 = std::numbers::sqrt2_v<float>;
    const float common = 1 - (4 - 2 * root2) * pan * pan;
    return {std::max(common + root2 * pan, 0.0f), std::max(common - root2 * pan, 0.0f)};
}

/// Where a mono track with that placement code goes in a stereo mix. One without a code is centred.
constexpr StereoGain placementGain(std::optional<int> code)
{
    constexpr float halfPower = std::numbers::sqrt2_v<float> / 2;
    switch (code.value_or(-1)) {
    case 0:
    case 3: return {1, 0};
    case 1:
    case 4: return {0, 1};
    case 6:
    case 7: return {halfPower, halfPower};
    default: return {1, 1};
    }
}
