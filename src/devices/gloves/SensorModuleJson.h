#pragma once

#include "devices/gloves/SensorModuleConnection.h"

#include "core/ArgbColour.h"
#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

/**
    One-key JSON commands for sensor modules and 2025 gloves, and the checks
    of their responses. Keys and text values are written as JSON strings with
    their quotes and backslashes escaped, so that no name or network name can
    add keys of its own to a command.
*/
namespace sensorlink
{
/** The text as a JSON string, quotes included. */
std::string toJsonString (const juce::String& text);

std::string makeJsonCommandNull (const juce::String& key);
std::string makeJsonCommandBool (const juce::String& key, bool value);
std::string makeJsonCommandString (const juce::String& key, const juce::String& value);
std::string makeJsonCommandInt (const juce::String& key, int value);

/** A colour as the modules show it: "#RRGGBB" in upper-case hexadecimal, the alpha dropped. */
std::string makeJsonCommandColour (const juce::String& key, ArgbColour colour);

/** The JSON texts of the responses that came, in order. */
std::vector<std::string> getResponseJsonTexts (const std::vector<std::optional<CommandMessage>>& responses);

/**
    The key's value as text, from the first response that is an object holding
    the key; a null value gives "", or counts as absent when nullIsAbsent.
*/
std::optional<juce::String> findJsonResponseValue (const std::vector<std::string>& texts, const juce::String& key,
                                                   bool nullIsAbsent = false);

/**
    Whether a response confirms that the key was set to the value: it holds
    the key as a JSON string and ":" directly followed by the value, written
    as a JSON string when quoteValue is true.
*/
bool responsesContainKeyAndValue (const std::vector<std::string>& texts, const juce::String& key,
                                  const juce::String& value, bool quoteValue);
} // namespace sensorlink
