#pragma once

/**
    The UDP ports a person may type for OSC, wherever one is asked for (an OSC
    output, a named destination, the OSC device's own port): every port above
    the system's own, which a program run by the user cannot listen on.
*/
namespace OscPorts
{
constexpr int lowest = 1024, highest = 65535;
} // namespace OscPorts
