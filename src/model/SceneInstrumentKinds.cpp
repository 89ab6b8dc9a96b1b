/*
 * Maps Type names to creator functions and calls the one matching a node, so a kind must be added
 * before its nodes are created.
 */
#include "model/SceneInstrumentKinds.h"

#include "core/ModelIDs.h"
#include "core/ThreadChecks.h"
#include "model/SceneInstrument.h"

void SceneInstrumentKinds::add (const juce::String& typeName, Creator creator)
{
    KORVEL_ASSERT_MESSAGE_THREAD;
    creators[typeName] = std::move (creator);
}

std::shared_ptr<SceneInstrument> SceneInstrumentKinds::create (juce::ValueTree& node, Scene* scene) const
{
    const auto kind = creators.find (node.getProperty (IDs::Type).toString());

    if (kind == creators.end())
        return {};

    return kind->second (node, scene);
}
