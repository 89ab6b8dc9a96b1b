/*
 * Checks the host's defaults, its device table and its application CRC without opening a port. The
 * device tests look a controller up by name and feed it to deriveGeometry, which turns page and
 * row sizes in words into the byte addresses and counts that the writing code works with. The CRC
 * test builds the lookup table before its first checksum, an order the updates depend on. No state
 * passes between the tests except that CRC table.
 */
#include "service/bootloader/BootloaderCrc.h"
#include "service/bootloader/BootloaderDeviceTable.h"
#include "service/bootloader/BootloaderHostOptions.h"
#include "service/bootloader/FlashImage.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace bootloader;

// The fields are filled with other values first, so that a field the initialiser forgot would show
// up as a leftover instead of passing by luck.
TEST (BootloaderHostOptions, InitClearsEverythingAndSetsTheDefaults)
{
    BootloaderHostOptions options;
    options.bootLoaderType = 2;
    options.deviceName = "left over";
    options.verbose = options.writeMainFlash = options.addCrc = true;
    options.helloCommand = 0x42;
    options.portHandle = 12;
    options.resetBaudRate = 9600;

    initBootloaderHostOptions (&options);

    EXPECT_EQ (options.callback, nullptr);
    EXPECT_EQ (options.bootLoaderType, 0u);
    EXPECT_TRUE (options.deviceName.empty());
    EXPECT_FALSE (options.verbose || options.writeMainFlash || options.addCrc);
    EXPECT_EQ (options.portHandle, invalidBootloaderPort);
    EXPECT_EQ (options.resetBaudRate, 0u);
    EXPECT_EQ (options.commType, 0u);
    // The option itself stays 0 after the initialiser. The byte 0xC1 lives in defaultHelloCommand,
    // so code that sends the hello has to make the substitution.
    EXPECT_EQ (options.helloCommand, 0) << "0 stands for the hello byte 0xC1";
    EXPECT_EQ (defaultHelloCommand, 0xC1);
    EXPECT_EQ (options.helloTimeoutMs, 3000u);
    EXPECT_EQ (options.helloIntervalMs, 250u);
    EXPECT_EQ (options.responseTimeoutMs, 3000u);
    EXPECT_EQ (options.resetDelayMs, 500u);
    EXPECT_EQ (options.portSettleDelayMs, 0u);
}

TEST (BootloaderDeviceTable, HoldsTheFiveControllersWithTheirRegions)
{
    struct Expected
    {
        const char* name;
        std::uint32_t id;
        const char* family;
        int familyCode;
        std::uint32_t flashSize, pageWords, rowWords;
        const char* bootName;
        std::uint32_t bootSize;
    };

    // Page and row sizes are in words of 4 bytes. For the PIC32MX rows a page is 1024 * 4 = 0x1000
    // bytes, so 0x80000 bytes of flash make 128 pages of 8 rows. For the PIC32MZ rows a page is
    // 0x4000 bytes, so 0x80000 bytes make 32 pages and the 0x14000 bytes of boot flash make 5.
    const Expected expected[] = {
        { "PIC32MX470F512H", 695, "PIC32MX", 14, 0x80000, 1024, 128, "Boot flash", 0x3000 },
        { "PIC32MX470F512L", 696, "PIC32MX", 14, 0x80000, 1024, 128, "Boot flash", 0x3000 },
        { "PIC32MZ0512EFE064", 843, "PIC32MZ", 15, 0x80000, 4096, 512, "Boot flash 1", 0x14000 },
        { "PIC32MZ2048EFG100", 876, "PIC32MZ", 15, 0x200000, 4096, 512, "Boot flash 1", 0x14000 },
        { "PIC32MZ2048EFG124", 882, "PIC32MZ", 15, 0x200000, 4096, 512, "Boot flash 1", 0x14000 },
    };

    const auto table = buildDeviceTable();
    // The loop below looks up just the expected names, so this count is what catches a device
    // added to the table without a row here.
    ASSERT_EQ (table.size(), std::size (expected));

    for (auto& e : expected)
    {
        SCOPED_TRACE (e.name);
        const auto* device = findDevice (table, e.name);
        // A missing device has to end the test here, because the lines below dereference the
        // pointer.
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->id, e.id);
        EXPECT_EQ (device->family.name, e.family);
        EXPECT_EQ (device->family.code, e.familyCode);
        EXPECT_EQ (device->family.memoryBytesPerWord, 4u);
        EXPECT_EQ (device->family.hexBytesPerWord, 4u);
        EXPECT_EQ (device->family.addressUnitsPerWord, 4u);
        EXPECT_EQ (device->family.applicationVectorWords, 3u);
        EXPECT_FALSE (device->hasEeprom);
        EXPECT_EQ (device->getNumRegions(), 2);

        const auto geometry = deriveGeometry (*device);
        // Region 0 is program flash and region 1 boot flash. The size is asserted before either is
        // indexed.
        ASSERT_EQ (geometry.size(), 2u);
        EXPECT_EQ (geometry[0].name, "Main flash");
        EXPECT_EQ (geometry[0].start, 0x1D000000u);
        EXPECT_EQ (geometry[0].end, 0x1D000000u + e.flashSize);
        EXPECT_EQ (geometry[0].pageSpan, e.pageWords * 4);
        EXPECT_EQ (geometry[0].rowSpan, e.rowWords * 4);
        EXPECT_EQ (geometry[0].rowsPerPage, e.pageWords / e.rowWords);
        EXPECT_EQ (geometry[0].rowBytes, e.rowWords * 4);
        EXPECT_EQ (geometry[0].bufferBytes, e.flashSize);
        EXPECT_EQ (geometry[0].numPages, e.flashSize / (e.pageWords * 4));
        EXPECT_EQ (geometry[0].numRows, e.flashSize / (e.rowWords * 4));
        EXPECT_EQ (geometry[1].name, e.bootName);
        EXPECT_EQ (geometry[1].start, 0x1FC00000u);
        EXPECT_EQ (geometry[1].size, e.bootSize);
        EXPECT_EQ (geometry[1].numPages, e.bootSize / (e.pageWords * 4));
    }

    EXPECT_EQ (findDevice (table, "pic32mz0512efe064"), nullptr) << "names are matched exactly";
    EXPECT_EQ (get_row_size_divisor (findDevice (table, "PIC32MX470F512H")->family), 4u);
    EXPECT_EQ (get_row_size_divisor (findDevice (table, "PIC32MZ0512EFE064")->family), 16u);
}

TEST (BootloaderDeviceTable, AOneRegionDeviceNamesItsFlashFlash)
{
    // The table is a temporary that is gone after this statement, so the device is copied out of
    // it. The copy can then be changed without touching a shared table.
    auto device = *findDevice (buildDeviceTable(), "PIC32MX470F512H");
    // A region of size 0 counts as absent: the geometry shrinks to one entry, and its name changes
    // from "Main flash" to "Flash".
    device.regions[1].size = 0;

    const auto geometry = deriveGeometry (device);
    ASSERT_EQ (geometry.size(), 1u);
    EXPECT_EQ (geometry[0].name, "Flash");
}

TEST (BootloaderCrc, IsTheReflectedCrc32WithoutFinalInversion)
{
    initBootloaderCrcTable();
    initBootloaderCrcTable(); // again: changes nothing

    const auto* abc = reinterpret_cast<const std::uint8_t*> ("abc");
    // The result is the raw register: 0xCADBBE3D is the bitwise complement of 0x352441C2. A caller
    // that needs the standard CRC-32 has to invert it.
    EXPECT_EQ (updateApplicationCrc (0xFFFFFFFFu, abc, 3), 0xCADBBE3Du);
    EXPECT_EQ (~updateApplicationCrc (0xFFFFFFFFu, abc, 3), 0x352441C2u) << "the standard CRC-32 of abc";

    // In two steps, as the application's CRC runs over the code and then the vector.
    EXPECT_EQ (updateApplicationCrc (updateApplicationCrc (0xFFFFFFFFu, abc, 1), abc + 1, 2), 0xCADBBE3Du);
}
