/*
 * Maps a node's Type string to the function that builds that kind of tool, in one table shared by
 * the whole program, and declares the base's two properties.
 */
#include "model/Instrument.h"

#include "core/ModelIDs.h"
#include "core/ThreadChecks.h"
#include "outputs/OutputIDs.h"

#include <map>

namespace
{
std::map<juce::String, Instrument::Creator>& getKinds()
{
    static std::map<juce::String, Instrument::Creator> kinds;
    return kinds;
}
} // namespace

Instrument::Instrument() : PropertyOwner (IDs::INSTRUMENT)
{
    declareProperty (IDs::Type, juce::String());
    declareProperty (IDs::Solo, false);
}

Instrument::~Instrument() = default;

void Instrument::registerKind (const juce::String& typeName, Creator creator)
{
    KORVEL_ASSERT_MESSAGE_THREAD;
    if (creator == nullptr)
        getKinds().erase (typeName);
    else
        getKinds()[typeName] = std::move (creator);
}

std::shared_ptr<Instrument> Instrument::create (juce::ValueTree& node, Scene* scene)
{
    // Looked up with find(), since operator[] would add an empty creator for an unknown Type, and
    // calling that would throw.
    const auto kind = getKinds().find (node.getProperty (IDs::Type).toString());

    if (kind == getKinds().end())
        return {};

    return kind->second (node, scene);
}
