#include "sensorlink/command_message.h"

#include <nlohmann/json.hpp>

namespace sensorlib
{
std::variant<CommandMessage, ReceiveError> parseCommandMessage (std::string_view text)
{
    // The default object type is an ordered map: members come out in byte order of their names, and a repeated
    // name keeps its last value.
    const auto parsed = nlohmann::json::parse (text.begin(), text.end(), nullptr, false);

    if (parsed.is_discarded())
        return ReceiveError::InvalidJson;

    if (! parsed.is_object())
        return ReceiveError::JsonNotAnObject;

    if (parsed.size() != 1)
        return ReceiveError::JsonNotSingleKeyValue;

    const auto member = parsed.begin();
    const std::string& key = member.key();
    const auto& value = member.value();
    CommandMessage message;

    try
    {
        message.key = key;
        message.value = value.dump();
        message.json = "{" + nlohmann::json (key).dump() + ":" + message.value + "}";
    }
    catch (const nlohmann::json::exception&)
    {
        return ReceiveError::JsonReencodingFailed;
    }

    if (value.is_object())
        if (const auto error = value.find ("error"); error != value.end() && error->is_string())
            message.error = error->get<std::string>();

    return message;
}
} // namespace sensorlib
