#pragma once

#include "sensorlink/data_messages/data_message_traits.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace sensorlib
{
/**
    One command or one response: a JSON object of exactly one member, kept as
    its compact JSON text, the member's name (the key) and its value in
    compact JSON, with the value's "error" text when it has one.
*/
struct CommandMessage
{
    std::string json;
    std::string key;
    std::string value;
    std::optional<std::string> error;

    bool operator== (const CommandMessage&) const = default;
};

/** Parses one JSON text (surrounding whitespace allowed, as a received line with its newline). */
std::variant<CommandMessage, ReceiveError> parseCommandMessage (std::string_view text);

inline std::variant<CommandMessage, ReceiveError> parseCommandMessage (std::span<const std::uint8_t> bytes)
{
    return parseCommandMessage (std::string_view (reinterpret_cast<const char*> (bytes.data()), bytes.size()));
}
} // namespace sensorlib
