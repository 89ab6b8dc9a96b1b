#pragma once

#include "core/GracePeriodReclaimer.h"
#include "core/PropertyOwner.h"
#include "core/SpinLockedValue.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceInputEvent.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <span>

class Clock;
class DeviceEventSignal;
class DeviceManager;

namespace juce
{
class Component;
}

class DeviceOutputComponent;

/**
    One named input of a device and the list of those who receive its events.
    Its identifier, index, kind and group never change; a device that changes
    its inputs replaces them.
*/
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

        /**
            The device's connection was lost (see Device::sendConnectionLost):
            what its inputs last reported no longer holds, and nothing more of
            it will come until it is back. Called for each input listened to.
        */
        virtual void deviceConnectionLost (int /*deviceUniqueId*/) {}
    };

    DeviceInput (juce::Identifier identifier, juce::String displayName, int index, int kind, int group);
    virtual ~DeviceInput() = default;

    const juce::Identifier& getIdentifier() const noexcept { return identifier; }

    /** The display name, or the identifier's text when it has none. Any thread. */
    juce::String getName() const;
    void setName (const juce::String& newName) { displayName.set (newName); }

    int getIndex() const noexcept { return index; }
    int getKind() const noexcept { return kind; }
    int getGroup() const noexcept { return group; }

    /** The value most recently queued for this input. */
    float getLastValue() const noexcept { return lastValue.load (std::memory_order_relaxed); }
    void setLastValue (float value) noexcept { lastValue.store (value, std::memory_order_relaxed); }

    /** Device thread only. */
    juce::ListenerList<Listener> listeners;

private:
    const juce::Identifier identifier;
    SpinLockedValue<juce::String> displayName;
    const int index;
    const int kind;
    const int group;
    std::atomic<float> lastValue { 0.0f };

    JUCE_DECLARE_NON_COPYABLE (DeviceInput)
};

/** One feedback output that a device accepts, such as an LED colour or the vibration motor. */
struct DeviceOutput
{
    int index = 0;
    juce::Identifier identifier;
    juce::String displayName;
    juce::var defaultValue;
    std::shared_ptr<DeviceOutputComponent> editor;
    DeviceManager* deviceManager = nullptr; // of the device whose output this is: its user interface makes editors

    /**
        The editor of the output's value, shared by every feedback node that
        uses the output. An output whose device set none gets the user
        interface's generic editor on first use, kept from then on; empty
        only while no user interface is installed. Message thread.
    */
    std::shared_ptr<DeviceOutputComponent> getEditor();

    /** Gives the output its editor; the record shares in owning it from then on. */
    void setEditor (std::shared_ptr<DeviceOutputComponent> newEditor) { editor = std::move (newEditor); }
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

    /** A device of the manager's project; it reaches what it uses through its manager. */
    Device (DeviceManager& manager, juce::Identifier deviceType, juce::String defaultUserDeviceName);
    ~Device() override;

    //==============================================================================
    void initialiseTree() override;

    virtual juce::juce_wchar getHandLetter() const { return ' '; }
    virtual void rebuildDynamicInputs() {}
    virtual juce::String getIconName() const = 0;

    /** The device's tile, from the maker the user interface set for its type, or nullptr; the caller owns it. */
    juce::Component* createDeviceComponent();

    /** A small view of one feedback output's setting, or nullptr; the caller owns it. */
    virtual juce::Component* createDeviceFeedbackSummaryComponent (juce::Identifier& output,
                                                                   juce::ValueTree& outputTree) = 0;

    /** Applies a feedback value to the hardware; called on the device thread. */
    virtual void outputValueReceived (juce::Identifier& output, juce::var value, float x) = 0;

    virtual void requestConnection() = 0;

    /**
        Takes the device off its connection while something else has it for a
        while (a glove's network set-up); returns whether it was connected or
        connecting. Only gloves do: the others stay as they are.
    */
    virtual bool disconnectForAWhile() { return false; }

    /** Seeks the connection again after disconnectForAWhile, as after a lost wireless link. */
    virtual void connectAgain() {}

    virtual bool hasDynamicInputs() const { return false; }
    virtual void clearConnectionProperties (juce::ValueTree&) {}
    virtual void importFromPresetDevice (const juce::ValueTree&) {}
    virtual bool matchesDeviceTree (const juce::ValueTree&) const { return true; }

    void valueChanged (juce::Value& value) override;

    //==============================================================================
    const juce::Identifier& getDeviceType() const noexcept { return deviceType; }
    DeviceManager& getDeviceManager() const noexcept { return deviceManager; }

    /** The clock of the engine that made the device; it outlives the engine. Any thread. */
    Clock& getClock() const noexcept { return engineClock; }
    int getUniqueId() const noexcept { return uniqueId.load (std::memory_order_relaxed); }
    bool isMuted() const noexcept { return muted.load (std::memory_order_relaxed); }

    //==============================================================================
    /**
        Building the input table: the kinds' constructors call these, and
        rebuildDynamicInputs on the device thread. Writers take turns; readers
        on every thread see each change whole and never wait for one. An input
        that clearInputs takes out is freed only once no reader can still hold
        it, so a receive thread queueing a value meanwhile never touches a
        freed input. The listeners of the inputs taken out go with them.
    */
    void addInput (const juce::Identifier& identifier, const juce::String& displayName);
    void addInputOfKind (const juce::Identifier& identifier, const juce::String& displayName, int kind, int group = -1);
    InputGroup addInputGroup (const juce::String& name);
    void addInputToGroup (InputGroup group, const juce::Identifier& identifier, const juce::String& displayName,
                          int kind);
    void clearInputs();
    DeviceOutput* addOutput (const juce::Identifier& identifier, const juce::String& displayName,
                             const juce::var& defaultValue);

    /** Any thread. An input handed out stays valid while it is held, even after the table changed. */
    int getNumInputs() const noexcept;
    std::shared_ptr<DeviceInput> getInput (int index) const;
    int getIndexOfInput (const juce::Identifier& identifier) const noexcept;
    int getGroupOfInput (const juce::Identifier& identifier) const noexcept;
    bool hasInput (const juce::Identifier& identifier) const noexcept { return getIndexOfInput (identifier) >= 0; }
    juce::Array<std::shared_ptr<DeviceInput>> getInputsInGroup (int group) const;
    int getNumInputGroups() const noexcept;
    juce::String getInputGroupName (int group) const;

    int getNumOutputs() const noexcept { return outputs.size(); }
    DeviceOutput* getOutput (int index) const noexcept { return outputs[index]; }
    DeviceOutput* getOutputWithIdentifier (const juce::Identifier& identifier) const;

    /** Tables replaced and not yet freed; the device thread frees them as it passes. */
    int getNumRetiredInputTables() const noexcept { return inputReclaimer.getNumRetired(); }

    //==============================================================================
    /** Queues a new value of an input; any one thread at a time, no allocation, no lock. */
    void setInputValueFloat (const juce::Identifier& input, float value) noexcept;
    void setInputValueInt (const juce::Identifier& input, int value) noexcept;
    void setInputValueFloat (int inputIndex, float value) noexcept;
    void setInputValueInt (int inputIndex, int value) noexcept;

    /** One input's new value, by the input's index. */
    struct InputValue
    {
        int inputIndex;
        float value;
    };

    /**
        Queues the values of several inputs in their order, as many calls of
        setInputValueFloat would, with one look at the input table: a frame of
        a sensor's readings costs the receive thread one read section, not one
        for each input. An index the device lacks changes nothing.
    */
    void setInputValues (std::span<const InputValue> values) noexcept;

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

    /**
        The one place where every kind says what keeps its device from being
        reached or from listening (a port another program holds, a peer that
        stopped sending), in a sentence for the performer; empty once nothing
        does. A change is told to the status listeners as ConnectionProblem
        (the tile and the Device Log show it; an empty text says it is over);
        the same problem again is not repeated. Message thread.
    */
    void sendConnectionProblem (const juce::String& problem);

    /** What sendConnectionProblem said last, for a tile or log made later; empty when nothing. Message thread. */
    const juce::String& getConnectionProblem() const noexcept { return lastConnectionProblem; }

    /**
        Message thread: tells the device listeners at once, and the listeners
        of the inputs on the device thread, where they belong, after that.
    */
    void sendRemovalMessage();

    /**
        The device is taken as lost (its connection watcher saw it fall silent
        or leave its connection): the kind forgets the states it reported,
        so that its first report after a return counts whole, and the
        listeners of its inputs hear of the loss on the device thread, after
        the events queued before it. They end what those inputs held (notes,
        chords) and start from nothing when it is back. Message thread.
    */
    void sendConnectionLost();
    void requestRebuildOfInputs();

    //==============================================================================
    /**
        Delivers the events queued when it starts to the listeners of their
        inputs, as the device thread does, and frees the input tables that no
        reader can see any more.
    */
    void processQueuedEvents();
    bool popEvent (DeviceInputEvent& event) noexcept { return eventQueue.pop (event); }
    int getNumQueuedEvents() const noexcept { return eventQueue.getNumReady(); }

protected:
    /**
        A kind that reports a state only when it changes (a button, a posture)
        forgets the state it reported last, so that the first report after
        the device is back is told whatever it is. Message thread; the
        receive thread may be running.
    */
    virtual void forgetReportedStates() noexcept {}

    DeviceManager&
        deviceManager; // made the device; a device still held when its engine has gone does not reach it on its way out
    Clock& engineClock;
    const std::shared_ptr<DeviceEventSignal> deviceEvents; // wakes the engine's device thread
    juce::Identifier deviceType;
    juce::OwnedArray<DeviceOutput> outputs;
    InputEventFifo eventQueue;
    std::atomic<int> uniqueId { -1 };
    juce::ListenerList<Listener> listeners;
    juce::ListenerList<StatusListener> statusListeners;
    std::atomic<bool> muted { false };
    juce::Value muteValue;

private:
    struct InputTable;

    /** The table as it is now, kept from being freed while the section lasts. */
    class TableReader;

    InputTable& writableTable (int moreInputs, int moreGroups);
    void publish (std::shared_ptr<InputTable> table);
    void queueValue (const InputTable& table, int inputIndex, float value) noexcept;
    void callStatusListenersWith (const juce::Identifier& property, const juce::var& value);
    std::vector<std::shared_ptr<DeviceInput>> copyInputs() const;

    GracePeriodReclaimer inputReclaimer;
    std::atomic<InputTable*> inputTable { nullptr };
    std::shared_ptr<InputTable> ownedInputTable; // the writers' reference to the published table
    std::mutex inputWriteLock;
    juce::String lastConnectionProblem;

    JUCE_DECLARE_NON_COPYABLE (Device)
};
