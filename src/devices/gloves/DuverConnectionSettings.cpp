#include "devices/gloves/DuverConnectionSettings.h"

#include <atomic>

namespace DuverHelpers
{
namespace
{
std::atomic<int> receivePortBase { 8000 };
}

ConnectionSettings ConnectionSettings::withReceivePortFromAddress() const
{
    auto copy = *this;
    copy.receivePort = receivePortForAddress (ipAddress);
    return copy;
}

OscConnectionSettings ConnectionSettings::toOscSettings() const
{
    OscConnectionSettings s;
    s.connectionType = connectionType;
    s.ipAddress = ipAddress;
    s.sendPort = sendPort;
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

int receivePortForAddress (const juce::IPAddress& address) noexcept
{
    return receivePortBase.load() + (int) address.address[3];
}

void setReceivePortBase (int base) noexcept { receivePortBase.store (base); }
int getReceivePortBase() noexcept { return receivePortBase.load(); }
} // namespace DuverHelpers
