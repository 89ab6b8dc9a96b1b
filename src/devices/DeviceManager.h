#pragma once

#include "core/DeviceThread.h"
#include "core/Engine.h"
#include "core/PublishedSnapshot.h"
#include "core/ValueTreeDefaults.h"
#include "devices/Device.h"
#include "devices/DeviceKind.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class Alerts;
class ApplicationSettings;
class DeviceUsers;
class DeviceUserInterface;
class GloveTypeChooser;

/**
    Owner of every device of the open project, of the device factory and of the
    device thread: the engine's thread, which runs posted tasks, drains the
    devices' event queues into the listeners of their inputs and polls the
    interval timers.
*/
class DeviceManager : public juce::ValueTree::Listener
{
public:
    using DeviceCreator = DeviceKind::Creator;

    static constexpr int taskQueueSlots = DeviceThread::taskQueueSlots;
    static constexpr int intervalTimerCapacity = DeviceThread::intervalTimerCapacity;

    ~DeviceManager() override;

    KORVEL_DECLARE_SERVICE (DeviceManager)

    //==============================================================================
    // The device thread

    /**
        Posts a task to the device thread. A task that must not be lost waits
        when the queue is full, and runs at once after shutdown; a droppable
        one is dropped then. Any thread.
    */
    void callOnDeviceThread (std::function<void()> task,
                             DeviceThread::Delivery delivery = DeviceThread::Delivery::neverLost)
    {
        deviceThread.call (std::move (task), delivery);
    }

    /** Stops the device thread and runs what is still queued on the calling thread; later tasks run at once. */
    void shutdownTaskQueue();
    bool isAcceptingTasks() const noexcept { return deviceThread.isAcceptingTasks(); }
    int getNumQueuedTasks() const noexcept { return deviceThread.getNumQueuedTasks(); }
    DeviceThread& getDeviceThread() noexcept { return deviceThread; }

    void addDeviceInputListener (int deviceUniqueId, const juce::Identifier& input, DeviceInput::Listener* listener);
    void removeDeviceInputListener (int deviceUniqueId, const juce::Identifier& input, DeviceInput::Listener* listener);
    void addDeviceInputListener (int deviceUniqueId, int inputIndex, DeviceInput::Listener* listener);
    void removeDeviceInputListener (int deviceUniqueId, int inputIndex, DeviceInput::Listener* listener);

    void rebuildDeviceInputsForDevice (std::shared_ptr<Device> device);

    /** Device thread: hands every device's queued events to the listeners of their inputs now, as each pass does. */
    void deliverQueuedEvents();

    /** Device thread only. */
    void addIntervalTimer (std::shared_ptr<IntervalTimer> timer) { deviceThread.addIntervalTimer (std::move (timer)); }
    int getNumIntervalTimers() const noexcept { return deviceThread.getNumIntervalTimers(); }

    /** One pass of the device thread's loop, without its idle wait. For tests that step the loop. */
    void runOnePass() { deviceThread.runOnePass(); }

    bool isDeviceThreadRunning() const { return deviceThread.isRunning(); }
    bool isThisTheDeviceThread() const noexcept { return deviceThread.isThisTheDeviceThread(); }

    //==============================================================================
    // Devices

    /**
        Makes a kind known to this manager, and creatable by its factory when
        the record has a creator; later registrations of a type replace
        earlier ones. Each manager starts with no kind: an engine names and
        makes the kinds registered with it (the driver layers register theirs).
    */
    void registerDeviceKind (DeviceKind kind);
    void registerDeviceKind (const juce::Identifier& type, const juce::String& displayName, DeviceCreator creator);

    /** The records registered so far, in the order of their first registration. */
    std::vector<DeviceKind> getDeviceKinds() const;

    juce::String getDeviceTypeDisplayName (const juce::Identifier& type) const;
    bool isDeviceKindAvailable (const juce::Identifier& type) const;

    /**
        Binds the manager to the project's DEVICEMANGER node (created when
        missing) and creates a device for every DEVICE node in it. A node of a
        kind this program does not have stays in the tree as it is, so that
        saving the project keeps it, and the user is told which devices are
        not there.
    */
    void setProjectTree (juce::ValueTree projectRoot);

    /** The sentence that tells the user which devices of the project could not be created (kinds this program lacks).
     */
    static juce::String describeDevicesNotCreated (const juce::Array<juce::ValueTree>& nodes);

    /** The factory: creates the device for a DEVICE node; returns it, or nullptr for a type without a class. */
    std::shared_ptr<Device> createDevice (juce::ValueTree deviceNode);

    /** Creates a device of the type in a new DEVICE node; hand 0 left, 1 right, 3 none. */
    std::shared_ptr<Device> addNewDevice (const juce::String& deviceType, int hand);

    /** Calls back with the default glove type from the settings, or asks the user for one. */
    void askForGloveType (std::function<void (juce::String)> callback);

    std::shared_ptr<Device> getDeviceWithUniqueId (int id);
    juce::ValueTree getDeviceTreeWithUniqueId (int id) const;

    /**
        Message thread. Takes the device out of the list and tells its
        listeners (Device::sendRemovalMessage): the device's own at once, the
        listeners of its inputs on the device thread.
    */
    void removeDeviceWithUniqueId (int id);
    void removeAllDevices();
    int generateUniqueDeviceId();

    /** The device selected in the user interface, by its node. */
    bool isCurrentDevice (const juce::ValueTree& deviceNode) const;
    void setCurrentDevice (const juce::ValueTree& deviceNode);

    /**
        Removes a device's node from the project, after asking the user when
        mappings use the device (those are removed with it). Message thread.
    */
    void askToRemoveDevice (juce::ValueTree deviceNode);

    /** askToRemoveDevice on the current device; false when there is none. */
    bool removeCurrentDevice();

    /** Reloads the project with the device's node changed to another type; its id stays. */
    void convertDeviceType (int id, const juce::String& newType);

    /** Disconnects every glove of the project; returns those that were connected or connecting. */
    std::vector<std::weak_ptr<Device>> disconnectAllGloves();

    /** Has each glove that still exists seek its connection again, as after a lost wireless link. */
    void reconnectGloves (const std::vector<std::weak_ptr<Device>>& gloves);

    /**
        How this manager's gloves are disconnected (the function says whether
        the glove was connected or connecting) and how they seek their
        connection again: the device's own (disconnectForAWhile and
        connectAgain), unless replaced (a test's). Each returns the one it
        replaces. Message thread.
    */
    std::function<bool (Device&)> setGloveDisconnector (std::function<bool (Device&)> disconnector);
    std::function<void (Device&)> setGloveReconnector (std::function<void (Device&)> reconnector);

    /**
        Whether the gloves' connection watchers react to a lost connection
        (true at start): the glove network set-up wizards switch it off while
        they exist, since they take the gloves off their connections. Any thread.
    */
    void setConnectionWatchingEnabled (bool enabled) noexcept { connectionWatching.store (enabled); }
    bool isConnectionWatchingEnabled() const noexcept { return connectionWatching.load(); }

    /** A copy of the live device list, in creation order. */
    std::vector<std::shared_ptr<Device>> getDevices() const;

    juce::ValueTree& getDeviceManagerTree() noexcept { return deviceManagerTree; }

    /** The engine this manager belongs to: what its devices use, they reach through it. */
    Engine& getEngine() const noexcept { return engine; }

    //==============================================================================
    // What the engine was handed by the program, as the devices and their manager reach it

    /** The windows' part for devices, or nullptr while the program has installed none (a test's engine). */
    DeviceUserInterface* getUserInterface() const noexcept;

    /** Where questions and failures reach the user; a log on standard error while none is installed. */
    Alerts& getAlerts() const noexcept;

    /** The application's settings this engine was handed, or nullptr (a test's engine may have none). */
    ApplicationSettings* getSettings() const noexcept;

    /** What asks the user which glove to add, or nullptr while none is installed. */
    GloveTypeChooser* getGloveTypeChooser() const noexcept;

    /** What the mappings know of their use of devices, or nullptr until the arrangements are installed. */
    DeviceUsers* getDeviceUsers() const noexcept;

    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

private:
    /** Starts the device thread unless the engine's options say that the test steps it. */
    explicit DeviceManager (Engine& engine);

    Engine& engine;
    std::atomic<bool> connectionWatching { true };

    const DeviceKind* findKind (const juce::Identifier& type) const;

    // The factory's table, in the order in which types are matched; registered on the message thread.
    std::vector<DeviceKind> kinds;
    mutable std::mutex kindsLock;

    std::function<bool (Device&)> gloveDisconnector;
    std::function<void (Device&)> gloveReconnector;

    //==============================================================================
    // Changed on the message thread, walked by the device thread on every pass without a lock.
    using DeviceList = PublishedSnapshot<std::vector<std::shared_ptr<Device>>>;
    DeviceList devices;
    std::unordered_map<int, std::weak_ptr<Device>> devicesById;
    juce::ValueTree deviceManagerTree;
    ValueTreeDefaults treeDefaults { IDs::DEVICEMANGER };

    // Last, so that it is made after the list it delivers from and stopped before that goes.
    DeviceThread deviceThread { engine.getClock(), engine.getDeviceEvents(), [this] { deliverQueuedEvents(); } };
    EngineRegistration deviceThreadOffered; // the engine's layers post to the thread through it

    JUCE_DECLARE_WEAK_REFERENCEABLE (DeviceManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceManager)
};
