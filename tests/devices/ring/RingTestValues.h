#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

/** What the ring's tests write alike: its API characteristic and address, bytes as hex, a lit display. */
namespace ring_test
{
inline const juce::Uuid apiCharacteristic ("65e92bb1-8dfb-11ea-bc55-0242ac130003");

/** The simulated ring's address 01:23:45:67:89:AB as the stack writes it, least significant byte first. */
inline const juce::String ringAddressText = "ab-89-67-45-23-01";

/** Each wait on real threads and a real bus: generous, since the machine may be busy. */
inline constexpr int busWaitMs = 20000;

/** Bytes written as space-separated hex pairs, such as "0a ff 01". */
inline std::vector<std::uint8_t> hex (const char* text)
{
    std::vector<std::uint8_t> bytes;

    for (const auto& pair : juce::StringArray::fromTokens (text, " ", {}))
        bytes.push_back ((std::uint8_t) pair.getHexValue32());

    return bytes;
}

/** The 45 bytes of an LED display, all lit. */
inline const std::vector<std::byte> litLeds (45, std::byte { 0xff });
} // namespace ring_test
