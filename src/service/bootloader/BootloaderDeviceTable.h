#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bootloader
{
/** The word geometry that a line of controllers shares. */
struct DeviceFamily
{
    std::string name;
    int code = 0;
    int wordBits = 0;
    std::uint32_t memoryBytesPerWord = 0;
    std::uint32_t hexBytesPerWord = 0;
    std::uint32_t addressUnitsPerWord = 0;
    std::uint32_t applicationVectorWords = 0;
};

/** One flash region of a controller: start and size in address units, page and row in words. */
struct FlashRegion
{
    std::string name; // empty for the first region, which is named by how many regions there are
    std::uint32_t start = 0;
    std::uint32_t size = 0;
    std::uint32_t pageWords = 0;
    std::uint32_t rowWords = 0;
};

/** One controller that the boot loader can run on. */
struct DeviceEntry
{
    std::string name;
    std::uint32_t id = 0; // as the boot loader reports it
    DeviceFamily family;
    FlashRegion regions[2];
    bool hasEeprom = false;

    /** 1, or 2 when the second region has a size. */
    int getNumRegions() const noexcept { return regions[1].size != 0 ? 2 : 1; }
};

/** The controllers the host knows, built afresh for every binary-protocol run. */
std::vector<DeviceEntry> buildDeviceTable();

/** The entry whose name equals this one exactly, or nullptr. */
const DeviceEntry* findDevice (const std::vector<DeviceEntry>& table, const std::string& name);

/** The data unit of a write-row packet: 4 bytes for PIC32MX, 16 for PIC32MZ. */
std::uint32_t get_row_size_divisor (const DeviceFamily& family);
} // namespace bootloader
