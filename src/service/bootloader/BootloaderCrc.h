#pragma once

#include <cstddef>
#include <cstdint>

/**
    Fills the table of the CRC that the application check uses (reflected
    CRC-32, polynomial 0xEDB88320). The CRC fills it itself on first use too,
    so running this again, or never, changes nothing.
*/
void initBootloaderCrcTable();

namespace bootloader
{
/**
    Goes on with a CRC over more bytes: start with 0xFFFFFFFF; there is no final
    inversion (over "abc" the result is 0xCADBBE3D).
*/
std::uint32_t updateApplicationCrc (std::uint32_t crc, const std::uint8_t* data, std::size_t size) noexcept;
} // namespace bootloader
