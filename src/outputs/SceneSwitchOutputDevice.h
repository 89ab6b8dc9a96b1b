#pragma once

#include "core/Engine.h"
#include "core/MessageThreadMailbox.h"
#include "outputs/OutputDevice.h"

#include <atomic>

class ArrangementControl;

/**
    The scene-switch output: every value that reaches it, whatever the value,
    makes its target scene of the current arrangement current, so that a
    gesture can move a performance on. A target that the arrangement does not
    have switches nothing.
*/
class SceneSwitchOutputDevice final : public OutputDevice
{
public:
    /** Switches the scenes of the engine's arrangements. */
    SceneSwitchOutputDevice (const juce::ValueTree& node, Engine& engine);

    void refreshFromTree() override;
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    /** Asks for the switch by way of the message thread; the tree is never touched here. Device thread. */
    void sendValueToOutput (float value) override;

    /** The target scene, counted from 1. */
    int getSceneToSwitchTo() const noexcept { return sceneToSwitchTo.load(); }

    /** The title of the node's target scene in the current arrangement; empty when there is no such scene. */
    static juce::String getTargetSceneTitle (const juce::ValueTree& node, ArrangementControl* arrangements);

private:
    std::atomic<int> sceneToSwitchTo { 1 };
    MessageThreadMailbox<int, 16> switches; // target scenes, counted from 1
};
