#pragma once

#include "core/PropertyOwner.h"
#include "core/SafelyDeleted.h"
#include "model/SceneNode.h"
#include "outputs/OutputDevice.h"

#include <atomic>
#include <memory>

class Alerts;
class DeviceManager;
class Engine;

/**
    The node of a scene at which values leave the mapping engine: one receive
    port and one output device per child node. It applies its own mute and
    solo, the arrangement's solo count and the global mute, then calls every
    device that may sound, in child order. Its fixed output value goes out as
    the scene's initialiser or exit message, or when the user presses the
    editor's send button.
*/
class MappingOutput : public PropertyOwner,
                      public SceneNode,
                      public SafelyDeleted,
                      public std::enable_shared_from_this<MappingOutput>
{
public:
    /** An output of the engine, which outlives it: its devices read the engine's flags and send through its
        MIDI ports, and its send button sends on the engine's device thread. */
    MappingOutput (const juce::ValueTree& tree, Engine& engine);
    ~MappingOutput() override;

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void refreshFromTree() override;

    juce::int64 getUniqueId() const override { return uniqueId; }
    void processInputValue (int receivePortIndex, float value) override;

    /** Every device ends the notes the origin started there, whatever mute and solo say. Device thread. */
    void releaseNotes (const NoteOrigin& origin) override;

    /** Lets every device go of what it registered outside this output. Device thread. */
    void releaseOnDeviceThread() override;

    /** Sends a value through the gates to the devices. Device thread. */
    void processValue (float value);

    /** Sends OutputValue. Device thread. */
    void sendOutputValue();

    bool isInitialiser() const noexcept { return initialiserFlag.load (std::memory_order_relaxed); }
    bool isExitMessage() const noexcept { return exitMessageFlag.load (std::memory_order_relaxed); }

    /** Whether some child of the bound node has Solo set. */
    bool hasSoloedOutputDevice() const;

    /** The number of device slots: one per child node, empty for a child of no output kind. */
    int getNumDeviceSlots() const;
    std::shared_ptr<OutputDevice> getDevice (int index) const;

    /**
        False, after telling the user why through the alerts, when the node
        holds a scene switch: such an output can be neither initialiser nor
        exit message. The editors ask before they set either.
    */
    static bool canBeInitialiserOrExitMessage (const juce::ValueTree& mappingOutputNode, Alerts& alerts);

    /** Makes the output device of a child node; nullptr for a type that is no output kind here. */
    std::shared_ptr<OutputDevice> createOutputDevice (const juce::ValueTree& child) const;

private:
    /** Calls fn on every device in slot order, without holding the lock while it runs. */
    template <typename Function>
    void forEachDevice (Function&& fn) const;

    void retire (std::shared_ptr<OutputDevice> device);

    Engine& engine;
    DeviceManager& deviceManager;
    const EngineFlags& flags;
    juce::int64 uniqueId = 0;

    // Written on the message thread, read on the device thread.
    std::atomic<bool> muteFlag { false };
    std::atomic<bool> soloFlag { false };
    std::atomic<bool> anyDeviceSoloed { false };
    std::atomic<double> outputValue { 1.0 };
    std::atomic<bool> initialiserFlag { false };
    std::atomic<bool> exitMessageFlag { false };

    // Held only to read the count or copy one pointer, never while a device runs.
    juce::CriticalSection deviceLock;
    juce::Array<std::shared_ptr<OutputDevice>> devices;

    JUCE_DECLARE_NON_COPYABLE (MappingOutput)
};
