#pragma once

#include "core/PropertyOwner.h"
#include "core/SafelyDeleted.h"
#include "model/MusicIDs.h"

#include <functional>
#include <memory>

class Scene;

/**
    What a scene knows of a music tool (chord machine, note matrix): the model
    object of one INSTRUMENT node. A scene creates the tool that the node's
    Type names, among the kinds registered here, holds it by a shared pointer,
    tells it when the scene stops being active and retires it through the
    SafeDeleter when the node goes. The kinds themselves live above the
    model and declare the node's properties; each releases its engine
    registrations in releaseOnDeviceThread.
*/
class SceneInstrument : public PropertyOwner,
                        public SafelyDeleted
{
public:
    using Creator = std::function<std::shared_ptr<SceneInstrument> (juce::ValueTree& node, Scene* scene)>;

    SceneInstrument();
    ~SceneInstrument() override;

    /** Message thread: the tool's scene stopped being the active one; a tool silences what it still sounds. */
    virtual void sceneDeactivated() {}

    /** Makes a kind creatable for INSTRUMENT nodes whose Type is typeName; no creator removes it. Message thread. */
    static void registerKind (const juce::String& typeName, Creator creator);

    /** The tool of the node's Type, bound to the node; nullptr when no kind of that Type is registered. */
    static std::shared_ptr<SceneInstrument> create (juce::ValueTree& node, Scene* scene);

private:
    JUCE_DECLARE_NON_COPYABLE (SceneInstrument)
};
