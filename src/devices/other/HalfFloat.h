#pragma once

#include <cstdint>

/**
    An IEEE 754 half-precision number as the suit's streaming software sends
    it. Conversion to single precision is exact and goes through tables made
    on first use, so that decoding a packet is table look-ups without
    branches; the other way truncates the mantissa.
*/
struct HalfFloat
{
    std::uint16_t bits = 0;

    float toFloat() const noexcept;
    static HalfFloat fromFloat (float value) noexcept;
};

/** Four half-precision components in the order x, y, z, w. */
struct HalfQuaternion
{
    HalfFloat x, y, z, w;
};
