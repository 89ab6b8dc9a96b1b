#include "model/SoloManager.h"

#include "model/ModelIDs.h"
#include "model/PropertyOwner.h"
#include "music/MusicIDs.h"
#include "outputs/OutputDevice.h"

#include <algorithm>

JUCE_IMPLEMENT_SINGLETON (SoloManager)

namespace
{
/**
    A node whose Solo counts. Output devices count only as children of a
    mapping output: a music tool's own outputs are never counted, so their
    toggles must not be either.
*/
bool isItemNode (const juce::ValueTree& node)
{
    const auto type = node.getType();

    if (type == IDs::MAPPINGOUTPUT || type == IDs::INSTRUMENT)
        return true;

    return std::find (outputDeviceTypes.begin(), outputDeviceTypes.end(), type) != outputDeviceTypes.end() &&
           node.getParent().hasType (IDs::MAPPINGOUTPUT);
}

int solosOfScene (const juce::ValueTree& scene)
{
    int count = 0;

    for (const auto& mappingOutput : scene.getChildWithName (IDs::MAPPINGOUTPUTLIST))
    {
        count += (bool) mappingOutput[IDs::Solo] ? 1 : 0;

        for (const auto& outputDevice : mappingOutput)
            count += (bool) outputDevice[IDs::Solo] ? 1 : 0;
    }

    for (const auto& instrument : scene.getChildWithName (IDs::INSTRUMENTLIST))
        count += (bool) instrument[IDs::Solo] ? 1 : 0;

    return count;
}
} // namespace

SoloManager::SoloManager()
{
    // A Solo flag that binding adds with its default is no toggle.
    PropertyOwner::setListenerExcludedFromConforming (this);
}

SoloManager::~SoloManager()
{
    arrangementTree.removeListener (this);
    PropertyOwner::setListenerExcludedFromConforming (nullptr);
    clearSingletonInstance();
}

void SoloManager::setArrangementTree (const juce::ValueTree& arrangementNode)
{
    arrangementTree.removeListener (this);
    arrangementTree = arrangementNode;
    arrangementTree.addListener (this);
    recount();
}

void SoloManager::recount()
{
    if (! arrangementTree.isValid())
        return;

    countedSolos = 0;

    for (const auto& scene : arrangementTree)
        countedSolos += solosOfScene (scene);

    arrangementTree.setProperty (IDs::SoloCount, countedSolos, nullptr);
}

void SoloManager::publish()
{
    if (countedSolos < 0)
        recount();
    else if (arrangementTree.isValid())
        arrangementTree.setProperty (IDs::SoloCount, countedSolos, nullptr);
}

void SoloManager::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (property != IDs::Solo || ! isItemNode (node) || ! node.hasProperty (IDs::Solo))
        return;

    countedSolos += (bool) node[IDs::Solo] ? 1 : -1;
    publish();
}

void SoloManager::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) { countSubtree (child, 1); }

void SoloManager::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int) { countSubtree (child, -1); }

void SoloManager::countSubtree (const juce::ValueTree& node, int direction)
{
    if (isItemNode (node))
    {
        countItem (node, direction);
    }
    else if (node.hasType (IDs::SCENE))
    {
        for (const auto& mappingOutput : node.getChildWithName (IDs::MAPPINGOUTPUTLIST))
            countItem (mappingOutput, direction);

        for (const auto& instrument : node.getChildWithName (IDs::INSTRUMENTLIST))
            countItem (instrument, direction);
    }
}

void SoloManager::countItem (const juce::ValueTree& item, int direction)
{
    if ((bool) item[IDs::Solo])
    {
        countedSolos += direction;
        publish();
    }

    if (item.hasType (IDs::MAPPINGOUTPUT))
        for (const auto& outputDevice : item)
            countItem (outputDevice, direction);
}
