#pragma once

#include <juce_core/juce_core.h>

/**
    The files the program carries beside itself rather than inside: example
    presets and micro:bit hex files. Installed they lie in share/korvel next
    to the program's bin folder; a program run from the build tree finds the
    build's copy. Message thread.
*/
namespace InstalledResources
{
/** The folder "share/korvel" of the installation, or the build's when the program is not installed. */
juce::File getBaseFolder();

/** A folder below the base folder, such as "Presets" or "microbit" (it may not exist). */
juce::File getFolder (const juce::String& name);

/** Makes getBaseFolder return this folder; an empty File restores the real one. For tests. */
void redirectBaseFolder (const juce::File& folder);
} // namespace InstalledResources
