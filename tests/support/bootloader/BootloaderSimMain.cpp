// A PIC32 serial boot loader on a pseudo-terminal, for trying a firmware
// update without a glove: point the update at the port this prints. Ctrl+C
// ends it.
//
//   bootloader-sim [--text] [--echo] [--id N] [--placement P --size S]
//                  [--no-placement] [--region 0|1] [--password TEXT]

#include "PseudoTerminalBootloader.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace
{
volatile std::sig_atomic_t stopRequested = 0;

void requestStop (int) { stopRequested = 1; }

int usage()
{
    std::fprintf (stderr, "usage: bootloader-sim [--text] [--echo] [--id N] [--placement P --size S] "
                          "[--no-placement] [--region 0|1] [--password TEXT]\n");
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    SimulatedBootloaderSettings settings;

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
                                  option == "--region" || option == "--password")
                                     ? value()
                                     : nullptr)
        {
            if (option == "--password")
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

    PseudoTerminalBootloader port (settings);

    if (port.getPortName().empty())
    {
        std::fprintf (stderr, "No pseudo-terminal could be had\n");
        return 1;
    }

    std::signal (SIGINT, requestStop);
    std::signal (SIGTERM, requestStop);

    std::printf ("Boot loader on %s\n", port.getPortName().c_str());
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
