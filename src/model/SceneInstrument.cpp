#include "model/SceneInstrument.h"

#include "core/ModelIDs.h"
#include "core/ThreadChecks.h"

#include <map>

namespace
{
std::map<juce::String, SceneInstrument::Creator>& getKinds()
{
    static std::map<juce::String, SceneInstrument::Creator> kinds;
    return kinds;
}
} // namespace

SceneInstrument::SceneInstrument() : PropertyOwner (IDs::INSTRUMENT) {}

SceneInstrument::~SceneInstrument() = default;

void SceneInstrument::registerKind (const juce::String& typeName, Creator creator)
{
    KORVEL_ASSERT_MESSAGE_THREAD;
    if (creator == nullptr)
        getKinds().erase (typeName);
    else
        getKinds()[typeName] = std::move (creator);
}

std::shared_ptr<SceneInstrument> SceneInstrument::create (juce::ValueTree& node, Scene* scene)
{
    const auto kind = getKinds().find (node.getProperty (IDs::Type).toString());

    if (kind == getKinds().end())
        return {};

    return kind->second (node, scene);
}
