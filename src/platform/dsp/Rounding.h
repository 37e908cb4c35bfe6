#pragma once

#include <cmath>

/// Rounds to the nearest whole number (ties to even) from -limit to limit - 1; what is no number gives 0.
/// `limit` is at most 2^23 for floats. Unlike `std::rint`, this vectorises on every processor.
template <typename Real>
inline Real roundAndSaturate(Real value, Real limit)
{
    value = value == value ? value : 0;
    value = value < -limit ? -limit : value;
    value = value > limit - 1 ? limit - 1 : value;

    // Numbers this large have no fraction, so adding one makes the processor round.
    const Real large = std::copysign(Real(sizeof(Real) == sizeof(float) ? 0x1p23 : 0x1p52), value);
    return (value + large) - large;
}
