/*
 * Sends each MIDI message as one UDP datagram to the loopback address, through a socket the driver
 * owns and its ports borrow. portFromEnvironment yields a port number fit for the constructor, and
 * createPort then makes ports that send by themselves.
 */
#include "platform/DatagramVirtualMidiDriver.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
class DatagramPort final : public VirtualMidiDriver::Port
{
public:
    DatagramPort (const UdpSendSocket& s, UdpEndpoint to) : socket (s), destination (to) {}

    bool sendData (const juce::uint8* data, int size) override
    {
        if (data == nullptr || size <= 0)
            return false;

        const auto now = (std::uint64_t) std::chrono::duration_cast<std::chrono::nanoseconds> (
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();

        // Messages of up to 504 bytes fit here with their 8-byte time; only longer ones allocate.
        std::array<juce::uint8, 512> small;
        std::vector<juce::uint8> large;
        auto* datagram = small.data();
        const auto total = (std::size_t) size + 8;

        if (total > small.size())
        {
            large.resize (total);
            datagram = large.data();
        }

        // Shifting fixes the byte order whatever the machine's: 0x0102 goes out as 02 01, then six
        // zeros.
        for (int i = 0; i < 8; ++i)
            datagram[i] = (juce::uint8) (now >> (8 * i));

        std::memcpy (datagram + 8, data, (std::size_t) size);
        return socket.send (destination, datagram, total);
    }

private:
    // Held by reference, so a port must not outlive its driver.
    const UdpSendSocket& socket;
    UdpEndpoint destination;
};
} // namespace

DatagramVirtualMidiDriver::DatagramVirtualMidiDriver (std::uint16_t udpPort) : destination { 0x7f000001u, udpPort } {}

std::optional<std::uint16_t> DatagramVirtualMidiDriver::portFromEnvironment()
{
    const auto* text = std::getenv ("KORVEL_VIRTUAL_MIDI_DOUBLE");

    if (text == nullptr || *text == 0)
        return std::nullopt;

    char* end = nullptr;
    const auto port = std::strtol (text, &end, 10);

    // strtol stops at the first character it cannot use, so "5000x" is refused, as are 0 and
    // 65536.
    if (*end != 0 || port <= 0 || port > 65535)
        return std::nullopt;

    return (std::uint16_t) port;
}

// The arguments are ignored: all ports of one driver send to the same destination.
std::unique_ptr<VirtualMidiDriver::Port> DatagramVirtualMidiDriver::createPort (const juce::String&, ReceiveCallback,
                                                                                int, bool)
{
    if (! socket.isOpen())
        return nullptr;

    return std::make_unique<DatagramPort> (socket, destination);
}
