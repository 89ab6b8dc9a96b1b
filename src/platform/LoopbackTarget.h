#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/**
    A loopback address and its ports, named by a setting of the environment,
    where a broadcast would otherwise go: it lets a simulated peer on this
    machine stand in for one found on the network. Written "address:port:port…";
    only an address of 127.0.0.0/8 is taken, so that the setting can never send
    to another machine.
*/
struct LoopbackTarget
{
    std::uint32_t address = 0; // host order
    std::vector<std::uint16_t> ports;

    /** The text form, or an explanation of why it is not one; numPorts ports exactly. */
    static std::optional<LoopbackTarget> parse (const std::string& text, std::size_t numPorts, std::string& error);

    /**
        The setting of that name; nothing when it is unset. A setting that is
        not one is named with the reason on the standard error stream and
        ignored.
    */
    static std::optional<LoopbackTarget> fromEnvironment (const char* name, std::size_t numPorts);

    /** The address as text, "127.0.0.1". */
    std::string addressText() const;
};
