#pragma once

#include <juce_core/juce_core.h>

/** Declares one tree name in the IDs namespace: KORVEL_ID (Mute) gives IDs::Mute == "Mute". */
#define KORVEL_ID(name) inline const juce::Identifier name { #name };
