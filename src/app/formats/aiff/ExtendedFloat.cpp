#include "app/formats/aiff/ExtendedFloat.h"

#include <cmath>
#include <limits>

ExtendedFloat ConvertToIeeeExtended(double value)
{
    ExtendedFloat bytes{};
    if (value == 0)
        return bytes;

    const std::uint32_t sign = std::signbit(value) ? 0x8000 : 0;
    int exponent = 0;
    double mantissa = std::frexp(std::fabs(value), &exponent);
    std::uint32_t exponentField = 0;
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    if (!std::isfinite(value) || exponent > 16384 || !(mantissa < 1)) {
        exponentField = sign | 0x7FFF;
    } else {
        exponentField = std::uint32_t(exponent + 16382);
        if (exponent < -16382) {
            mantissa = std::ldexp(mantissa, exponent + 16382);
            exponentField = 0;
        }
        exponentField |= sign;
        const double scaled = std::ldexp(mantissa, 32);
        high = std::uint32_t(std::floor(scaled));
        low = std::uint32_t(std::floor(std::ldexp(scaled - high, 32)));
    }
    bytes[0] = std::uint8_t(exponentField >> 8);
    bytes[1] = std::uint8_t(exponentField);
    for (int index = 0; index < 4; ++index) {
        bytes[2 + index] = std::uint8_t(high >> (24 - 8 * index));
        bytes[6 + index] = std::uint8_t(low >> (24 - 8 * index));
    }
    return bytes;
}

double ConvertFromIeeeExtended(const ExtendedFloat& bytes)
{
    const int exponent = (bytes[0] & 0x7F) << 8 | bytes[1];
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    for (int index = 0; index < 4; ++index) {
        high = high << 8 | bytes[2 + index];
        low = low << 8 | bytes[6 + index];
    }
    const bool negative = bytes[0] & 0x80;
    double value = 0;
    if (exponent == 0x7FFF)
        value = std::numeric_limits<double>::infinity();
    else if (exponent != 0 || high != 0 || low != 0)
        value = std::ldexp(double(high), exponent - 16414) + std::ldexp(double(low), exponent - 16446);
    return negative ? -value : value;
}
