// A PIC32 serial boot loader on a pseudo-terminal, for trying a firmware
// update without a glove: point the update at the port this prints. With
// --image FILE it first writes there a made-up firmware image that it takes.
// Ctrl+C ends it.
//
//   bootloader-sim [--image FILE] [--text] [--echo] [--id N] [--placement P --size S]
//                  [--no-placement] [--region 0|1] [--password TEXT]

#include "BootloaderTestSupport.h"
#include "PseudoTerminalBootloader.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

namespace
{
volatile std::sig_atomic_t stopRequested = 0;

void requestStop (int) { stopRequested = 1; }

int usage()
{
    std::fprintf (stderr, "usage: bootloader-sim [--image FILE] [--text] [--echo] [--id N] [--placement P --size S] "
                          "[--no-placement] [--region 0|1] [--password TEXT]\n");
    return 2;
}

/**
    Writes an Intel-HEX image of made-up bytes at the start of program flash,
    away from where the boot loader sits by default; no glove's firmware.
*/
bool writeImage (const std::string& path, const SimulatedBootloaderSettings& settings)
{
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file << bootloader_test::hexText ({ { settings.mainStart, bootloader_test::patternBytes (4096, 1) } });
    file.close();
    return ! file.fail();
}
} // namespace

int main (int argc, char** argv)
{
    SimulatedBootloaderSettings settings;
    std::string imagePath;

    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };

        if (option == "--text")
            settings.protocol = SimulatedBootloaderSettings::Protocol::text;
        else if (option == "--echo")
            settings.echo = true;
        else if (option == "--no-placement")
            settings.reportsPlacement = false;
        else if (const char* v = (option == "--id" || option == "--placement" || option == "--size" ||
                                  option == "--region" || option == "--password" || option == "--image")
                                     ? value()
                                     : nullptr)
        {
            if (option == "--image")
                imagePath = v;
            else if (option == "--password")
                settings.password = v;
            else if (option == "--id")
                settings.deviceId = (std::uint16_t) std::strtoul (v, nullptr, 0);
            else if (option == "--placement")
                settings.placement = (std::uint16_t) std::strtoul (v, nullptr, 0);
            else if (option == "--size")
                settings.size = (std::uint16_t) std::strtoul (v, nullptr, 0);
            else
                settings.region = std::atoi (v) != 0 ? 1 : 0;
        }
        else
            return usage();
    }

    if (! imagePath.empty() && ! writeImage (imagePath, settings))
    {
        std::fprintf (stderr, "The firmware image could not be written to %s\n", imagePath.c_str());
        return 1;
    }

    PseudoTerminalBootloader port (settings);

    if (port.getPortName().empty())
    {
        std::fprintf (stderr, "No pseudo-terminal could be had\n");
        return 1;
    }

    std::signal (SIGINT, requestStop);
    std::signal (SIGTERM, requestStop);

    std::printf ("Boot loader on %s\n", port.getPortName().c_str());

    if (! imagePath.empty())
        std::printf ("A firmware image it takes: %s\n", imagePath.c_str());

    std::fflush (stdout);

    int lastHellos = 0, lastRows = 0;
    std::size_t lastLines = 0;

    port.setActivityCallback (
        [&] (const SimulatedBootloader& b)
        {
            // Runs on the answering thread; the main thread only waits for the signal.
            if (b.getHellosAnswered() != lastHellos)
                std::printf ("Contacted by the host\n");

            // Once a page is written whole.
            const auto rowsPerPage = (int) (b.getSettings().pageBytes / b.getSettings().rowBytes);

            if (b.getWrittenRows() != lastRows && b.getWrittenRows() % rowsPerPage == 0)
                std::printf ("Erased %d pages, wrote %d rows\n", b.getErasedPages(), b.getWrittenRows());

            const auto lines = b.getTextLines().size();

            if (lines / 100 != lastLines / 100)
                std::printf ("Took %zu lines\n", lines);

            lastHellos = b.getHellosAnswered();
            lastRows = b.getWrittenRows();
            lastLines = lines;
            std::fflush (stdout);
        });

    while (stopRequested == 0)
        pause();

    return 0;
}
