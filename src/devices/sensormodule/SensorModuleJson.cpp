/*
 * Writes commands as JSON objects with a single key, and looks up keys in the replies. The
 * makeJsonCommand functions all end in makeCommand, which quotes the key and takes the value as
 * finished JSON text. On the way back, getResponseJsonTexts keeps the replies that arrived; the
 * two find functions parse them, while responsesContainKeyAndValue searches their raw text.
 * Nothing is shared between calls.
 */
#include "devices/sensormodule/SensorModuleJson.h"

#include "core/OutsideJson.h"

namespace sensorlink
{
std::string toJsonString (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    std::string quoted;
    quoted.reserve (utf8.size() + 2);
    quoted += '"';

    for (const char c : utf8)
    {
        switch (c)
        {
            case '"': quoted += "\\\""; break;
            case '\\': quoted += "\\\\"; break;
            case '\n': quoted += "\\n"; break;
            case '\r': quoted += "\\r"; break;
            case '\t': quoted += "\\t"; break;
            case '\b': quoted += "\\b"; break;
            case '\f': quoted += "\\f"; break;
            default:
                if (static_cast<unsigned char> (c) < 0x20)
                {
                    static const char hex[] = "0123456789abcdef";
                    quoted += "\\u00";
                    quoted += hex[(c >> 4) & 0x0f];
                    quoted += hex[c & 0x0f];
                }
                else
                {
                    quoted += c;
                }
        }
    }

    quoted += '"';
    return quoted;
}

namespace
{
// The value goes in as it stands, so it must already be valid JSON: the key mode with null gives
// {"mode":null}.
std::string makeCommand (const juce::String& key, const std::string& value)
{
    return "{" + toJsonString (key) + ":" + value + "}";
}
} // namespace

std::string makeJsonCommandNull (const juce::String& key) { return makeCommand (key, "null"); }

std::string makeJsonCommandBool (const juce::String& key, bool value)
{
    return makeCommand (key, value ? "true" : "false");
}

std::string makeJsonCommandString (const juce::String& key, const juce::String& value)
{
    return makeCommand (key, toJsonString (value));
}

std::string makeJsonCommandInt (const juce::String& key, int value)
{
    return makeCommand (key, std::to_string (value));
}

std::string makeJsonCommandColour (const juce::String& key, ArgbColour colour)
{
    return makeJsonCommandString (key, "#" + colour.toDisplayString (false).toUpperCase());
}

std::vector<std::string> getResponseJsonTexts (const std::vector<std::optional<CommandMessage>>& responses)
{
    std::vector<std::string> texts;

    // Missing replies are skipped, so a text's position need not match that of its command.
    for (auto& response : responses)
        if (response.has_value())
            texts.push_back (response->json);

    return texts;
}

namespace
{
/** A reply as JSON; void for one that is not a JSON object or array. */
juce::var parseReply (const std::string& text) { return parseOutsideJson (text); }
} // namespace

std::optional<juce::String> findJsonResponseValue (const std::vector<std::string>& texts, const juce::String& key,
                                                   bool nullIsAbsent)
{
    // A juce::Identifier must not be empty, so an empty key is looked up as a single space.
    const juce::Identifier name (key.isNotEmpty() ? key : juce::String (" "));

    for (auto& text : texts)
    {
        const auto parsed = parseReply (text);

        if (auto* object = parsed.getDynamicObject(); object != nullptr && parsed.isObject())
            if (object->hasProperty (name) && ! object->hasMethod (name))
                if (! (nullIsAbsent && object->getProperty (name).isVoid()))
                    return object->getProperty (name).toString();
    }

    return std::nullopt;
}

std::optional<std::pair<std::size_t, juce::String>> findFirstJsonKey (const std::string& text,
                                                                      const std::vector<juce::String>& keys)
{
    const auto parsed = parseReply (text);
    auto* object = parsed.getDynamicObject();

    if (object == nullptr || ! parsed.isObject())
        return std::nullopt;

    // The order of keys decides, not the order in the text: with both present, the one listed
    // earlier wins, and its index is returned with the value.
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        const juce::Identifier name (keys[i].isNotEmpty() ? keys[i] : juce::String (" "));

        if (object->hasProperty (name) && ! object->hasMethod (name))
            return std::pair { i, object->getProperty (name).toString() };
    }

    return std::nullopt;
}

bool responsesContainKeyAndValue (const std::vector<std::string>& texts, const juce::String& key,
                                  const juce::String& value, bool quoteValue)
{
    const auto quotedKey = toJsonString (key);
    // With quoteValue, the value on becomes :"on"; without it, :on, as numbers and true or false
    // need.
    const auto valueText = ":" + (quoteValue ? toJsonString (value) : value.toStdString());

    for (auto& text : texts)
        if (text.find (quotedKey) != std::string::npos && text.find (valueText) != std::string::npos)
            return true;

    return false;
}
} // namespace sensorlink
