#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>
#include <memory>

class Scene;
class SceneInstrument;

/**
    The music tools scenes can make: for each Type of INSTRUMENT node, the
    function that makes its tool. The arrangement manager owns the one its
    scenes use; the layer of the tools fills it at start-up, each function
    holding the services its tool is made with. Message thread.
*/
class SceneInstrumentKinds
{
public:
    using Creator = std::function<std::shared_ptr<SceneInstrument> (juce::ValueTree& node, Scene* scene)>;

    /** Makes the kind creatable for nodes whose Type is typeName, in place of one added before. */
    void add (const juce::String& typeName, Creator creator);

    /** The tool of the node's Type, bound to the node; nullptr when no kind of that Type is here. */
    std::shared_ptr<SceneInstrument> create (juce::ValueTree& node, Scene* scene) const;

private:
    std::map<juce::String, Creator> creators;
};
