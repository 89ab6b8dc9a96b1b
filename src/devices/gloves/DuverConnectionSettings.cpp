/*
 * Converts a glove's connection settings into the form the OSC transport takes and into text for
 * display, and derives the receive port from the glove's address.
 */
#include "devices/gloves/DuverConnectionSettings.h"

namespace DuverHelpers
{
ConnectionSettings ConnectionSettings::withReceivePortFromAddress() const
{
    auto copy = *this;
    copy.receivePort = receivePortForAddress (ipAddress, firstReceivePort);
    return copy;
}

OscConnectionSettings ConnectionSettings::toOscSettings() const
{
    OscConnectionSettings s;
    s.connectionType = connectionType;
    s.ipAddress = ipAddress;
    s.sendPort = sendPort;
    // Cutting to 16 bits keeps the port between 0 and 65535: 65600 becomes 64.
    s.receivePort = receivePort & 0xffff;
    s.serialPortName = serialPortName;
    s.name = deviceName;
    return s;
}

juce::String formatConnectionDetails (const ConnectionSettings& settings)
{
    if (! settings.isWifi())
        return juce::String (settings.serialPortName);

    return settings.ipAddress.toString() + "\n" + juce::String (settings.sendPort) + "\n" +
           juce::String (settings.receivePort);
}

juce::String describeConnection (const ConnectionSettings& settings)
{
    return settings.deviceName + "\n" + formatConnectionDetails (settings);
}

int receivePortForAddress (const juce::IPAddress& address, int firstReceivePort) noexcept
{
    // With a first port of 8000, an address ending in 42 gives 8042.
    return firstReceivePort + (int) address.address[3];
}
} // namespace DuverHelpers
