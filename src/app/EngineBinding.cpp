/*
 * Hands each loaded project's arrangement subtree to the arrangement manager, listening from
 * construction to destruction.
 */
#include "app/EngineBinding.h"

#include "core/ModelIDs.h"
#include "model/ArrangementManager.h"

EngineBinding::EngineBinding (Project& projectToFollow, ArrangementManager& arrangementsToBind)
    : project (projectToFollow),
      arrangements (arrangementsToBind)
{
    project.addListener (this);
}

EngineBinding::~EngineBinding() { project.removeListener (this); }

void EngineBinding::projectLoaded (juce::ValueTree& projectRoot)
{
    // A project without this child passes on an invalid tree.
    arrangements.setTree (projectRoot.getChildWithName (IDs::ARRANGEMENTMANAGER));
}
