#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    A shared library of plug-in code, opened by its full path and never closed:
    objects and functions it made may live until the process ends.
*/
class PluginLibrary
{
public:
    /** Opens the library; on failure returns nothing and tells why on standard error. */
    static std::optional<PluginLibrary> open (const juce::File& file);

    /** The address of an unmangled exported function, or null (told on standard error). */
    void* findFunction (const char* name) const;

private:
    PluginLibrary (void* handleToUse, juce::File fileToUse) : handle (handleToUse), file (std::move (fileToUse)) {}

    void* handle;
    juce::File file;
};
