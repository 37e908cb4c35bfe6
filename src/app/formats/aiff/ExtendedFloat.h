#pragma once

#include <array>
#include <cstdint>

/// The 80-bit extended number in which AIFF stores its sample rate: sign, 15-bit exponent biased by
/// 16383, and a 64-bit mantissa with its leading bit, all big-endian.
using ExtendedFloat = std::array<std::uint8_t, 10>;

/// Infinity and not-a-number become the largest exponent with an empty mantissa.
ExtendedFloat ConvertToIeeeExtended(double value);
double ConvertFromIeeeExtended(const ExtendedFloat& bytes);
