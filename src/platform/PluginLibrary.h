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
    /**
        Opens the library, the regular file checked at its path and no other,
        by the path it has with every link resolved (so that what it ships
        beside it is found there); on failure returns nothing and sets why, as
        a clause the user reads after "it was not loaded: ".
    */
    static std::optional<PluginLibrary> open (const juce::File& file, juce::String& whyNot);

    /** The address of an unmangled exported function, or null. */
    void* findFunction (const char* name) const;

private:
    explicit PluginLibrary (void* handleToUse) : handle (handleToUse) {}

    void* handle;
};
