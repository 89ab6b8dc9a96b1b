#pragma once

#include "support/sensorlink/SimulatedModule.h"

#include <algorithm>
#include <string>
#include <vector>

namespace testing_support
{
/** The Wi-Fi commands a simulated glove received, in order. */
inline std::vector<std::string> wifiCommands (const sensorlink_test::SimulatedModule& glove)
{
    std::vector<std::string> commands;

    for (auto& line : glove.receivedLines())
        if (line.find ("wiFi") != std::string::npos || line.find ("wirelessMode") != std::string::npos)
            commands.push_back (line);

    return commands;
}

/**
    The Wi-Fi settings the glove was given, each once, in the order first
    sent: a command whose answer came late is sent again (the connection's
    retry), and the glove takes the same setting twice.
*/
inline std::vector<std::string> wifiSettings (const sensorlink_test::SimulatedModule& glove,
                                              std::size_t fromCommand = 0)
{
    std::vector<std::string> settings;
    const auto commands = wifiCommands (glove);

    for (auto c = std::min (fromCommand, commands.size()); c < commands.size(); ++c)
        if (std::find (settings.begin(), settings.end(), commands[c]) == settings.end())
            settings.push_back (commands[c]);

    return settings;
}
} // namespace testing_support
