/*
 * Builds the table of supported controllers from two helpers, one for a family's word geometry and
 * one for a controller's two flash regions, and looks entries up by exact name.
 */
#include "service/bootloader/BootloaderDeviceTable.h"

namespace bootloader
{
namespace
{
DeviceFamily pic32 (const char* name, int code) { return { name, code, 32, 4, 4, 4, 3 }; }

DeviceEntry device (const char* name, std::uint32_t id, const DeviceFamily& family, std::uint32_t flashSize,
                    std::uint32_t pageWords, std::uint32_t rowWords, const char* bootName, std::uint32_t bootSize)
{
    DeviceEntry entry;
    entry.name = name;
    entry.id = id;
    entry.family = family;
    // Sizes count address units, 4 to a word: 0x80000 with pages of 1024 words gives 128 pages of
    // 4096 bytes.
    entry.regions[0] = { "", 0x1D000000u, flashSize, pageWords, rowWords };
    entry.regions[1] = { bootName, 0x1FC00000u, bootSize, pageWords, rowWords };
    return entry;
}
} // namespace

std::vector<DeviceEntry> buildDeviceTable()
{
    const auto mx = pic32 ("PIC32MX", 14);
    const auto mz = pic32 ("PIC32MZ", 15);

    return {
        device ("PIC32MX470F512H", 695, mx, 0x80000, 1024, 128, "Boot flash", 0x3000),
        device ("PIC32MX470F512L", 696, mx, 0x80000, 1024, 128, "Boot flash", 0x3000),
        device ("PIC32MZ0512EFE064", 843, mz, 0x80000, 4096, 512, "Boot flash 1", 0x14000),
        device ("PIC32MZ2048EFG100", 876, mz, 0x200000, 4096, 512, "Boot flash 1", 0x14000),
        device ("PIC32MZ2048EFG124", 882, mz, 0x200000, 4096, 512, "Boot flash 1", 0x14000),
    };
}

// The result points into the table, so the table must outlive it and not be resized meanwhile.
const DeviceEntry* findDevice (const std::vector<DeviceEntry>& table, const std::string& name)
{
    for (auto& entry : table)
        if (entry.name == name)
            return &entry;

    return nullptr;
}

// Every family code but 15 gets the 4-byte unit.
std::uint32_t get_row_size_divisor (const DeviceFamily& family) { return family.code == 15 ? 16u : 4u; }
} // namespace bootloader
