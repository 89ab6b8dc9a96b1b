#include "app/EngineBinding.h"

#include "core/ModelIDs.h"
#include "model/ArrangementManager.h"

EngineBinding::EngineBinding (Project& projectToFollow) : project (projectToFollow) { project.addListener (this); }

EngineBinding::~EngineBinding() { project.removeListener (this); }

void EngineBinding::projectLoaded (juce::ValueTree& projectRoot)
{
    if (auto* arrangements = project.getEngine().find<ArrangementManager>())
        arrangements->setTree (projectRoot.getChildWithName (IDs::ARRANGEMENTMANAGER));
}
