// duver-glove-sim: a 2019 glove in software, for trying Korvel without the glove.

#include "support/SimulatedDuverGlove.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace
{
// The signal handlers write this and the loop in main reads it. volatile sig_atomic_t is the type
// the language lets a handler write and the interrupted code read back; volatile also keeps the
// loop from reusing an old value.
volatile std::sig_atomic_t interrupted = 0;

// The result doubles as the exit status: 2 for a wrong command line, apart from the 1 that main
// returns when the ports fail to open.
int usage()
{
    std::cerr << "Usage: duver-glove-sim [--usb] [options]\n"
                 "  --usb             speak SLIP-framed OSC on a pseudo-terminal and print its name\n"
                 "  --address IP      the address the glove reports (default 127.0.0.1, or 127.0.0.2 with --left)\n"
                 "  --command-port P  where it listens for commands (default: a free port)\n"
                 "  --ahoy-port P     where it hears \"/ahoy\" (default 24936)\n"
                 "  --answer-port P   where it answers \"/ahoy\" (default 28537)\n"
                 "  --port-base P     it streams to this plus its last address byte (default 8000)\n"
                 "  --name TEXT       its name (default \"Ondo Glove (Right) - AB12CD34\", or\n"
                 "                    \"Ondo Glove (Left) - AB12CD35\" with --left)\n"
                 "  --left            a left glove\n"
                 "  --rate HZ         frames per second (default 50)\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    SimulatedDuverGlove::Options options;
    // These record that the user gave a name or an address, which must then outlive the defaults
    // of the hand set after the loop.
    bool named = false, addressed = false;
    options.streamRateHz = 50;
    // The 4 s are 200 / 50 Hz, so they shrink or grow with --rate: at 100 Hz it is 2 s.
    options.streamButtonEvery = 200; // a press or a release every 4 s, for something to map

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Takes the argument after the current option and moves i on, so the loop does not read it
        // as an option too. With nothing left it ends the process with status 2 at once.
        auto value = [&]() -> std::string
        {
            if (i + 1 >= argc)
                std::exit (usage());

            return argv[++i];
        };

        // std::stoi and std::stod throw for text that is no number and for one out of range; both
        // end in the message below, with arg still naming the option.
        try
        {
            if (arg == "--usb")
                options.usb = true;
            else if (arg == "--address")
            {
                options.address = value();
                addressed = true;
            }
            else if (arg == "--command-port")
                options.commandPort = std::stoi (value());
            else if (arg == "--ahoy-port")
                options.ahoyPort = std::stoi (value());
            else if (arg == "--answer-port")
                options.answerPort = std::stoi (value());
            else if (arg == "--port-base")
                options.receivePortBase = std::stoi (value());
            else if (arg == "--name")
            {
                options.name = value();
                named = true;
            }
            else if (arg == "--left")
                options.left = true;
            else if (arg == "--rate")
                options.streamRateHz = std::stod (value());
            else
                return usage();
        }
        catch (const std::exception&)
        {
            std::cerr << "duver-glove-sim: " << arg << " needs a number\n";
            return usage();
        }
    }

    // Each hand is a glove of its own, with its own serial number and address; a left glove is named as one, as the
    // program lists gloves of a hand by their names.
    const auto address = options.address;
    // Copied before setHand, which may replace both. Waiting until all arguments are read makes
    // "--name X --left" and "--left --name X" give the same glove.
    const auto name = options.name;
    options.setHand (options.left);

    if (addressed)
        options.address = address;

    if (named)
        options.name = name;

    SimulatedDuverGlove glove (options);

    if (! glove.isRunning())
    {
        std::cerr << "duver-glove-sim: the ports could not be opened (is another glove simulator running?)\n";
        return 1;
    }

    // Which glove this is, first: two of them started side by side are told apart by their first lines.
    const auto glove2019 = std::string (options.left ? "A left" : "A right") + " 2019 glove, serial number " +
                           options.identity["/serialnumber"] + ", named \"" + options.name + "\"";

    // std::endl flushes, so a script reading this through a pipe gets the port at once, although
    // the program then runs on.
    if (options.usb)
        std::cout << "Serial port: " << glove.getPortName() << " (" << glove2019 << ")" << std::endl;
    else
        std::cout << glove2019 << ", at " << options.address << ": listening for \"/ahoy\" on UDP port "
                  << options.ahoyPort << ", commands on " << glove.getCommandPort() << std::endl;

    // Lambdas without captures convert to the plain function pointers that std::signal takes. They
    // set the flag and leave the work to main.
    std::signal (SIGINT, [] (int) { interrupted = 1; });
    std::signal (SIGTERM, [] (int) { interrupted = 1; });

    // Main has nothing else to do but look at the flag every 100 ms. Leaving the loop by a normal
    // return lets the glove's destructor run, which the signals' default action would skip.
    while (interrupted == 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (100));

    return 0;
}
