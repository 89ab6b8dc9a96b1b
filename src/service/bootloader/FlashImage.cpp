/*
 * Builds the image of a device's flash regions in memory and gets it ready for writing around the
 * boot loader. Geometry comes from the device table, and each region gets a buffer filled with the
 * erased value and a mark for each page in use. Later steps add the application vector and the
 * CRC, take pages out, and check that no used page belongs to the boot loader; they share
 * findBootLoaderArea for its place. Order matters: the CRC covers the vector, so the vector has to
 * be in place first, and empty pages have to be skipped before the CRC marks its range.
 */
#include "service/bootloader/FlashImage.h"

#include "service/bootloader/BootloaderCrc.h"

#include <algorithm>
#include <new>

namespace bootloader
{
namespace
{
// Three instructions of 4 bytes each. The vector's address and the second part of the CRC both
// depend on this size.
constexpr std::uint32_t vectorBytes = 12;

// lui a0,0x9D00; jr a0; nop: a jump to the start of program flash.
constexpr std::uint8_t applicationVector32[vectorBytes] = { 0x00, 0x9D, 0x04, 0x3C, 0x08, 0x00,
                                                            0x80, 0x00, 0x00, 0x00, 0x00, 0x00 };

bool allErased (const std::uint8_t* bytes, std::size_t size)
{
    return std::all_of (bytes, bytes + size, [] (std::uint8_t b) { return b == 0xFF; });
}

/** The address of the application vector for a boot loader in the first region; false when it lies outside. */
bool findVectorAddress (BootloaderHostOptions& options, const RegionImage& region, const BootLoaderPosition& position,
                        std::uint32_t& vector)
{
    BootLoaderArea area;

    if (! findBootLoaderArea (region.geometry, position, area))
    {
        logText (options, "Boot loader placement/size %u/%u lies outside %s, aborting\r\n", position.placement,
                 position.size, region.geometry.name.c_str());
        return false;
    }

    // The vector takes the last 12 bytes below the boot loader, or the last 12 of the region when
    // the boot loader sits at its beginning. With a boot loader at 0x1D07E000 the vector goes to
    // 0x1D07DFF4.
    vector = (area.atBeginning ? region.geometry.end : area.start) - vectorBytes;

    // Keeps 4 bytes free below the vector, where addApplicationCrc puts its CRC; the room is
    // demanded even when no CRC is added.
    if (vector < region.geometry.start + 4)
    {
        logText (options, "Detected instructions/data where application vector should be placed\r\n");
        return false;
    }

    return true;
}

// Uses the distance from the region's start directly as the buffer index, so it needs a device
// with one buffer byte for each address unit. The page is marked so that it counts as used even
// when the file put nothing in it.
void app_vector_move_32 (RegionImage& region, std::uint32_t vector)
{
    std::copy (std::begin (applicationVector32), std::end (applicationVector32),
               region.buffer.begin() + (vector - region.geometry.start));
    region.markPage (region.pageOf (vector), true);
}
} // namespace

// A page outside the region or already in the wanted state changes nothing, which keeps usedPages
// equal to the number of marked pages.
void RegionImage::markPage (std::uint32_t page, bool used) noexcept
{
    if (page >= pageUsed.size() || (pageUsed[page] != 0) == used)
        return;

    pageUsed[page] = used ? 1 : 0;
    usedPages = used ? usedPages + 1 : usedPages - 1;
}

// Spans are in address units and the byte sizes are in buffer bytes, and the two can differ. With
// 1024 words a page, 2 address units and 4 buffer bytes a word, a page spans 2048 addresses but
// fills 4096 bytes. Page and row words must not be zero, as both are divided by.
std::vector<RegionGeometry> deriveGeometry (const DeviceEntry& device)
{
    std::vector<RegionGeometry> result;
    const auto& family = device.family;
    const auto regions = device.getNumRegions();

    for (int i = 0; i < regions; ++i)
    {
        const auto& region = device.regions[i];
        RegionGeometry g;
        g.name = i > 0 ? region.name : regions == 2 ? "Main flash" : "Flash";
        g.start = region.start;
        g.size = region.size;
        g.end = region.start + region.size;
        g.pageSpan = region.pageWords * family.addressUnitsPerWord;
        g.rowSpan = region.rowWords * family.addressUnitsPerWord;
        g.rowsPerPage = region.pageWords / region.rowWords;
        g.pageBytes = region.pageWords * family.memoryBytesPerWord;
        g.rowBytes = region.rowWords * family.memoryBytesPerWord;
        g.bufferBytes = region.size / family.addressUnitsPerWord * family.memoryBytesPerWord;
        g.numRows = region.size / g.rowSpan;
        // Rounds down: a partial page at the region's end is not counted, and findBootLoaderArea
        // allows for it.
        g.numPages = region.size / g.pageSpan;
        result.push_back (g);
    }

    return result;
}

bool allocateImage (BootloaderHostOptions& options, FlashImage& image, const std::vector<RegionGeometry>& geometry)
{
    // Starts from an empty image, so nothing of an earlier one remains. After a failure the image
    // holds only the regions finished so far and must not be used.
    image = FlashImage {};

    for (auto& g : geometry)
    {
        RegionImage region;
        region.geometry = g;

        try
        {
            // 0xFF is what allErased looks for, so bytes the file does not set count as free
            // space.
            region.buffer.assign (g.bufferBytes, 0xFF);
        }
        catch (const std::bad_alloc&)
        {
            logText (options, "Failed to allocate flash buffer\r\n");
            return false;
        }

        try
        {
            region.pageUsed.assign (g.numPages, 0);
        }
        catch (const std::bad_alloc&)
        {
            logText (options, "Failed to allocate pages buffer\r\n");
            return false;
        }

        image.regions.push_back (std::move (region));
    }

    try
    {
        // Room for 8 bytes for each row of the first region only: 1024 rows take 8192 bytes.
        if (! geometry.empty())
            image.macValues.assign ((std::size_t) geometry[0].numRows * 8, 0);
    }
    catch (const std::bad_alloc&)
    {
        logText (options, "Failed to allocate MAC values buffer\r\n");
        return false;
    }

    return true;
}

// Placement counts pages back from the region's end and size counts forward from there. In a
// region of 128 pages, placement 2 and size 2 give pages 126 to 127. A size above the placement
// would run past the end, and a zero in either means unknown; both are refused.
bool findBootLoaderArea (const RegionGeometry& region, const BootLoaderPosition& position, BootLoaderArea& area)
{
    const auto pages = region.numPages, p = position.placement, s = position.size;

    if (region.pageSpan == 0 || p == 0 || s == 0 || p > pages || s > p)
        return false;

    // Taking off the partial page at the end puts the start on a page boundary, the same one that
    // firstPage names.
    const auto remainder = region.size % region.pageSpan;
    area.start = region.end - p * region.pageSpan - remainder;
    area.firstPage = pages - p;
    area.lastPage = pages - p + s - 1;
    area.atBeginning = region.size - p * region.pageSpan == remainder;
    return true;
}

// Only takes the mark away; the buffer stays as it is. Run after addApplicationCrc, it would undo
// the marks on erased pages that the CRC covers.
void skipEmptyPages (BootloaderHostOptions& options, FlashImage& image)
{
    for (auto& region : image.regions)
    {
        for (std::uint32_t page = 0; page < region.geometry.numPages; ++page)
        {
            if (! region.isPageUsed (page) ||
                ! allErased (region.buffer.data() + (std::size_t) page * region.geometry.pageBytes,
                             region.geometry.pageBytes))
                continue;

            region.markPage (page, false);

            if (options.verbose)
                logText (options, "Page %u is empty, disabling\r\n", page);
        }
    }
}

int writeApplicationVector (BootloaderHostOptions& options, FlashImage& image, const BootLoaderPosition& position)
{
    // A boot loader in the boot flash starts the application without a vector of ours.
    if (position.regionIndex != 0 || image.regions.empty())
        return 0;

    auto& region = image.regions[0];
    std::uint32_t vector = 0;

    if (! findVectorAddress (options, region, position, vector))
        return -1;

    // The place must still be erased, so data from the file is not overwritten. A second call is
    // refused as well, since it finds the first vector there.
    if (! allErased (region.buffer.data() + (vector - region.geometry.start), vectorBytes))
    {
        logText (options, "Detected instructions/data where application vector should be placed\r\n");
        return -1;
    }

    if (options.verbose)
    {
        BootLoaderArea area;
        findBootLoaderArea (region.geometry, position, area);
        logText (options, "Boot loader address: 0x%x\r\n", area.start);
        logText (options, "Application vector address: 0x%x\r\n", vector);
    }

    app_vector_move_32 (region, vector);
    return 0;
}

int addApplicationCrc (BootloaderHostOptions& options, FlashImage& image, const BootLoaderPosition& position)
{
    if (position.regionIndex != 0 || image.regions.empty())
    {
        logText (options, "An application crc can only be added for a boot loader in the first flash region, "
                          "aborting\r\n");
        return -1;
    }

    auto& region = image.regions[0];
    const auto& g = region.geometry;
    std::uint32_t vector = 0;

    if (! findVectorAddress (options, region, position, vector))
        return -1;

    BootLoaderArea area;
    findBootLoaderArea (g, position, area);
    // The CRC takes the 4 bytes right below the vector: 0x1D07DFF0 for a vector at 0x1D07DFF4.
    const auto crcAddress = vector - 4;
    // A boot loader on the region's first page pushes the application behind it: 2 pages of 0x1000
    // at 0x1D000000 make it start at 0x1D002000. Otherwise it starts with the region.
    const auto applicationStart = position.placement == g.numPages ? area.start + position.size * g.pageSpan : g.start;
    auto* buffer = region.buffer.data();

    if (! allErased (buffer + (crcAddress - g.start), 4) || applicationStart > crcAddress)
    {
        logText (options, "Detected instructions/data where CRC should be placed\r\n");
        return -1;
    }

    // Marks erased pages as well, because the CRC is worked out over their 0xFF bytes too and old
    // contents left in flash would not match it.
    for (auto page = region.pageOf (applicationStart); page <= region.pageOf (crcAddress); ++page)
        region.markPage (page, true);

    // Two passes leave out the CRC's own 4 bytes; the second carries on from the first one's
    // result.
    auto crc = updateApplicationCrc (0xFFFFFFFFu, buffer + (applicationStart - g.start), crcAddress - applicationStart);
    crc = updateApplicationCrc (crc, buffer + (vector - g.start), vectorBytes);

    logText (options,
             "Application crc: 0x%08x, calculated from 0x%x to 0x%x and from 0x%x to 0x%x, storead at 0x%x\r\n", crc,
             applicationStart, crcAddress, vector, vector + vectorBytes, crcAddress);

    // Stored low byte first: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        buffer[crcAddress - g.start + (std::uint32_t) i] = (std::uint8_t) (crc >> (8 * i));

    return 0;
}

// Has to run before checkBootLoaderPages to have an effect there: page 0 then no longer counts as
// an overlap. The boot loader's other pages keep their marks and are still checked.
void keepBootLoaderPageZero (BootloaderHostOptions& options, FlashImage& image, const BootLoaderPosition& position)
{
    if (position.regionIndex != 0 || image.regions.empty())
        return;

    auto& region = image.regions[0];
    BootLoaderArea area;

    if (findBootLoaderArea (region.geometry, position, area) && area.atBeginning && region.isPageUsed (0))
    {
        logText (options, "Boot loader is located at beginning of flash, disabling page 0.\r\n");
        region.markPage (0, false);
    }
}

int checkBootLoaderPages (BootloaderHostOptions& options, FlashImage& image, const BootLoaderPosition& position)
{
    // The negative case is tested first, as the cast to an unsigned type would turn it into a huge
    // index.
    if (position.regionIndex < 0 || (std::size_t) position.regionIndex >= image.regions.size())
    {
        logText (options, "The boot loader reports a flash region the device does not have, aborting\r\n");
        return -1;
    }

    auto& region = image.regions[(std::size_t) position.regionIndex];
    BootLoaderArea area;

    if (! findBootLoaderArea (region.geometry, position, area))
    {
        logText (options, "Boot loader placement/size %u/%u lies outside %s, aborting\r\n", position.placement,
                 position.size, region.geometry.name.c_str());
        return -1;
    }

    if (options.verbose)
        logText (options, "Boot loader location [pages]: %u-%u\r\n", area.firstPage, area.lastPage);

    // The first used page decides the result. When overlap is allowed the page stays marked; only
    // the refusal is dropped.
    for (auto page = area.firstPage; page <= area.lastPage; ++page)
    {
        if (! region.isPageUsed (page))
            continue;

        if (options.allowBootLoaderOverlap)
        {
            logText (options, "The hex file contains data that would overwrite the boot loader, ignoring\r\n");
            return 0;
        }

        logText (options, "The hex file contains data that would overwrite the boot loader, aborting\r\n");
        return -1;
    }

    return 0;
}
} // namespace bootloader
