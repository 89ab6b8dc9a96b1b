#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

/**
    The engine-wide switches of its outputs: those that the device thread
    reads when it decides whether an output sounds, and what the outputs show
    on screen. The engine owns them; what reads or writes them is handed them
    when it is made, so that every engine starts clean.
*/
struct EngineFlags
{
    /** The current arrangement's SoloCount; written only by device-thread tasks. */
    std::atomic<int> soloCount { 0 };

    /** Mirror of the project root's GlobalMute; written only by device-thread tasks. */
    std::atomic<bool> globalMute { false };

    /** The flags of the arrangement's current scene, only ever compared; written on the message thread. */
    std::atomic<const void*> activeScene { nullptr };

    /** Whether the current scene shuts the global scenes out; false while no scene is current. */
    std::atomic<bool> activeSceneIgnoresGlobal { false };

    /**
        The listener that conforming a node of this engine's outputs and
        tools leaves out of its "property added" messages: the solo manager,
        so that binding does not count solo flags twice. Message thread.
    */
    std::atomic<juce::ValueTree::Listener*> listenerExcludedFromConforming { nullptr };

    /** Whether a system-control output's refusal to start a program is on screen: one at a time. Message thread. */
    bool programRefusalShown = false;
};
