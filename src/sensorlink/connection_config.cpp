/*
 * Converts IPv4 text to octets and back, and turns a configuration into one line of display text.
 * displayText() visits the variant with DisplayText, which picks the overload for the alternative
 * held. For a Mux configuration that overload calls displayText() again on the parent's, so a
 * channel over a channel nests its texts, with each parent's lock held until the inner text is
 * built.
 */
#include "sensorlink/connection_config.h"

#include "sensorlink/connections/transport.h"

#include <cstdio>

namespace sensorlib
{
std::optional<Ipv4Address> parseIpv4 (std::string_view text) noexcept
{
    if (text.empty() || text.size() > 15)
        return std::nullopt;

    Ipv4Address address {};
    std::size_t pos = 0;

    for (int octet = 0; octet < 4; ++octet)
    {
        if (octet > 0)
        {
            if (pos >= text.size() || text[pos] != '.')
                return std::nullopt;

            ++pos;
        }

        unsigned value = 0;
        std::size_t digits = 0;

        // Stopping after three digits keeps the value at 999 or less, so it cannot overflow. In
        // "1234.1.1.1" the 4 is left over and fails the dot check of the next octet. Leading zeros
        // are read as decimal: "010" gives 10.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 3)
        {
            value = value * 10 + static_cast<unsigned> (text[pos] - '0');
            ++pos;
            ++digits;
        }

        if (digits == 0 || value > 255)
            return std::nullopt;

        address[static_cast<std::size_t> (octet)] = static_cast<std::uint8_t> (value);
    }

    if (pos != text.size())
        return std::nullopt;

    return address;
}

std::string formatIpv4 (const Ipv4Address& a)
{
    return std::to_string (a[0]) + "." + std::to_string (a[1]) + "." + std::to_string (a[2]) + "." +
           std::to_string (a[3]);
}

const char* connectionTypeName (int type) noexcept
{
    // Indexed by the variant's alternative, so the order must match ConnectionConfig.
    static constexpr const char* names[] = { "USB", "Serial", "TCP", "UDP", "Bluetooth", "File", "Mux" };
    return type >= 0 && type < 7 ? names[type] : "Unknown";
}

namespace
{
struct DisplayText
{
    std::string operator() (const UsbConfig& c) const { return "USB " + c.portName; }

    std::string operator() (const SerialConfig& c) const
    {
        return "Serial " + c.portName + ", " + std::to_string (c.baudRate) + ", RTS/CTS " +
               (c.rtsCtsEnabled ? "Enabled" : "Disabled");
    }

    std::string operator() (const TcpConfig& c) const
    {
        return "TCP " + formatIpv4 (c.address) + ":" + std::to_string (c.port);
    }

    std::string operator() (const UdpConfig& c) const
    {
        return "UDP " + formatIpv4 (c.address) + ":" + std::to_string (c.sendPort) + ", " +
               std::to_string (c.receivePort);
    }

    std::string operator() (const BluetoothConfig& c) const { return "Bluetooth " + c.portName; }
    std::string operator() (const FileConfig& c) const { return "File " + c.path; }

    std::string operator() (const MuxConfig& c) const
    {
        char prefix[16];
        // Channel 31 gives "Mux 0x1F, ", 10 characters and the terminator, which fits the 16
        // bytes.
        std::snprintf (prefix, sizeof (prefix), "Mux 0x%02X, ", static_cast<unsigned> (c.channel));
        std::string parentText;

        // Without a parent the text ends after the comma and space.
        if (c.parent != nullptr)
        {
            std::lock_guard lock (c.parent->lock);
            parentText = displayText (c.parent->transport->getConfig());
        }

        return prefix + parentText;
    }
};
} // namespace

std::string displayText (const ConnectionConfig& config) { return std::visit (DisplayText {}, config); }
} // namespace sensorlib
