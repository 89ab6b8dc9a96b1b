#include "outputs/OscUdpSender.h"

#include <array>
#include <cstring>
#include <vector>

OscUdpSender::OscUdpSender() = default;

bool OscUdpSender::sendTo (const OscContent& content, const juce::String& host, int port)
{
    if (host.isEmpty() || port < 1 || port > 65535)
        return false;

    const auto size = content.getEncodedSize();

    if (size > 65507)
        return false; // larger than any UDP datagram over IPv4

    // Most packets fit on the stack: no allocation on the device thread.
    std::array<std::uint8_t, 1024> small;
    std::vector<std::uint8_t> large;
    auto* buffer = small.data();

    if (size > small.size())
    {
        large.resize (size);
        buffer = large.data();
    }

    std::memset (buffer, 0, size);

    if (content.encode (buffer, size) != size)
        return false;

    const std::lock_guard<std::mutex> l (lock);
    return socket.write (host, port, buffer, (int) size) == (int) size;
}

void OscUdpSender::setTarget (const juce::String& host, int port)
{
    const std::lock_guard<std::mutex> l (lock);
    targetHost = host;
    targetPort = port;
}

juce::String OscUdpSender::getTargetHost() const
{
    const std::lock_guard<std::mutex> l (lock);
    return targetHost;
}

int OscUdpSender::getTargetPort() const
{
    const std::lock_guard<std::mutex> l (lock);
    return targetPort;
}

bool OscUdpSender::send (const OscContent& content)
{
    juce::String host;
    int port;

    {
        const std::lock_guard<std::mutex> l (lock);
        host = targetHost;
        port = targetPort;
    }

    return sendTo (content, host, port);
}
