#include "model/SoloManager.h"

#include "core/ModelIDs.h"
#include "core/PropertyOwner.h"
#include "core/ThreadChecks.h"
#include "model/MusicIDs.h"
#include "outputs/OutputIDs.h"
#include "outputs/OutputKinds.h"

namespace
{
/**
    A node whose Solo counts, given the node it is (or was) a child of. Output
    devices count only as children of a mapping output: a music tool's own
    outputs are never counted, so their toggles must not be either.
*/
bool isItemNode (const juce::ValueTree& node, const juce::ValueTree& parent)
{
    const auto type = node.getType();

    if (type == IDs::MAPPINGOUTPUT || type == IDs::INSTRUMENT)
        return true;

    return OutputKinds::find (type) != nullptr && parent.hasType (IDs::MAPPINGOUTPUT);
}

/** The solos of an item: its own and, for a mapping output, those of its devices. */
int solosOfItem (const juce::ValueTree& item)
{
    int count = (bool) item[IDs::Solo] ? 1 : 0;

    if (item.hasType (IDs::MAPPINGOUTPUT))
        for (const auto& outputDevice : item)
            count += (bool) outputDevice[IDs::Solo] ? 1 : 0;

    return count;
}

int solosOfScene (const juce::ValueTree& scene)
{
    int count = 0;

    for (const auto& mappingOutput : scene.getChildWithName (IDs::MAPPINGOUTPUTLIST))
        count += solosOfItem (mappingOutput);

    for (const auto& instrument : scene.getChildWithName (IDs::INSTRUMENTLIST))
        count += solosOfItem (instrument);

    return count;
}
} // namespace

SoloManager::SoloManager (Engine& engineToServe) : engine (engineToServe)
{
    // A Solo flag that binding adds with its default is no toggle.
    engine.getFlags().listenerExcludedFromConforming.store (this);
}

SoloManager::~SoloManager()
{
    arrangementTree.removeListener (this);

    engine.getFlags().listenerExcludedFromConforming.store (nullptr);
}

void SoloManager::setArrangementTree (const juce::ValueTree& arrangementNode)
{
    KORVEL_ASSERT_MESSAGE_THREAD;

    arrangementTree.removeListener (this);
    arrangementTree = arrangementNode;
    arrangementTree.addListener (this);
    recount();
}

void SoloManager::recount()
{
    KORVEL_ASSERT_MESSAGE_THREAD;

    if (! arrangementTree.isValid())
        return;

    countedSolos = 0;

    for (const auto& scene : arrangementTree)
        countedSolos += solosOfScene (scene);

    arrangementTree.setProperty (IDs::SoloCount, countedSolos, nullptr);
}

void SoloManager::publish()
{
    KORVEL_ASSERT_MESSAGE_THREAD;

    if (countedSolos < 0)
        recount();
    else if (arrangementTree.isValid())
        arrangementTree.setProperty (IDs::SoloCount, countedSolos, nullptr);
}

void SoloManager::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (property != IDs::Solo || ! isItemNode (node, node.getParent()) || ! node.hasProperty (IDs::Solo))
        return;

    countedSolos += (bool) node[IDs::Solo] ? 1 : -1;
    publish();
}

void SoloManager::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    countSubtree (child, parent, 1);
}

// The removed child has no parent any more: the one it left says whether it counted.
void SoloManager::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    countSubtree (child, parent, -1);
}

void SoloManager::countSubtree (const juce::ValueTree& node, const juce::ValueTree& parent, int direction)
{
    const auto solos = isItemNode (node, parent)   ? solosOfItem (node)
                       : node.hasType (IDs::SCENE) ? solosOfScene (node)
                                                   : 0;

    // One change for the whole subtree, so that the count is published once.
    if (solos == 0)
        return;

    countedSolos += direction * solos;
    publish();
}
