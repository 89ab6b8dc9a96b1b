#pragma once

#include "BootloaderTestSupport.h"
#include "SimulatedBootloader.h"
#include "SimulatedSerialDriver.h"

#include "service/bootloader/BootloaderHost.h"

/**
    A boot-loader host run against a simulated boot loader through the driver
    double and the manual clock: everything happens at once and in order. The
    options start as the program's firmware update sets them (binary protocol,
    PIC32MZ0512EFE064, UART at 115200 baud, write main flash).
*/
struct SimulatedLine
{
    explicit SimulatedLine (SimulatedBootloaderSettings settings = {}) : bootloader (std::move (settings)) {}

    /** Writes the text as the run's hex file. */
    void useFile (const std::string& text) { options.hexFilePath = folder.write ("image.hex", text).string(); }

    int run() { return runBootloaderHost (&options); }

    static BootloaderHostOptions programOptions()
    {
        auto o = bootloader_test::defaultOptions();
        o.bootLoaderType = 1;
        o.deviceName = "PIC32MZ0512EFE064";
        o.commType = 8;
        o.portName = "ttySIM0";
        o.baudRate = 115200;
        o.writeMainFlash = true;
        return o;
    }

    ManualBootloaderClock clock;
    SimulatedBootloader bootloader;
    SimulatedSerialDriver driver { clock, &bootloader };
    ScopedBootloaderSystem system { &driver, &clock };
    bootloader_test::TemporaryDirectory folder;
    BootloaderHostOptions options = programOptions();
    bootloader_test::HostRecorder recorder { options };
};
