#include "service/firmware/FirmwareUpdateSequence.h"

#include "devices/sensormodule/SensorModuleConnection.h"
#include "devices/sensormodule/SensorModuleScanning.h"
#include "service/bootloader/BootloaderHost.h"
#include "service/bootloader/FlashImage.h"
#include "service/bootloader/HexFile.h"
#include "service/firmware/FirmwareUpdatePause.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
// The glove's wrist controller and how its boot loader is reached.
constexpr const char* deviceName = "PIC32MZ0512EFE064";
constexpr std::uint32_t binaryProtocol = 1, uart = 8, baudRate = 115200;

// After the command the glove restarts, and its boot loader needs a moment before it answers on a port.
constexpr int bootloaderModeWaitMs = 5000;

bool contains (const std::string& name, const char* word)
{
    return juce::String::fromUTF8 (name.c_str()).containsIgnoreCase (word);
}

BootloaderHostOptions optionsForPort (const std::string& portName, std::FILE* hexStream)
{
    BootloaderHostOptions options;
    initBootloaderHostOptions (&options);
    options.bootLoaderType = binaryProtocol;
    options.deviceName = deviceName;
    options.hexFileStream = hexStream;
    options.commType = uart;
    options.portName = portName;
    options.baudRate = baudRate;
    options.writeMainFlash = true;
    return options;
}
} // namespace

bool FirmwareUpdateSequence::isUsableFirmwareFile (const juce::String& hexPath)
{
    if (! juce::File::isAbsolutePath (hexPath) || ! juce::File (hexPath).existsAsFile())
        return false;

    const auto table = bootloader::buildDeviceTable();
    const auto* device = bootloader::findDevice (table, deviceName);

    if (device == nullptr)
        return false;

    // The host's own reader, quietly: the same file fails here exactly where a run would fail on it.
    BootloaderHostOptions options;
    initBootloaderHostOptions (&options);
    options.hexFilePath = hexPath.toStdString();
    bootloader::FlashImage image;

    return bootloader::allocateImage (options, image, bootloader::deriveGeometry (*device)) &&
           bootloader::parseHexFile (options, image) == 0 && ! image.regions.empty() &&
           image.regions.front().usedPages > 0;
}

std::vector<std::string> FirmwareUpdateSequence::orderPortNames (std::vector<std::string> names)
{
    std::stable_partition (names.begin(), names.end(), [] (const std::string& name) { return contains (name, "usb"); });
    return names;
}

void FirmwareUpdateSequence::run (const std::shared_ptr<sensorlink::ConnectionConfig>& config,
                                  const juce::String& hexPath, Reporter& reporter)
{
    // Read once, before the glove is touched: the wizard deletes its copy of the
    // image when it closes, which may happen while this pass still tries ports.
    juce::MemoryBlock image;

    // An image that cannot be flashed must not even switch the glove into its boot loader.
    if (! isUsableFirmwareFile (hexPath) || ! juce::File (hexPath).loadFileAsData (image) || image.isEmpty())
    {
        reporter.failed ("Firmware update file was not valid");
        return;
    }

    reporter.updateProgress ("Opening Connection", false);

    // Freed at the end of the pass, after the ports have been tried.
    std::unique_ptr<sensorlink::SensorModuleConnection> connection;

    if (config != nullptr)
        connection = std::make_unique<sensorlink::SensorModuleConnection> (*config);

    if (connection == nullptr || connection->open() != 0)
    {
        reporter.failed ("Unable to open connection.");
        return;
    }

    reporter.updateProgress ("Sending Bootloader Command", false);

    // Any answer confirms it, whatever it says: the glove heard the command.
    if (! connection->sendCommand ("{\"bootloader\":null}").has_value())
    {
        reporter.failed ("Unable to confirm bootloader command.");
        return;
    }

    // The port is the boot loader's from now on.
    connection->close();
    reporter.updateProgress ("Waiting For Bootloader Mode", false);
    FirmwareUpdatePause::get().pause (bootloaderModeWaitMs);

    const auto names = orderPortNames (sensorlink::PortScanner::getPortNames());

    for (const auto& name : names)
    {
        if (contains (name, "bluetooth"))
            continue;

        reporter.updateProgress ("Attempting Upload on " + juce::String::fromUTF8 (name.c_str()), false);
        const std::unique_ptr<std::FILE, decltype (&std::fclose)> stream (
            ::fmemopen (image.getData(), image.getSize(), "rb"), &std::fclose);

        if (stream == nullptr)
            break;

        auto options = optionsForPort (name, stream.get());

        if (runBootloaderHost (&options) == 0)
        {
            reporter.updateProgress ("Update Complete", true);
            reporter.succeeded();
            return;
        }
    }

    reporter.failed ("Firmware update failed.");
}
