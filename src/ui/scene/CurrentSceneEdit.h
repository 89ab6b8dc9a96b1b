#pragma once

#include <juce_data_structures/juce_data_structures.h>

class Engine;

/**
    Begins the named undo step of an edit of the current scene, after making
    a scene when the engine's current arrangement has none (that scene is not part of
    the step). Returns the current scene's tree, invalid when there is no
    arrangement manager; the edit then passes UndoController's undo manager.
*/
juce::ValueTree beginCurrentSceneEdit (Engine& engine, const juce::String& transactionName);
