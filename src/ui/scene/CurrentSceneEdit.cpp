/*
 * Makes sure that a scene exists before the undo step begins, so that the edit has a tree to work
 * on.
 */
#include "ui/scene/CurrentSceneEdit.h"

#include "engine/KorvelEngine.h"
#include "ui/scene/SceneItemSelection.h"

juce::ValueTree beginCurrentSceneEdit (KorvelEngine& engine, const juce::String& transactionName)
{
    auto& arrangements = engine.arrangements();

    if (arrangements.getArrangement().getNumScenes() == 0)
        arrangements.getArrangement().addScene();

    beginSceneUndoStep (engine, transactionName);
    return arrangements.getCurrentSceneTree();
}
