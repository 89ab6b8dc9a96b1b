// Fuzz target for the boot-loader host's Intel-HEX reader: the first byte
// picks the device whose flash the file fills, the rest is the file. A file
// that reads is written out again and read once more, and must give the same
// image.

#include "service/bootloader/BootloaderDeviceTable.h"
#include "service/bootloader/HexFile.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
bool readImage (std::FILE* file, const bootloader::DeviceEntry& device, bootloader::FlashImage& image)
{
    auto options = BootloaderHostOptions {};
    initBootloaderHostOptions (&options);
    options.hexFileStream = file;
    return bootloader::allocateImage (options, image, bootloader::deriveGeometry (device)) &&
           bootloader::parseHexFile (options, image) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;

    // The smaller devices of each family keep a run short.
    static const auto table = bootloader::buildDeviceTable();
    const auto& device = *bootloader::findDevice (table, data[0] % 2 == 0 ? "PIC32MX470F512H" : "PIC32MZ0512EFE064");
    std::vector<char> text (data + 1, data + size);

    auto* in = fmemopen (text.data(), text.size(), "rb");
    bootloader::FlashImage image;
    const auto read = readImage (in, device, image);
    std::fclose (in);

    if (! read)
        return 0;

    char* written = nullptr;
    std::size_t writtenSize = 0;
    auto* out = open_memstream (&written, &writtenSize);
    auto options = BootloaderHostOptions {};
    initBootloaderHostOptions (&options);
    options.hexFileStream = out;

    if (bootloader::exportHexFile (options, image, true, true) != 0)
        std::abort();

    std::fclose (out);
    auto* again = fmemopen (written, writtenSize, "rb");
    bootloader::FlashImage second;

    if (! readImage (again, device, second))
        std::abort();

    std::fclose (again);
    std::free (written);

    for (std::size_t r = 0; r < image.regions.size(); ++r)
        if (image.regions[r].buffer != second.regions[r].buffer)
            std::abort();

    return 0;
}
