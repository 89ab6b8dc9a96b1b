/*
 * Turns an environment setting into a loopback address with its ports, or into the reason why it
 * cannot be used. fromEnvironment reads the setting and hands it to parse, which splits it at the
 * colons, checks the address and then the ports, and stops at the first fault with the error text
 * filled in. A target comes back only when every field has passed.
 */
#include "platform/LoopbackTarget.h"

#include <cstdlib>
#include <iostream>

namespace
{
std::optional<long> wholeNumber (const std::string& text, long max)
{
    // Digits only, because strtol would also take signs and leading spaces. Five characters are
    // enough for 65535 and keep the value far from overflowing a long.
    if (text.empty() || text.size() > 5 || text.find_first_not_of ("0123456789") != std::string::npos)
        return std::nullopt;

    const auto value = std::strtol (text.c_str(), nullptr, 10);
    return value <= max ? std::optional<long> (value) : std::nullopt;
}

std::vector<std::string> splitAt (const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;

    for (;;)
    {
        const auto end = text.find (separator, start);
        // Doubled or trailing separators give empty parts, which wholeNumber refuses later: "1..2"
        // becomes "1", "" and "2".
        parts.push_back (text.substr (start, end == std::string::npos ? std::string::npos : end - start));

        if (end == std::string::npos)
            return parts;

        start = end + 1;
    }
}
} // namespace

std::optional<LoopbackTarget> LoopbackTarget::parse (const std::string& text, std::size_t numPorts, std::string& error)
{
    const auto fields = splitAt (text, ':');

    if (fields.size() != numPorts + 1)
    {
        error = "it needs an address and " + std::to_string (numPorts) + " port(s), separated by ':'";
        return std::nullopt;
    }

    const auto bytes = splitAt (fields[0], '.');
    std::uint32_t address = 0;

    for (const auto& byte : bytes)
    {
        const auto value = wholeNumber (byte, 255);

        // The number of bytes can be checked in here because splitAt returns at least one part, so
        // even an empty address enters the loop.
        if (bytes.size() != 4 || ! value)
        {
            error = "\"" + fields[0] + "\" is not an IPv4 address";
            return std::nullopt;
        }

        address = (address << 8) | (std::uint32_t) *value;
    }

    // Only this machine: the setting stands in for a broadcast and must never reach a network.
    if ((address >> 24) != 127)
    {
        error = "only a loopback address (127.x.x.x) may be named";
        return std::nullopt;
    }

    LoopbackTarget target;
    target.address = address;

    for (std::size_t i = 1; i < fields.size(); ++i)
    {
        const auto port = wholeNumber (fields[i], 65535);

        if (! port || *port == 0)
        {
            error = "\"" + fields[i] + "\" is not a port";
            return std::nullopt;
        }

        target.ports.push_back ((std::uint16_t) *port);
    }

    return target;
}

std::optional<LoopbackTarget> LoopbackTarget::fromEnvironment (const char* name, std::size_t numPorts)
{
    const auto* text = std::getenv (name);

    // A setting that is present but empty counts as unset and gives no message.
    if (text == nullptr || *text == 0)
        return std::nullopt;

    std::string error;
    auto target = parse (text, numPorts, error);

    if (! target)
        std::cerr << name << " is ignored: " << error << std::endl;

    return target;
}

std::string LoopbackTarget::addressText() const
{
    return std::to_string (address >> 24) + "." + std::to_string ((address >> 16) & 0xff) + "." +
           std::to_string ((address >> 8) & 0xff) + "." + std::to_string (address & 0xff);
}
