// sensorlink-sim: a sensor module in software, for trying Korvel (or the
// sensor connection library) without hardware.

#include "SimulatedModule.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace
{
// A signal handler may write a volatile variable of this type, so the handlers only set it and
// main's loop looks at it.
volatile std::sig_atomic_t interrupted = 0;

/**
    Standard output, written by a thread of its own: a reader who falls behind
    (a pipe nobody empties, a terminal paused with Ctrl+S) holds up only that
    thread, never the module's, which goes on streaming and answering.
*/
class LinePrinter
{
public:
    // The detached thread keeps using this object, so a LinePrinter must never be destroyed; main
    // allocates one and does not delete it.
    LinePrinter()
    {
        std::thread ([this] { run(); }).detach();
    }

    /** Prints this line, then what was printed before it, and everything from now on. */
    void begin (std::string firstLine)
    {
        {
            std::lock_guard guard (lock);
            // At the front, because the module's thread may have queued lines already: a waiting
            // "Received" line still comes out after the description.
            waiting.push_front (std::move (firstLine));
            begun = true;
        }

        wake.notify_one();
    }

    // Only queues the line and returns, so the module's thread can call it without waiting for the
    // reader.
    void print (std::string line)
    {
        {
            std::lock_guard guard (lock);

            // Held back this far, the reader is gone for good: what follows is counted, not kept.
            if (waiting.size() >= maxWaiting)
            {
                // No wake-up is needed: the queue is not empty, so run finds the count when it
                // next looks.
                ++dropped;
                return;
            }

            waiting.push_back (std::move (line));
        }

        wake.notify_one();
    }

private:
    // Bounds the memory a stuck reader can cost. If 100005 lines arrive while none is taken,
    // 100000 are kept and 5 counted.
    static constexpr std::size_t maxWaiting = 100000;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::string> waiting;
    std::size_t dropped = 0;
    bool begun = false;

    // Takes all waiting lines at once and writes them with lock released, so that print never
    // waits for a slow reader. It never returns.
    void run()
    {
        for (;;)
        {
            std::string text;

            {
                std::unique_lock guard (lock);
                wake.wait (guard, [this] { return begun && (! waiting.empty() || dropped != 0); });

                while (! waiting.empty())
                {
                    text += waiting.front() + "\n";
                    waiting.pop_front();
                }

                // The note follows the kept lines because those left out were newer. Resetting the
                // count makes each note cover only the losses since the one before.
                if (dropped != 0)
                    text += "(" + std::to_string (dropped) + " lines left out: the output was not read in time)\n";

                dropped = 0;
            }

            for (std::size_t done = 0; done < text.size();)
            {
                // The system may take only a part, so done moves on by what went out: 4096 of
                // 10000 bytes leave 5904 for the next round. An interrupted call is tried again;
                // any other error gives up this batch, and the thread waits for the next.
                const auto n = ::write (STDOUT_FILENO, text.data() + done, text.size() - done);

                if (n > 0)
                    done += (std::size_t) n;
                else if (n < 0 && errno != EINTR)
                    break;
            }
        }
    }
};

/** A number as a person writes it: 0.7, not 0.700000. */
std::string number (float value)
{
    // The default stream format rounds to six significant digits, which hides that 0.7f is not
    // exactly 0.7.
    std::ostringstream text;
    text << value;
    return text.str();
}

/** A line the host sent, as a person reads it: bytes that are not printable as \xNN. */
std::string receivedLine (const std::string& line)
{
    std::string text = "Received ";

    // Taken as unsigned, so that bytes from 0x80 up do not compare as negative. They pass
    // unchanged, which keeps UTF-8 text readable.
    for (const unsigned char c : line)
    {
        if (c >= 0x20 && c != 0x7f)
        {
            text += (char) c;
        }
        else
        {
            char escaped[8];
            // Two digits even for small values: a carriage return becomes \x0D.
            std::snprintf (escaped, sizeof (escaped), "\\x%02X", c);
            text += escaped;
        }
    }

    return text;
}

/** Whether the line is Enter alone (a terminal may add a carriage return); spaces or a tab typed before it are not. */
bool isEnterAlone (const std::string& line) { return line.empty() || line == "\r"; }

const char* const gloveHelp = "Enter alone presses or releases the button; \"flex 0.7\" bends every finger to 0.7 "
                              "(0 straight to 1 bent). Ctrl+C ends it.";
const char* const moduleHelp = "Enter alone presses or releases button A. Ctrl+C ends it.";

/** What a line typed to the glove asks for. */
struct GloveLine
{
    enum Kind
    {
        pressing, // Enter alone
        bending,  // "flex V", V from 0 to 1
        answering // anything else: answered with the text, nothing done
    };

    // Decides which other field counts: flex only for bending, answer only for answering.
    Kind kind;
    float flex = 0.0f;
    std::string answer;
};

// Sorts a typed line without acting on it, which is left to the caller. "flex" without a space
// after it gets the help text. The number must fill the rest of the line and lie from 0 to 1, both
// ends included.
GloveLine readGloveLine (const std::string& line)
{
    if (isEnterAlone (line))
        return { GloveLine::pressing, 0.0f, {} };

    const std::string word = "flex ";
    // Leaves blanks and a carriage return off the end: for "flex 0.7\r" end is 8. A line of blanks
    // only gives npos + 1, which is 0, and then fails the prefix test.
    const auto end = line.find_last_not_of (" \t\r") + 1;

    if (line.rfind (word, 0) != 0)
        return { GloveLine::answering, 0.0f, gloveHelp };

    // With only blanks after the word, end is 4 and the length wraps round to a huge number.
    // substr then takes what is left of the line, empty or blank, and the check below refuses it.
    const auto text = line.substr (word.size(), end - word.size());
    char* stop = nullptr;
    // strtof reports a number out of range through errno and does not reset it on success, so an
    // old value must be cleared first.
    errno = 0;
    const auto value = std::strtof (text.c_str(), &stop);

    // stop must have reached the end, so that "0.5x" is refused and not read as 0.5. isfinite
    // catches nan and inf, which strtof accepts.
    if (text.empty() || stop != text.c_str() + text.size() || errno != 0 || ! std::isfinite (value))
        return { GloveLine::answering, 0.0f,
                 "flex wants a number from 0 (straight) to 1 (bent), such as \"flex 0.7\"" };

    if (value < 0.0f || value > 1.0f)
        return { GloveLine::answering, 0.0f,
                 "flex " + text +
                     " is outside 0 to 1: 0 is a straight finger, 1 a bent one; the fingers stay as they were" };

    return { GloveLine::bending, value, {} };
}

// Writes to standard error, so that standard output carries only LinePrinter's lines. The 2
// becomes the exit status, which tells a wrong command line from the 1 of a module that failed to
// start.
int usage()
{
    std::cerr << "Usage: sensorlink-sim (--tcp PORT | --udp PORT[:HOST_PORT] | --pty) [options]\n"
                 "  --tcp PORT        listen for the host on 127.0.0.1:PORT\n"
                 "  --udp PORT[:HOST] receive on 127.0.0.1:PORT; stream to HOST (default: whoever sent last)\n"
                 "  --pty             make a pseudo-terminal and print the name the host opens\n"
                 "  --binary          stream the binary form instead of text\n"
                 "  --rate HZ         messages per second of each type (default 100)\n"
                 "  --seconds S       stream this long, then stay silent (default: until stopped)\n"
                 "  --interface TEXT  the interface a ping reports (USB, Bluetooth or other; default USB)\n"
                 "  --name TEXT       the device name a ping reports\n"
                 "  --sn TEXT         the serial number a ping reports\n"
                 "  --quiet           answer no commands and no ping\n"
                 "  --glove           play a 2025 glove: quaternion, inertial, battery, flex and button lines\n"
                 "                    (Enter alone presses or releases the button; \"flex 0.7\" bends every\n"
                 "                    finger to 0.7 at once, from 0 straight to 1 bent); it answers version\n"
                 "                    queries, the self test, LED, vibration, status-LED and sleep commands\n"
                 "  --firmware TEXT   the firmware version the glove states (default v1.3.2)\n"
                 "  --refuse-sleep    the glove answers \"shipping_mode_enabled\" with false\n"
                 "  --buttons         play an IMU Module's buttons: each Enter alone presses the module's own\n"
                 "                    button, which sends \"Button pressed.\", and presses or releases\n"
                 "                    button A on its accessory line\n"
                 "  --announce [PORT] announce the module on 127.0.0.1:PORT (default 10000) twice a second\n"
                 "  --stamp           for each press or flex, print \"sent NANOSECONDS\" (the steady clock)\n"
                 "                    instead of a sentence, so that a test can time what follows\n"
                 "  --print-commands  print each command the host sends as it arrives, \"Received\" and its\n"
                 "                    text: a glove shows {\"led\":\"#FF0000\"} for its LED turned red and\n"
                 "                    {\"accessory\":\"119\\n\"} for vibration effect 119\n"
                 "Try Korvel with a simulated 2025 glove:\n"
                 "  sensorlink-sim --udp 9001:9002 --glove --announce --name \"Ondo Glove Left\" --sn OG-0001\n";
    return 2;
}

/** The first line: where the module is reached and what it is, for a person (a test reads the first number). */
std::string describe (const sensorlink_test::SimulatedModule::Options& options,
                      const sensorlink_test::SimulatedModule& module)
{
    using Medium = sensorlink_test::SimulatedModule::Medium;
    const auto what = std::string (options.glove ? "a 2025 glove" : "a sensor module") + " named \"" + options.name +
                      "\", serial number " + options.serialNumber;

    if (options.medium == Medium::PseudoTerminal)
        return "Pseudo-terminal " + module.getPortName() + ": " + what +
               ". Start Korvel with SENSORLINK_SERIAL_PORTS_DOUBLE=" + module.getPortName() +
               " to find it there. Ctrl+C ends it.";

    // Asks the module for the port, not the options: after "--tcp 0" the options still say 0,
    // while getPort has the number the system chose.
    auto line = std::string (options.medium == Medium::Tcp ? "TCP" : "UDP") + " port " +
                std::to_string (module.getPort()) + " of 127.0.0.1: " + what + ".";

    // "Twice a second" holds because main leaves announceIntervalMs at 500.
    if (options.announcePort != 0)
        line += " It announces itself to UDP port " + std::to_string (options.announcePort) +
                " twice a second, where Korvel's connection window finds it.";

    return line + " Ctrl+C ends it.";
}
} // namespace

// Reads the options, starts the module, leaves the keyboard to a thread of its own where the
// module has buttons, and waits for SIGINT or SIGTERM.
int main (int argc, char** argv)
{
    sensorlink_test::SimulatedModule::Options options;
    options.rateHz = 100;
    bool mediumGiven = false;
    bool buttons = false;
    bool stamp = false;
    bool printCommands = false;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Takes the next argument, even one that begins with a dash, and moves i past it so that
        // the loop does not read it as an option. Call it once per value. With nothing left, it
        // ends the program.
        auto value = [&]() -> std::string
        {
            if (i + 1 >= argc)
            {
                std::cerr << "sensorlink-sim: " << arg << " needs a value\n";
                std::exit (usage());
            }

            return argv[++i];
        };

        // stoul and stod throw when the text does not begin with a number; the catch below then
        // names the option.
        try
        {
            if (arg == "--tcp")
            {
                options.medium = sensorlink_test::SimulatedModule::Medium::Tcp;
                options.port = static_cast<std::uint16_t> (std::stoul (value()));
                mediumGiven = true;
            }
            else if (arg == "--udp")
            {
                const auto text = value();
                const auto colon = text.find (':');
                options.medium = sensorlink_test::SimulatedModule::Medium::Udp;
                // "9001:9002" gives port 9001 and hostPort 9002. Without a colon substr takes the
                // whole text and hostPort stays 0, so the stream goes to whoever sent last.
                options.port = static_cast<std::uint16_t> (std::stoul (text.substr (0, colon)));

                if (colon != std::string::npos)
                    options.hostPort = static_cast<std::uint16_t> (std::stoul (text.substr (colon + 1)));

                mediumGiven = true;
            }
            else if (arg == "--pty")
            {
                options.medium = sensorlink_test::SimulatedModule::Medium::PseudoTerminal;
                mediumGiven = true;
            }
            else if (arg == "--binary")
                options.binary = true;
            else if (arg == "--rate")
                options.rateHz = std::stod (value());
            else if (arg == "--seconds")
                options.seconds = std::stod (value());
            else if (arg == "--interface")
                options.interface = value();
            else if (arg == "--name")
                options.name = value();
            else if (arg == "--sn")
                options.serialNumber = value();
            else if (arg == "--quiet")
                options.answerCommands = options.answerPing = false;
            else if (arg == "--glove")
                options.glove = true;
            else if (arg == "--firmware")
                options.firmwareVersion = value();
            else if (arg == "--refuse-sleep")
                options.agreesToSleep = false;
            else if (arg == "--buttons")
                buttons = true;
            else if (arg == "--stamp")
                stamp = true;
            else if (arg == "--print-commands")
                printCommands = true;
            else if (arg == "--announce")
            {
                // The port is optional, so the next argument is taken only if it does not begin
                // with a dash: "--announce --glove" keeps 10000.
                options.announcePort = 10000;

                if (i + 1 < argc && argv[i + 1][0] != '-')
                    options.announcePort = static_cast<std::uint16_t> (std::stoul (value()));
            }
            else
                return usage();
        }
        catch (const std::exception&)
        {
            std::cerr << "sensorlink-sim: " << arg << " wants a number\n";
            return usage();
        }
    }

    // Options starts out with TCP, so without this check a forgotten medium would go unnoticed.
    if (! mediumGiven)
        return usage();

    // Replaces the default action, which would end the process at once. This way main leaves its
    // loop, and the module's destructor joins its thread and closes the link.
    std::signal (SIGINT, [] (int) { interrupted = 1; });
    std::signal (SIGTERM, [] (int) { interrupted = 1; });

    // Lives as long as the process: its thread may be in a write that nothing will finish.
    auto& printer = *new LinePrinter;

    // Must be set before the module is made, as the module keeps its own copy of the options and
    // starts its thread at once.
    if (printCommands)
        options.lineReceived = [&printer] (const std::string& line) { printer.print (receivedLine (line)); };

    try
    {
        // What the host sends before the module is described is printed after it: the description comes first.
        sensorlink_test::SimulatedModule module (options);
        printer.begin (describe (options, module));

        if (options.glove)
        {
            // Enter alone toggles the glove's button; "flex V" bends every finger to V. Each says what it did, or,
            // stamped, when ("sent NANOSECONDS", the steady clock), so that a test can time what follows; any other
            // line is answered with what the glove takes, and changes nothing.
            std::thread (
                [&module, &printer, stamp]
                {
                    bool pressed = false;

                    // getline blocks, hence the separate thread. It ends when standard input is
                    // closed, while the module goes on until a signal comes.
                    for (std::string line; std::getline (std::cin, line);)
                    {
                        const auto command = readGloveLine (line);

                        if (command.kind == GloveLine::pressing)
                        {
                            module.setButton (pressed = ! pressed);

                            if (! stamp)
                                printer.print (pressed ? "Button pressed" : "Button released");
                        }
                        else if (command.kind == GloveLine::bending)
                        {
                            std::array<float, 8> values;
                            values.fill (command.flex);
                            // The module takes this time just before it writes the line, so the
                            // cost of printing does not enter it.
                            const auto sent = module.sendFlexValuesNow (values);

                            if (stamp)
                                printer.print ("sent " + std::to_string (sent));
                            else
                                printer.print ("Every finger bent to " + number (command.flex));
                        }
                        else
                        {
                            printer.print (command.answer);
                        }
                    }
                })
                .detach();
        }

        else if (buttons)
        {
            // Reached only without --glove, which wins when both are given.
            std::thread (
                [&module, &printer, stamp]
                {
                    bool pressed = false;

                    for (std::string line; std::getline (std::cin, line);)
                    {
                        if (! isEnterAlone (line))
                        {
                            printer.print (moduleHelp);
                            continue;
                        }

                        // Read before either message goes out, so a time measured from it covers
                        // both sends.
                        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds> (
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count();
                        module.sendNotification ("Button pressed.");
                        // The notification is the same for each Enter, while button A alternates:
                        // the first sends 1,0 and the second 0,0.
                        pressed = ! pressed;
                        module.sendSerialAccessory (pressed ? "1,0\r\n" : "0,0\r\n");

                        if (stamp)
                            printer.print ("sent " + std::to_string (now));
                        else
                            printer.print (std::string (pressed ? "Button A pressed" : "Button A released") +
                                           "; the module's own button sent \"Button pressed.\"");
                    }
                })
                .detach();
        }

        // The module and the keyboard have their own threads, so this one only waits; it notices a
        // signal within about 50 ms.
        while (! interrupted)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    catch (const std::exception& e)
    {
        std::cerr << "sensorlink-sim: " << e.what() << "\n";
        return 1;
    }

    return 0;
}
