#pragma once

#include "core/PropertyOwner.h"
#include "core/SafelyDeleted.h"
#include "model/MusicIDs.h"

/**
    What a scene knows of a music tool (chord machine, note matrix): the model
    object of one INSTRUMENT node. A scene creates the tool that the node's
    Type names, among the kinds it was given (SceneInstrumentKinds), holds it by a shared pointer,
    tells it when the scene stops being active and retires it through the
    SafeDeleter when the node goes. The kinds themselves live above the
    model and declare the node's properties; each releases its engine
    registrations in releaseOnDeviceThread.
*/
class SceneInstrument : public PropertyOwner,
                        public SafelyDeleted
{
public:
    SceneInstrument();
    ~SceneInstrument() override;

    /** Message thread: the tool's scene stopped being the active one; a tool silences what it still sounds. */
    virtual void sceneDeactivated() {}

private:
    JUCE_DECLARE_NON_COPYABLE (SceneInstrument)
};
