#include "app/EngineBinding.h"

#include "model/ArrangementManager.h"
#include "model/ModelIDs.h"

EngineBinding::EngineBinding (Project& projectToFollow) : project (projectToFollow) { project.addListener (this); }

EngineBinding::~EngineBinding() { project.removeListener (this); }

void EngineBinding::projectLoaded (juce::ValueTree& projectRoot)
{
    ArrangementManager::getInstance()->setTree (projectRoot.getChildWithName (IDs::ARRANGEMENTMANAGER));
}
