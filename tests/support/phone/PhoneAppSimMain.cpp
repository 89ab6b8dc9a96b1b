// phone-app-sim: the Sondi phone app in software, for trying Korvel's phone device without a phone.

#include "support/SimulatedPhoneApp.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include <signal.h>

namespace
{
// Shared between the signal handler and the loop in main, hence the type that a handler may write.
volatile std::sig_atomic_t interrupted = 0;

int usage()
{
    std::cerr << "Usage: phone-app-sim [options]\n"
                 "  --id TEXT          the phone's id (default sim-phone-1)\n"
                 "  --name TEXT        the phone's name (default \"Simulated Phone\")\n"
                 "  --port P           where it listens for Korvel (default 24990)\n"
                 "  --korvel-port P    where Korvel listens for phones (default 24991)\n"
                 "  --rate HZ          frames a second once Korvel asks for data (default 50)\n"
                 "  --stamp            prints \"sent NS\" for each frame, when it left on the steady clock\n"
                 "  --answer-only      answers Korvel's call-out only, without announcing itself\n"
                 "It announces itself to Korvel on this machine every second; choose it in the\n"
                 "phone device's connection window.\n";
    return 2;
}
} // namespace

// Reads the options, starts the phone, then goes round every 100 ms to print what the phone has
// gathered until a signal sets the flag.
int main (int argc, char** argv)
{
    SimulatedPhoneApp::Options options;
    // Set before parsing so that --answer-only can override it with 0, the value that also selects
    // the other wording of the start-up message.
    options.announceIntervalMs = 1000;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Consumes the following argument by moving i, and exits with the usage text if there is
        // none.
        auto value = [&]() -> std::string
        {
            if (i + 1 >= argc)
                std::exit (usage());

            return argv[++i];
        };

        // Catches what std::stoi and std::stod throw for a value that isn't a number or doesn't
        // fit.
        try
        {
            if (arg == "--id")
                options.id = value();
            else if (arg == "--name")
                options.name = value();
            else if (arg == "--port")
                options.port = std::stoi (value());
            else if (arg == "--korvel-port")
                options.korvelPort = std::stoi (value());
            else if (arg == "--rate")
                options.rateHz = std::stod (value());
            else if (arg == "--stamp")
                options.stampFrames = true;
            else if (arg == "--answer-only")
                options.announceIntervalMs = 0;
            else
                return usage();
        }
        catch (const std::exception&)
        {
            return usage();
        }
    }

    SimulatedPhoneApp phone (options);

    if (! phone.isRunning())
    {
        std::cerr << "phone-app-sim: cannot listen on UDP port " << options.port << "\n";
        return 1;
    }

    // The port printed comes from the phone object rather than from the options.
    std::cout << "Phone app \"" << options.name << "\" (id " << options.id << ") on UDP port " << phone.getPort()
              << (options.announceIntervalMs > 0 ? ", announcing itself every second to Korvel at"
                                                 : ", answering Korvel's call-out from")
              << " 127.0.0.1:" << options.korvelPort << ". In Korvel, add \"Sondi\", press its tile's connect button "
              << "and choose \"" << options.name << "\". Ctrl+C ends it." << std::endl;

    // A write the signal interrupts is not restarted, so that output to a reader that stopped reading does not keep
    // it from ending.
    struct sigaction action
    {
    };
    // The empty braces above zero the whole record, so SA_RESTART is not among its flags; that is
    // what leaves an interrupted write unrestarted.
    action.sa_handler = [] (int) { interrupted = 1; };
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
    // Number of commands already printed. It lives outside the loop because getCommands is read as
    // a list that keeps its earlier entries.
    size_t shown = 0;

    while (! interrupted)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        const auto commands = phone.getCommands();

        // Prints just the new tail: with shown at 2 and five commands, entries 2, 3 and 4 are
        // printed and shown ends at 5, so a round without news prints nothing.
        for (; shown < commands.size(); ++shown)
            std::cout << "Korvel sent " << commands[shown].getAddress()
                      << (commands[shown].getAddress() == "/send/me/data" ? ": streaming" : "") << std::endl;

        // Stamps come out in batches, one batch a round, but each line shows the stored stamp and
        // not the time of printing.
        for (const auto sent : phone.takeFrameStamps())
            std::cout << "sent " << sent << "\n";

        // One flush a round serves all the stamp lines, which end in a plain newline, and gets
        // them to a reader on a pipe without waiting for the buffer to fill.
        std::cout.flush();
    }

    return 0;
}
