#pragma once

#include <juce_data_structures/juce_data_structures.h>

class KorvelEngine;

/**
    Begins the named undo step of an edit of the current scene, after making
    a scene when the engine's current arrangement has none (that scene is not part of
    the step). Returns the current scene's tree; the edit then passes
    UndoController's undo manager.
*/
juce::ValueTree beginCurrentSceneEdit (KorvelEngine& engine, const juce::String& transactionName);
