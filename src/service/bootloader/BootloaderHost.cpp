/*
 * Runs one boot-loader job from a set of options: write flash, read flash to a hex file, or only
 * identify the device. runBootloaderHost() picks the protocol, and for the binary one BinaryRun
 * goes through device lookup, option check, file parsing, reset, port opening and contact before
 * it writes or reads. Those steps share the run, which holds the image, the geometry and the boot
 * loader's properties, and later steps rely on what earlier ones put there. A step reports failure
 * as -1, which ends the sequence, and execute() then releases the image and the port in one place.
 */
#include "service/bootloader/BootloaderHost.h"

#include "service/bootloader/BootloaderBinaryProtocol.h"
#include "service/bootloader/BootloaderComm.h"
#include "service/bootloader/BootloaderTextProtocol.h"
#include "service/bootloader/HexFile.h"

namespace bootloader
{
namespace
{
/** The packet buffer holds a row of at most this many bytes. */
constexpr std::uint32_t maxRowBytes = 2048;

bool isWriteOperation (const BootloaderHostOptions& o)
{
    return o.writeMainFlash || o.writeAuxFlash || o.writeEeprom || o.writeConfigs;
}

bool isReadOperation (const BootloaderHostOptions& o) { return o.readMainFlash || o.readAuxFlash || o.readEeprom; }

/** The binary-protocol run, from its begin event to its end event. */
class BinaryRun
{
public:
    explicit BinaryRun (BootloaderHostOptions& o) : run (o), options (o) {}

    // Every early return in steps() comes back here, so the image is released, a port the run
    // opened is closed, and runEnds follows runBegins whatever failed.
    int execute()
    {
        emitEvent (options, BootloaderEvent::runBegins, 1);
        const auto result = steps();

        run.image = FlashImage {};
        closeRunPort (run);
        emitEvent (options, BootloaderEvent::runEnds, result == 0 ? 1 : 0);
        return result;
    }

private:
    BootloaderRun run;
    BootloaderHostOptions& options;

    int steps()
    {
        run.deviceTable = buildDeviceTable();

        if (options.deviceName.empty())
            return failWith ("A device must be specified\r\n");

        // Points into run.deviceTable, so that table must stay unchanged while the run uses the
        // device.
        run.device = findDevice (run.deviceTable, options.deviceName);

        if (run.device == nullptr)
        {
            logText (options, "Unknown device: %s\r\n", options.deviceName.c_str());
            return -1;
        }

        if (! options.identifyOnly)
            run.geometry = deriveGeometry (*run.device);

        if (validate_options (run) != 0)
            return -1;

        if (! options.identifyOnly)
        {
            if (! allocateImage (options, run.image, run.geometry))
                return -1;

            // The file is parsed before the port is opened, so a bad file ends the run with the
            // device untouched.
            if (isWriteOperation (options) && prepareWrite() != 0)
                return -1;
        }

        // The order matters: after a reset at another bit rate the port is closed,
        // openWorkingPort() opens it again, and contact() needs it open.
        if (reset() != 0 || openWorkingPort() != 0 || contact() != 0)
            return -1;

        if (isWriteOperation (options))
            return write();

        if (isReadOperation (options))
            return read();

        // Reached for identifyOnly: validate_options() wants exactly one kind of operation, and
        // prepareWrite() fails when it has cleared the last write flag.
        return 0;
    }

    /** Parses the file and drops the write operations it has no data for. */
    int prepareWrite()
    {
        if (parseHexFile (options, run.image) != 0)
            return failWithEvent (BootloaderEvent::hexFileParsed);

        if (options.skipEmptyPages)
            skipEmptyPages (options, run.image);

        emitEvent (options, BootloaderEvent::hexFileParsed, 1);

        if (run.image.encrypted)
        {
            const struct
            {
                bool set;
                const char* name;
            } refused[] = { { options.addCrc, "add CRC" },
                            { options.skipEmptyPages, "dont write empty pages" },
                            { options.keepApplicationVector, "dont move application vector" },
                            { options.keepResetVector, "dont set reset/bl vector" } };
            bool accepted = true;

            for (auto& option : refused)
            {
                if (option.set)
                {
                    logText (options, "Invalid settings for encrypted hex files: %s", option.name);
                    accepted = false;
                }
            }

            if (! accepted)
                return -1;
        }

        auto& regions = run.image.regions;
        // Clears the caller's own flag through the reference, and write() later reads that same
        // flag. With both flash operations selected and data only for region 0, the aux flag is
        // cleared and the run goes on with main flash.
        const auto dropRegion = [&] (bool& operation, std::size_t index)
        {
            if (operation && (index >= regions.size() || regions[index].usedPages == 0))
            {
                logText (options, "There is no %s data to write\r\n",
                         index < regions.size() ? regions[index].geometry.name.c_str() : "aux");
                operation = false;
            }
        };

        dropRegion (options.writeMainFlash, 0);
        dropRegion (options.writeAuxFlash, 1);

        // No device of the table has EEPROM or configuration words outside its flash regions.
        if (options.writeEeprom)
        {
            logText (options, "There are no eeprom words to write\r\n");
            options.writeEeprom = false;
        }

        if (options.writeConfigs)
        {
            logText (options, "There are no configuration words to write\r\n");
            options.writeConfigs = false;
        }

        // Dropping one operation is no failure; dropping the last one is.
        if (! isWriteOperation (options))
            return failWith ("There is nothing to do, specify an operation\r\n");

        return 0;
    }

    int reset()
    {
        if (options.resetCommand.empty() && ! options.resetByDtr && ! options.resetByRts)
            return 0;

        // Zero means the working rate, and then the port stays open for openWorkingPort(). With
        // 9600 here and 115200 as baudRate, a port opened by name is closed after the reset and
        // opened anew.
        if (options.resetBaudRate == 0)
            options.resetBaudRate = options.baudRate;

        const auto opened = openRunPort (run, options.resetBaudRate);
        emitEvent (options, BootloaderEvent::resetPortOpened, opened == 0 ? 1 : 0);

        if (opened != 0)
            return -1;

        const auto done = ! options.resetCommand.empty() ? sendResetCommand (run) : performResetPulse (run);
        emitEvent (options, BootloaderEvent::resetPerformed, done == 0 ? 1 : 0);

        if (done != 0)
            return -1;

        // The boot loader speaks at the working bit rate: the port opens again at that rate.
        if (options.resetBaudRate != options.baudRate)
            closeRunPort (run);

        return 0;
    }

    int openWorkingPort()
    {
        // No name means that the caller supplied an open handle, since validate_options() demands
        // exactly one of the two.
        if (options.portName.empty())
            return 0;

        const auto opened = openRunPort (run, options.baudRate);
        emitEvent (options, BootloaderEvent::portOpened, opened == 0 ? 1 : 0);
        return opened;
    }

    int contact()
    {
        // Properties handed in by the caller replace both the auto-baud step and the hello
        // exchange, yet the device check below still applies.
        if (options.contactedBootLoader != nullptr)
            run.properties = *options.contactedBootLoader;

        const auto contacted = options.contactedBootLoader != nullptr ||
                               ((! options.autoBaud || synchroniseAutoBaud (run, options.helloTimeoutMs) == 0) &&
                                send_hello_get_bl_properties (run) == 0);
        emitEvent (options, BootloaderEvent::bootLoaderContacted, contacted ? 1 : 0);

        if (! contacted)
            return -1;

        // Only the low 16 bits are compared: for id 876 (0x36C), a report of 0x1036C also matches.
        const auto reported = run.properties.deviceId & 0xFFFFu, expected = run.device->id & 0xFFFFu;

        if (reported != expected)
        {
            logText (options, "Wrong device found: %d (0x%x), expected %d (0x%x)\r\n", (int) reported, reported,
                     (int) expected, expected);
            emitEvent (options, BootloaderEvent::wrongDevice, 0);
            return -1;
        }

        return 0;
    }

    // Checks and patches happen in memory first and packets come last, so a refusal up to
    // checkBootLoaderPages() leaves the flash as it was.
    int write()
    {
        auto& image = run.image;
        const auto& properties = run.properties;

        // Together with the test further down, this makes the encryption of the file and of the
        // boot loader agree; the two mixed cases differ only in the text.
        if (properties.expectsEncryptedData && ! image.encrypted)
            return refuse (BootloaderEvent::securityMismatch, "The boot loader expects encrypted data, aborting\r\n");

        if (properties.placement == 0 || properties.size == 0)
            return refuse (BootloaderEvent::propertiesUnknown,
                           "Unknown boot loader properties, please specify placement and size using the --blplp and "
                           "--blsizep arguments, aborting\r\n");

        if (image.encrypted && ! properties.expectsEncryptedData)
            return refuse (BootloaderEvent::securityMismatch, "The boot loader expects unencrypted data, aborting\r\n");

        if (properties.expectsMacValues && ! image.hasMacValues)
            return refuse (BootloaderEvent::securityMismatch,
                           "The boot loader expects signed data (MAC values), aborting\r\n");

        // Unlike missing MAC values, surplus ones are no reason to stop: the flag stays false and
        // the warning below is logged.
        run.sendMacValues = properties.expectsMacValues;

        if (image.hasMacValues && ! properties.expectsMacValues)
            logText (options, "Warning: the boot loader expects unsigned data, ignoring MAC values in hex file\r\n");

        const auto position = run.getBootLoaderPosition();

        if (position.regionIndex >= (int) image.regions.size())
            return refuse (BootloaderEvent::propertiesUnknown,
                           "The boot loader reports a flash region the device does not have, aborting\r\n");

        // The vector goes in before the CRC is added, so the CRC step sees the image with its
        // vector in place. Encrypted images skip all three changes, but the page check after them
        // applies to both kinds.
        if (! image.encrypted)
        {
            // The reset/boot-loader vector needs no change for the 32-bit families.
            if ((! options.keepApplicationVector && writeApplicationVector (options, image, position) != 0) ||
                (options.addCrc && addApplicationCrc (options, image, position) != 0))
                return -1;

            keepBootLoaderPageZero (options, image, position);
        }

        if (checkBootLoaderPages (options, image, position) != 0)
            return failWithEvent (BootloaderEvent::securityMismatch);

        // The password goes first, then the IV counter, then the regions; each is sent only when
        // it applies, and a failure stops the run before the first erase.
        if ((! options.password.empty() && sendPassword (run) != 0) || (image.encrypted && sendIvCounter (run) != 0))
            return -1;

        const struct
        {
            bool selected;
            int region;
            int event;
        } regions[] = { { options.writeMainFlash, 0, BootloaderEvent::mainFlashWritten },
                        { options.writeAuxFlash, 1, BootloaderEvent::auxFlashWritten } };

        // Main flash goes first and a failure ends the loop, so main flash can already be written
        // when the second region fails.
        for (auto& region : regions)
        {
            if (! region.selected)
                continue;

            const auto written = writeRegion (run, region.region);
            emitEvent (options, region.event, written == 0 ? 1 : 0);

            if (written != 0)
                return failWith ("Write failed\r\n");
        }

        logText (options, "Write successfully completed\r\n");
        return 0;
    }

    int read()
    {
        if (! options.password.empty() && sendPassword (run) != 0)
            return failWith ("Read failed\r\n");

        const struct
        {
            bool selected;
            int region;
        } regions[] = { { options.readMainFlash, 0 }, { options.readAuxFlash, 1 } };

        for (auto& region : regions)
        {
            if (! region.selected)
                continue;

            const auto done = readRegion (run, region.region);
            emitEvent (options, BootloaderEvent::regionRead, done == 0 ? 1 : 0);

            if (done != 0)
                return failWith ("Read failed\r\n");
        }

        logText (options, "Read successfully completed\r\n");
        // Reached when every selected region was read, so a failed read exports nothing. The
        // result of the export becomes the result of the run.
        return exportHexFile (options, run.image, options.readMainFlash, options.readAuxFlash);
    }

    int failWith (const char* text)
    {
        logText (options, "%s", text);
        return -1;
    }

    int failWithEvent (int event)
    {
        emitEvent (options, event, 0);
        return -1;
    }

    int refuse (int event, const char* text)
    {
        logText (options, "%s", text);
        emitEvent (options, event, 0);
        return -1;
    }
};
} // namespace

// Goes through all the checks and logs each broken rule instead of stopping at the first; the
// result is -1 if one or more failed. A run without a device skips the device checks.
int validate_options (BootloaderRun& run)
{
    auto& o = run.options;
    bool valid = true;
    const auto broken = [&] (const char* text)
    {
        logText (o, "%s", text);
        valid = false;
    };

    // The limit is inclusive: the PIC32MZ rows of 512 words at 4 bytes are exactly 2048 bytes and
    // pass.
    if (run.device != nullptr && run.device->regions[0].rowWords * run.device->family.memoryBytesPerWord > maxRowBytes)
        broken ("Row buffer is no large enough.\r\n");

    if (o.bootLoaderType == 0)
        broken ("Boot loader type not specified.\r\n");

    const auto hasName = ! o.portName.empty(), hasHandle = o.portHandle != invalidBootloaderPort;

    if (! hasName && ! hasHandle)
        broken ("Both port name and port file descriptor are empty.\r\n");

    // Writes the default back, so the baud rate test below and the port operations see UART.
    if (o.commType == 0)
    {
        logText (o, "Comm. type not specified, assuming UART\r\n");
        o.commType = commTypeUart;
    }
    else if (o.commType < commTypeUart)
    {
        broken ("Unsupported communication type specified\r\n");
    }
    else if (o.commType > commTypeUart)
    {
        broken ("No communication specified");
    }

    if (o.commType == commTypeUart && o.baudRate == 0)
        broken ("Please specify a baud rate: --baudrate ...\r\n");

    if (! hasName && ! hasHandle)
        broken ("Both port_fd and port_name cannot be empty.\r\n");
    else if (hasName && hasHandle)
        broken ("Both port name and port file descriptor cannot be specified.\r\n");

    if ((! o.resetCommand.empty() ? 1 : 0) + (o.resetByDtr ? 1 : 0) + (o.resetByRts ? 1 : 0) > 1)
        broken ("Only one type of reset is allowed.\r\n");

    if ((o.bootLoaderPlacement != 0) != (o.bootLoaderSize != 0))
        broken ("Both or none of boot loader placement and size must be specified.");

    if (o.skipEmptyPages && o.addCrc)
        broken ("Dont write empty pages cannot be used when adding CRC.");

    // The count is of groups, not flags: main and aux flash in one write are one kind, while a
    // write with identifyOnly makes two.
    const auto write = isWriteOperation (o), read = isReadOperation (o);
    const auto kinds = (write ? 1 : 0) + (read ? 1 : 0) + (o.identifyOnly ? 1 : 0);

    if (kinds > 1)
        broken ("Only one type of operation can be specified\r\n");

    if ((write || read) && o.hexFilePath.empty() && o.hexFileStream == nullptr)
        broken ("No filename or file descriptor specified.\r\n");

    if (kinds == 0)
        broken ("Nothing to do, select an operation\r\n");

    if (run.device != nullptr)
    {
        if ((o.writeAuxFlash || o.readAuxFlash) && run.device->getNumRegions() < 2)
            broken ("Aux/boot flash operation selected on a device without aux/boot flash\r\n");

        if ((o.writeEeprom || o.readEeprom) && ! run.device->hasEeprom)
            broken ("EEPROM operation selected on a device without EEPROM\r\n");
    }

    return valid ? 0 : -1;
}
} // namespace bootloader

int runBootloaderHost (BootloaderHostOptions* options)
{
    if (options == nullptr)
        return -1;

    // Type 0 and unknown types end before a run exists, so no runBegins event is sent for them.
    switch (options->bootLoaderType)
    {
        case 0: bootloader::logText (*options, "Boot loader not specified.\r\n"); return -1;
        case 1: return bootloader::BinaryRun (*options).execute();
        case 2: return bootloader::runTextProtocol (*options);
        default: bootloader::logText (*options, "Unknown boot loader type specified.\r\n"); return -1;
    }
}
