/*
 * Converts between half and single precision by table look-up, on the raw bits of the numbers. The
 * sign and exponent bits choose the table entries, the mantissa bits are added to them, and the
 * sum is the result's bit pattern. Both directions share one set of tables.
 */
#include "devices/other/HalfFloat.h"

#include <array>
#include <cstring>

namespace
{
/** The conversion tables, both ways; made once, read by any thread after that. */
struct HalfTables
{
    std::array<std::uint32_t, 2048> mantissa {};
    std::array<std::uint32_t, 64> exponent {};
    std::array<std::uint16_t, 64> offset {};
    std::array<std::uint16_t, 512> base {};
    std::array<std::uint8_t, 512> shift {};

    HalfTables() noexcept
    {
        // Subnormal halves become normal floats: shift the mantissa up to its leading one.
        for (std::uint32_t i = 1; i < 1024; ++i)
        {
            // For i = 1, m needs ten shifts to reach bit 23, so e ends ten exponent steps below
            // zero. The unsigned wrap cancels in the sum: 0x38800000 - 0x05000000 = 0x33800000,
            // which is 2^-24, the smallest half.
            auto m = i << 13;
            std::uint32_t e = 0;

            while ((m & 0x00800000u) == 0)
            {
                e -= 0x00800000u;
                m <<= 1;
            }

            mantissa[i] = (m & ~0x00800000u) | (e + 0x38800000u);
        }

        // Here i << 13 already holds one exponent step from bit 10 of i, so the constant is one
        // step lower: entry 1024 comes to 0x38000000.
        for (std::uint32_t i = 1024; i < 2048; ++i)
            mantissa[i] = 0x37800000u + (i << 13);

        for (std::uint32_t j = 1; j <= 30; ++j)
            exponent[j] = j << 23;

        // Added to 0x38000000 this gives 0x7F800000, so a half's infinity becomes a float's
        // infinity.
        exponent[31] = 0x47800000u;
        exponent[32] = 0x80000000u;

        for (std::uint32_t j = 33; j <= 62; ++j)
            exponent[j] = 0x80000000u + ((j - 32) << 23);

        exponent[63] = 0xC7800000u;

        // Only a zero exponent, with either sign, reads the subnormal half of the mantissa table.
        offset.fill (1024);
        offset[0] = offset[32] = 0;

        for (int i = 0; i < 256; ++i)
        {
            const auto e = i - 127;
            const auto plus = (std::size_t) i, minus = (std::size_t) (i | 0x100);

            if (e < -24)
            {
                base[plus] = 0x0000;
                base[minus] = 0x8000;
                shift[plus] = shift[minus] = 24;
            }
            else if (e < -14)
            {
                // Puts the implicit leading one where a subnormal half needs it: e = -24 gives
                // base 1 and shift 23, e = -15 gives 0x0200 and shift 14.
                base[plus] = (std::uint16_t) (0x0400 >> (-e - 14));
                base[minus] = (std::uint16_t) (base[plus] | 0x8000);
                shift[plus] = shift[minus] = (std::uint8_t) (-e - 1);
            }
            else if (e <= 15)
            {
                base[plus] = (std::uint16_t) ((e + 15) << 10);
                base[minus] = (std::uint16_t) (base[plus] | 0x8000);
                shift[plus] = shift[minus] = 13;
            }
            else if (e < 128)
            {
                // Too large for a half: the result is infinity, and shifting by 24 drops the whole
                // mantissa.
                base[plus] = 0x7C00;
                base[minus] = 0xFC00;
                shift[plus] = shift[minus] = 24;
            }
            else
            {
                base[plus] = 0x7C00;
                base[minus] = 0xFC00;
                shift[plus] = shift[minus] = 13;
            }
        }
    }
};

const HalfTables& halfTables() noexcept
{
    static const HalfTables tables;
    return tables;
}
} // namespace

float HalfFloat::toFloat() const noexcept
{
    const auto& t = halfTables();
    const auto high = (std::size_t) (bits >> 10);
    const std::uint32_t result = t.mantissa[(std::size_t) (t.offset[high] + (bits & 0x3FFu))] + t.exponent[high];

    float value;
    std::memcpy (&value, &result, sizeof (value));
    return value;
}

HalfFloat HalfFloat::fromFloat (float value) noexcept
{
    const auto& t = halfTables();
    std::uint32_t f;
    std::memcpy (&f, &value, sizeof (f));

    const auto index = (std::size_t) ((f >> 23) & 0x1FFu);
    // 1.5f is 0x3FC00000: index 127, base 0x3C00, mantissa 0x400000 >> 13 = 0x0200, so the half is
    // 0x3E00.
    return { (std::uint16_t) (t.base[index] + ((f & 0x007FFFFFu) >> t.shift[index])) };
}
