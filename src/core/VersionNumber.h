#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** A "major.minor.patch" version, as the application and glove firmware state them. */
struct VersionNumber
{
    int major = 0, minor = 0, patch = 0;
    bool valid = false;
};

/** Reads "1.2.3" or "v1.2.3"; anything but digits and dots, or not exactly three numbers, is invalid. */
VersionNumber parseVersionString (const juce::String& text);

/** Whether the first version is the second or later; empty when either does not parse. */
std::optional<bool> isVersionAtLeast (const juce::String& first, const juce::String& second);
