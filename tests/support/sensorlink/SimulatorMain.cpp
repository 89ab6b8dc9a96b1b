// sensorlink-sim: a sensor module in software, for trying Korvel (or the
// sensor connection library) without hardware.

#include "SimulatedModule.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace
{
volatile std::sig_atomic_t interrupted = 0;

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
                 "                    (press Enter to toggle the button; type \"flex 0.7\" to bend every\n"
                 "                    finger to 0.7 at once); it answers version queries, the\n"
                 "                    self test, LED, vibration, status-LED and sleep commands\n"
                 "  --firmware TEXT   the firmware version the glove states (default v1.3.2)\n"
                 "  --refuse-sleep    the glove answers \"shipping_mode_enabled\" with false\n"
                 "  --buttons         play an IMU Module's buttons: each Enter presses the module's own\n"
                 "                    button, which sends \"Button pressed.\", and presses or releases\n"
                 "                    button A on its accessory line\n"
                 "  --announce [PORT] announce the module on 127.0.0.1:PORT (default 10000) twice a second\n"
                 "  --stamp           for each press or flex, print \"sent NANOSECONDS\" (the steady clock)\n"
                 "                    instead of a sentence, so that a test can time what follows\n"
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

    auto line = std::string (options.medium == Medium::Tcp ? "TCP" : "UDP") + " port " +
                std::to_string (module.getPort()) + " of 127.0.0.1: " + what + ".";

    if (options.announcePort != 0)
        line += " It announces itself to UDP port " + std::to_string (options.announcePort) +
                " twice a second, where Korvel's connection window finds it.";

    return line + " Ctrl+C ends it.";
}
} // namespace

int main (int argc, char** argv)
{
    sensorlink_test::SimulatedModule::Options options;
    options.rateHz = 100;
    bool mediumGiven = false;
    bool buttons = false;
    bool stamp = false;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string
        {
            if (i + 1 >= argc)
            {
                std::cerr << "sensorlink-sim: " << arg << " needs a value\n";
                std::exit (usage());
            }

            return argv[++i];
        };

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
            else if (arg == "--announce")
            {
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

    if (! mediumGiven)
        return usage();

    std::signal (SIGINT, [] (int) { interrupted = 1; });
    std::signal (SIGTERM, [] (int) { interrupted = 1; });

    try
    {
        sensorlink_test::SimulatedModule module (options);
        std::cout << describe (options, module) << std::endl;

        if (options.glove)
        {
            // Enter toggles the glove's button; "flex V" bends every finger to V. Each says what it did, or, stamped,
            // when ("sent NANOSECONDS", the steady clock), so that a test can time what follows.
            std::thread (
                [&module, stamp]
                {
                    bool pressed = false;

                    for (std::string line; std::getline (std::cin, line);)
                    {
                        if (line.rfind ("flex ", 0) == 0)
                        {
                            char* end = nullptr;
                            const auto value = std::strtof (line.c_str() + 5, &end);

                            if (end == line.c_str() + 5)
                            {
                                std::cerr << "sensorlink-sim: flex wants a number\n";
                                continue;
                            }

                            std::array<float, 8> values;
                            values.fill (value);
                            const auto sent = module.sendFlexValuesNow (values);

                            if (stamp)
                                std::cout << "sent " << sent << std::endl;
                            else
                                std::cout << "Every finger bent to " << value << std::endl;
                        }
                        else
                        {
                            module.setButton (pressed = ! pressed);

                            if (! stamp)
                                std::cout << (pressed ? "Button pressed" : "Button released") << std::endl;
                        }
                    }
                })
                .detach();
        }

        else if (buttons)
        {
            std::thread (
                [&module, stamp]
                {
                    bool pressed = false;

                    for (std::string line; std::getline (std::cin, line);)
                    {
                        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds> (
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count();
                        module.sendNotification ("Button pressed.");
                        pressed = ! pressed;
                        module.sendSerialAccessory (pressed ? "1,0\r\n" : "0,0\r\n");

                        if (stamp)
                            std::cout << "sent " << now << std::endl;
                        else
                            std::cout << (pressed ? "Button A pressed" : "Button A released")
                                      << "; the module's own button sent \"Button pressed.\"" << std::endl;
                    }
                })
                .detach();
        }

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
