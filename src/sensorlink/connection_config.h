#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace sensorlib
{
struct TransportCell;

using Ipv4Address = std::array<std::uint8_t, 4>;

/** Reads dotted-decimal IPv4 text: four decimal octets of 0 to 255, nothing else, at most 15 characters. */
std::optional<Ipv4Address> parseIpv4 (std::string_view text) noexcept;

/** Four decimal numbers separated by dots. */
std::string formatIpv4 (const Ipv4Address& address);

struct UsbConfig
{
    std::string portName;
};

struct SerialConfig
{
    std::string portName;
    std::uint32_t baudRate = 115200;
    bool rtsCtsEnabled = false;
};

/** 0.0.0.0, which text that is no IPv4 address becomes: no module is reached there, and opening fails. */
inline constexpr Ipv4Address noAddress {};

/** A TCP peer. */
struct TcpConfig
{
    Ipv4Address address {};
    std::uint16_t port = 0;
};

/** A UDP peer: data goes to the device's send port and arrives on the local receive port. */
struct UdpConfig
{
    Ipv4Address address {};
    std::uint16_t sendPort = 0;
    std::uint16_t receivePort = 0;
};

struct BluetoothConfig
{
    std::string portName;
};

struct FileConfig
{
    std::string path;
};

/** One channel of a multiplexed device over another connection, whose transport it keeps alive. */
struct MuxConfig
{
    std::uint8_t channel = 0;
    std::shared_ptr<TransportCell> parent;
};

/** How one sensor module is reached; the alternative's index is the connection type (0 USB ... 6 Mux). */
using ConnectionConfig =
    std::variant<UsbConfig, SerialConfig, TcpConfig, UdpConfig, BluetoothConfig, FileConfig, MuxConfig>;

/** "USB", "Serial", "TCP", "UDP", "Bluetooth", "File" or "Mux"; "Unknown" past 6. */
const char* connectionTypeName (int type) noexcept;

/**
    The one-line display text of a configuration, such as
    "Serial COM3, 115200, RTS/CTS Disabled". A Mux text embeds its parent's,
    read under the parent connection's lock.
*/
std::string displayText (const ConnectionConfig& config);
} // namespace sensorlib
