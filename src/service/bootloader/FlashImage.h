#pragma once

#include "service/bootloader/BootloaderDeviceTable.h"
#include "service/bootloader/BootloaderHostOptions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bootloader
{
/** What the host derives once per run from a flash region and its family's word geometry. */
struct RegionGeometry
{
    std::string name;
    std::uint32_t start = 0, end = 0, size = 0;
    std::uint32_t pageSpan = 0, rowSpan = 0; // address units
    std::uint32_t rowsPerPage = 0;
    std::uint32_t pageBytes = 0, rowBytes = 0, bufferBytes = 0;
    std::uint32_t numRows = 0, numPages = 0;

    bool contains (std::uint32_t address) const noexcept { return address >= start && address < end; }
};

/** The regions of a device, the first named "Main flash" beside a second region and "Flash" alone. */
std::vector<RegionGeometry> deriveGeometry (const DeviceEntry& device);

/** One region's contents in memory, with a flag per page saying whether the page is to be written. */
struct RegionImage
{
    RegionGeometry geometry;
    std::vector<std::uint8_t> buffer;
    std::vector<std::uint8_t> pageUsed;
    std::uint32_t usedPages = 0;

    bool isPageUsed (std::uint32_t page) const noexcept { return page < pageUsed.size() && pageUsed[page] != 0; }
    void markPage (std::uint32_t page, bool used) noexcept;
    std::uint32_t pageOf (std::uint32_t address) const noexcept
    {
        return (address - geometry.start) / geometry.pageSpan;
    }
};

/**
    The flash of the selected device as the host will write it, or has read
    it: the regions' buffers and page flags, and what the hex file said
    besides its data (encryption properties, MAC values).
*/
struct FlashImage
{
    std::vector<RegionImage> regions;

    std::uint32_t extendedAddress = 0;
    std::uint32_t unknownAddresses = 0;
    std::uint32_t lastDataRow = 0;

    bool encrypted = false;
    std::uint8_t ivCounter = 0;
    std::uint16_t encryptedPlacement = 0, encryptedSize = 0;

    bool hasMacValues = false;
    std::vector<std::uint8_t> macValues; // 8 bytes per row of the first region
};

/** Buffers filled with 0xFF, page flags cleared; false (logged) when memory cannot be had. */
bool allocateImage (BootloaderHostOptions& options, FlashImage& image, const std::vector<RegionGeometry>& geometry);

/** Where the boot loader lives: its region, and its placement (pages back from the region's end) and size in pages. */
struct BootLoaderPosition
{
    int regionIndex = 0;
    std::uint32_t placement = 0;
    std::uint32_t size = 0;
};

/** The boot loader's start address and pages inside its region. */
struct BootLoaderArea
{
    std::uint32_t start = 0;
    std::uint32_t firstPage = 0, lastPage = 0;
    bool atBeginning = false;
};

/** False when the placement and size do not describe pages inside the region. */
bool findBootLoaderArea (const RegionGeometry& region, const BootLoaderPosition& position, BootLoaderArea& area);

/** Unmarks used pages whose bytes are all 0xFF. */
void skipEmptyPages (BootloaderHostOptions& options, FlashImage& image);

/** Stores the jump into the application where the boot loader looks for it; -1 when data lies there. */
int writeApplicationVector (BootloaderHostOptions& options, FlashImage& image, const BootLoaderPosition& position);

/** Stores the application's CRC below the application vector; -1 when data lies there. */
int addApplicationCrc (BootloaderHostOptions& options, FlashImage& image, const BootLoaderPosition& position);

/** Leaves page 0 alone when the boot loader sits at the beginning of the first region. */
void keepBootLoaderPageZero (BootloaderHostOptions& options, FlashImage& image, const BootLoaderPosition& position);

/** -1 when data would overwrite the boot loader's pages (unless the options allow it). */
int checkBootLoaderPages (BootloaderHostOptions& options, FlashImage& image, const BootLoaderPosition& position);
} // namespace bootloader
