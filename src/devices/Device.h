#pragma once

#include "core/PropertyOwner.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceInputEvent.h"

#include <atomic>
#include <memory>

namespace juce
{
class Component;
}

class DeviceOutputComponent;

/** One named input of a device and the list of those who receive its events. */
class DeviceInput
{
public:
    /** Receives the events of one input; called on the device thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void inputValueReceived (int deviceUniqueId, const juce::Identifier& input,
                                         const DeviceInputEvent& event) = 0;
        virtual void deviceRemoved (int deviceUniqueId) = 0;
        virtual void deviceInputsShouldBeRebuilt() = 0;
    };

    DeviceInput (juce::Identifier identifier, juce::String displayName, int index, int kind, int group);
    virtual ~DeviceInput() = default;

    const juce::Identifier& getIdentifier() const noexcept { return identifier; }
    juce::String getName() const;
    void setName (const juce::String& newName) { displayName = newName; }
    int getIndex() const noexcept { return event.inputIndex; }
    int getKind() const noexcept { return event.kind; }
    int getGroup() const noexcept { return group; }
    float getLastValue() const noexcept { return event.value; }

    juce::Identifier identifier;
    juce::String displayName;
    juce::ListenerList<Listener> listeners;
    DeviceInputEvent event;
    int group = -1;
};

/** One feedback output that a device accepts, such as an LED colour or the vibration motor. */
struct DeviceOutput
{
    int index = 0;
    juce::Identifier identifier;
    juce::String displayName;
    juce::var defaultValue;
    std::shared_ptr<DeviceOutputComponent> editor;
};

/**
    Base of every input device: a property owner over one DEVICE node with a
    table of named inputs, feedback outputs, input groups and a lock-free queue
    of input events that the device thread drains.
*/
class Device : public PropertyOwner,
               public juce::Value::Listener,
               public std::enable_shared_from_this<Device>
{
public:
    /** Told when the device is removed from the manager. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void deviceRemoved (int deviceUniqueId) = 0;
    };

    /** Told of status changes such as the battery level or a failed connection attempt. */
    class StatusListener
    {
    public:
        virtual ~StatusListener() = default;
        virtual void statusChanged (int deviceUniqueId, const juce::Identifier& property, const juce::var& value) = 0;
    };

    /** A handle to one input group for adding inputs to it. */
    struct InputGroup
    {
        Device* device = nullptr;
        int groupId = -1;
    };

    Device (juce::Identifier deviceType, juce::String defaultUserDeviceName);
    ~Device() override;

    //==============================================================================
    void initialiseTree() override;

    virtual juce::juce_wchar getHandLetter() const { return ' '; }
    virtual void rebuildDynamicInputs() {}
    virtual juce::String getIconName() const = 0;

    /** The device's tile; the caller owns it. */
    virtual juce::Component* createDeviceComponent() = 0;

    /** A small view of one feedback output's setting, or nullptr; the caller owns it. */
    virtual juce::Component* createDeviceFeedbackSummaryComponent (juce::Identifier& output,
                                                                   juce::ValueTree& outputTree) = 0;

    /** Applies a feedback value to the hardware; called on the device thread. */
    virtual void outputValueReceived (juce::Identifier& output, juce::var value, float x) = 0;

    virtual void requestConnection() = 0;
    virtual bool hasDynamicInputs() const { return false; }
    virtual void clearConnectionProperties (juce::ValueTree&) {}
    virtual void importFromPresetDevice (const juce::ValueTree&) {}
    virtual bool matchesDeviceTree (const juce::ValueTree&) const { return true; }

    void valueChanged (juce::Value& value) override;

    //==============================================================================
    const juce::Identifier& getDeviceType() const noexcept { return deviceType; }
    int getUniqueId() const noexcept { return uniqueId.load (std::memory_order_relaxed); }
    bool isMuted() const noexcept { return muted.load (std::memory_order_relaxed); }

    //==============================================================================
    void addInput (const juce::Identifier& identifier, const juce::String& displayName);
    void addInputOfKind (const juce::Identifier& identifier, const juce::String& displayName, int kind, int group = -1);
    InputGroup addInputGroup (const juce::String& name);
    void addInputToGroup (InputGroup group, const juce::Identifier& identifier, const juce::String& displayName,
                          int kind);
    void clearInputs();
    DeviceOutput* addOutput (const juce::Identifier& identifier, const juce::String& displayName,
                             const juce::var& defaultValue);

    int getNumInputs() const noexcept { return inputs.size(); }
    DeviceInput* getInput (int index) const noexcept { return inputs[index]; }
    int getIndexOfInput (const juce::Identifier& identifier) const;
    int getGroupOfInput (const juce::Identifier& identifier) const;
    bool hasInput (const juce::Identifier& identifier) const { return getIndexOfInput (identifier) >= 0; }
    juce::Array<DeviceInput*> getInputsInGroup (int group) const;
    int getNumInputGroups() const noexcept { return inputGroupNames.size(); }
    juce::String getInputGroupName (int group) const { return inputGroupNames[group]; }
    int getNumOutputs() const noexcept { return outputs.size(); }
    DeviceOutput* getOutput (int index) const noexcept { return outputs[index]; }
    DeviceOutput* getOutputWithIdentifier (const juce::Identifier& identifier) const;

    //==============================================================================
    /** Queues a new value of an input; any one thread at a time, no allocation, no lock. */
    void setInputValueFloat (const juce::Identifier& input, float value) noexcept;
    void setInputValueInt (const juce::Identifier& input, int value) noexcept;
    void setInputValueFloat (int inputIndex, float value) noexcept;
    void setInputValueInt (int inputIndex, int value) noexcept;

    //==============================================================================
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }
    void addStatusListener (StatusListener* listener);
    void removeStatusListener (StatusListener* listener);

    /** These three belong on the device thread; other threads use the manager's registry. */
    void addInputListener (int inputIndex, DeviceInput::Listener* listener);
    void removeInputListener (int inputIndex, DeviceInput::Listener* listener);
    void removeListenerFromAllInputs (DeviceInput::Listener* listener);

    void callStatusListeners (const juce::Identifier& property, const juce::String& value);
    void callStatusListeners (const juce::Identifier& property, float value);
    void callStatusListeners (const juce::Identifier& property, int value);
    void sendConnectionAttemptFailed();

    void sendRemovalMessage();
    void requestRebuildOfInputs();

    //==============================================================================
    /** Delivers every queued event to the listeners of its input, as the device thread does. */
    void processQueuedEvents();
    bool popEvent (DeviceInputEvent& event) noexcept { return eventQueue.pop (event); }
    int getNumQueuedEvents() const noexcept { return eventQueue.getNumReady(); }

protected:
    juce::Identifier deviceType;
    juce::NamedValueSet inputIndexByIdentifier;
    juce::OwnedArray<DeviceInput> inputs;
    juce::OwnedArray<DeviceOutput> outputs;
    juce::StringArray inputGroupNames;
    InputEventFifo eventQueue;
    std::atomic<int> uniqueId { -1 };
    juce::ListenerList<Listener> listeners;
    juce::ListenerList<StatusListener> statusListeners;
    std::atomic<bool> muted { false };
    juce::Value muteValue;

private:
    void queueValue (int inputIndex, float value) noexcept;
    void callStatusListenersWith (const juce::Identifier& property, const juce::var& value);

    JUCE_DECLARE_NON_COPYABLE (Device)
};
