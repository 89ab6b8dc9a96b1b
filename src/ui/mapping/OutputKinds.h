#pragma once

#include <juce_core/juce_core.h>

/**
    The kinds of output a mapping output can hold, by kind index: the index
    is what the output-type list shows by row and what its drags carry. The
    last two are not offered there, but projects may hold them.
*/
namespace OutputKinds
{
constexpr int midi = 0, osc = 1, sceneSwitch = 2, deviceFeedback = 3, globalMute = 4, systemControl = 5, speech = 6;
constexpr int numKinds = 7;

/** The node type of the kind's output, or an invalid identifier for an index that is no kind. */
juce::Identifier getNodeType (int kindIndex);

/** The kind's name in the output-type list ("MIDI", "OSC", ...), or "" for an index that is no kind. */
juce::String getName (int kindIndex);
} // namespace OutputKinds
