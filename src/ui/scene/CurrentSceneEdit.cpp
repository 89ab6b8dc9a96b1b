#include "ui/scene/CurrentSceneEdit.h"

#include "model/ArrangementManager.h"
#include "model/UndoController.h"

juce::ValueTree beginCurrentSceneEdit (const juce::String& transactionName)
{
    auto* manager = ArrangementManager::getInstance();

    if (manager == nullptr)
        return {};

    if (manager->getArrangement().getNumScenes() == 0)
        manager->getArrangement().addScene();

    if (auto* undoManager = UndoController::getUndoManager())
        undoManager->beginNewTransaction (transactionName);

    return ArrangementManager::getCurrentSceneTree();
}
