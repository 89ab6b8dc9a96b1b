#include "ui/scene/CurrentSceneEdit.h"

#include "model/ArrangementManager.h"
#include "ui/scene/SceneItemSelection.h"

juce::ValueTree beginCurrentSceneEdit (Engine& engine, const juce::String& transactionName)
{
    auto* manager = engine.find<ArrangementManager>();

    if (manager == nullptr)
        return {};

    if (manager->getArrangement().getNumScenes() == 0)
        manager->getArrangement().addScene();

    beginSceneUndoStep (engine, transactionName);
    return manager->getCurrentSceneTree();
}
