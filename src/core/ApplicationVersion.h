#pragma once

#include <juce_core/juce_core.h>

/** The version of this program, "major.minor.patch", as stamped into the projects it opens. */
inline juce::String getApplicationVersion() { return KORVEL_VERSION_STRING; }
