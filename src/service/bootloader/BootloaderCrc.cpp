/*
 * Computes the application CRC a byte at a time through a lookup table built on first use.
 */
#include "service/bootloader/BootloaderCrc.h"

#include <array>

namespace
{
// Filled once, before the first reader, and only read afterwards.
const std::array<std::uint32_t, 256>& crcTable() noexcept
{
    static const auto table = []
    {
        std::array<std::uint32_t, 256> t {};

        for (std::uint32_t i = 0; i < 256; ++i)
        {
            auto value = i;

            // Entry 0x80 shifts seven times to reach 1, and the eighth step leaves the polynomial
            // itself.
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1u) != 0 ? (value >> 1) ^ 0xEDB88320u : value >> 1;

            t[i] = value;
        }

        return t;
    }();

    return table;
}
} // namespace

void initBootloaderCrcTable() { (void) crcTable(); }

namespace bootloader
{
std::uint32_t updateApplicationCrc (std::uint32_t crc, const std::uint8_t* data, std::size_t size) noexcept
{
    const auto& table = crcTable();

    // Feeding "ab" and then "c" gives the same value as "abc" at once.
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);

    return crc;
}
} // namespace bootloader
