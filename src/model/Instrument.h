#pragma once

#include "core/PropertyOwner.h"
#include "core/SafelyDeleted.h"
#include "model/MusicIDs.h"

#include <functional>
#include <memory>

class Scene;

/**
    Base of the music tools (chord machine, note matrix): the model object of
    one INSTRUMENT node of a scene. A scene creates the tool that the node's
    Type names, among the kinds registered here, holds it by a shared pointer
    and retires it through the SafeDeleter when the node goes. Each kind
    releases its engine registrations in releaseOnDeviceThread.
*/
class Instrument : public PropertyOwner,
                   public SafelyDeleted
{
public:
    using Creator = std::function<std::shared_ptr<Instrument> (juce::ValueTree& node, Scene* scene)>;

    /** Declares what every kind keeps: its Type and its Solo flag. */
    Instrument();
    ~Instrument() override;

    /** Message thread: the tool's scene stopped being the active one; a tool silences what it still sounds. */
    virtual void sceneDeactivated() {}

    /** Makes a kind creatable for INSTRUMENT nodes whose Type is typeName; no creator removes it. Message thread. */
    static void registerKind (const juce::String& typeName, Creator creator);

    /** The tool of the node's Type, bound to the node; nullptr when no kind of that Type is registered. */
    static std::shared_ptr<Instrument> create (juce::ValueTree& node, Scene* scene);

private:
    JUCE_DECLARE_NON_COPYABLE (Instrument)
};
