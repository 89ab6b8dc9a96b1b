#include "devices/DeviceManager.h"

#include "outputs/MidiOutputManager.h"
#include "platform/MidiOutputPorts.h"

#include <algorithm>
#include <iostream>
#include <mutex>

JUCE_IMPLEMENT_SINGLETON (DeviceManager)

namespace
{
std::atomic<bool> startsDeviceThread { true };

struct DeviceKind
{
    juce::Identifier type;
    juce::String displayName;
    DeviceManager::DeviceCreator creator;
};

// The factory's table, in the order in which types are matched. Kinds whose
// classes are not built into this program have no creator.
std::vector<DeviceKind>& getDeviceKinds()
{
    static std::vector<DeviceKind> kinds {
        { "OndoGloveV2Device", "Ondo Glove", {} },
        { "OscInterfaceDevice", "OSC Interface", {} },
        { "MidiInterfaceDevice", "MIDI Interface", {} },
        { "SondiDevice", "Sondi", {} },
        { "DuverGloveDevice", "Ondo Glove", {} },
        { "MicrobitDevice", "Microbit", {} },
        { "XsensSuitDevice", "Xsens", {} },
        { "LeapMotionDevice", "Leap Motion", {} },
        { "HaloRingDevice", "Halo Ring", {} },
        { "SensorModuleDevice", "IMU Module", {} },
        { "IMUMocapDevice", "IMU Mocap", {} },
        { "OndoGloveDevice", "Ondo Glove (pioneer)", {} },
        { "GenericOndoGlove", "Ondo Glove", {} },
        { "DuvororevoDevice", "Duvororevo", {} },
    };
    return kinds;
}

std::mutex& getDeviceKindsLock()
{
    static std::mutex lock;
    return lock;
}

const DeviceKind* findKind (const juce::Identifier& type)
{
    for (auto& kind : getDeviceKinds())
        if (kind.type == type)
            return &kind;

    return nullptr;
}
} // namespace

//==============================================================================
DeviceManager::DeviceManager()
    : juce::Thread ("DeviceManager")
{
    devicesById.max_load_factor (1.0f);
    devicesById.rehash (8);

    if (startsDeviceThread.load())
        startThread();
}

DeviceManager::~DeviceManager()
{
    {
        const juce::ScopedLock sl (deviceListLock);
        devices.clear();
    }

    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);

    // A manager whose thread never ran still owes its queued tasks their run.
    intervalTimers.clear();
    while (runTaskIfAny()) {}

    deviceManagerTree.removeListener (this);
    clearSingletonInstance();
}

void DeviceManager::setStartsDeviceThread (bool shouldStart) noexcept
{
    startsDeviceThread.store (shouldStart);
}

//==============================================================================
void DeviceManager::callOnDeviceThread (std::function<void()> task)
{
    if (! acceptingTasks.load())
        return;

    auto copy = std::make_unique<std::function<void()>> (std::move (task));

    const juce::SpinLock::ScopedLockType sl (taskWriteLock);
    const auto scope = taskFifo.write (1);

    if (scope.blockSize1 > 0)
        taskSlots[(size_t) scope.startIndex1] = std::move (copy);
    else if (scope.blockSize2 > 0)
        taskSlots[(size_t) scope.startIndex2] = std::move (copy);
    // else: the queue is full and the task is lost
}

bool DeviceManager::runTaskIfAny()
{
    std::unique_ptr<std::function<void()>> task;

    {
        const auto scope = taskFifo.read (1);

        if (scope.blockSize1 > 0)
            task = std::move (taskSlots[(size_t) scope.startIndex1]);
        else if (scope.blockSize2 > 0)
            task = std::move (taskSlots[(size_t) scope.startIndex2]);
        else
            return false;
    }

    if (task != nullptr && *task)
        (*task)();

    return true;
}

void DeviceManager::shutdownTaskQueue()
{
    acceptingTasks.store (false);

    while (runTaskIfAny()) {}
}

void DeviceManager::deliverDeviceEvents()
{
    const juce::ScopedLock sl (deviceListLock);

    for (size_t i = 0; i < devices.size(); ++i)
        devices[i]->processQueuedEvents();
}

void DeviceManager::pollIntervalTimers()
{
    for (size_t i = 0; i < intervalTimers.size(); ++i)
    {
        auto timer = intervalTimers[i]; // keeps it alive while it may remove itself
        timer->update();
    }
}

void DeviceManager::runOnePass()
{
    runTaskIfAny();

    if (acceptingTasks.load())
        deliverDeviceEvents();

    pollIntervalTimers();
}

void DeviceManager::run()
{
    while (! threadShouldExit())
    {
        runOnePass();

        if (taskFifo.getNumReady() == 0)
            wait (1);
    }

    intervalTimers.clear();

    while (runTaskIfAny()) {}
}

//==============================================================================
void DeviceManager::addDeviceInputListener (int deviceUniqueId, const juce::Identifier& input, DeviceInput::Listener* listener)
{
    callOnDeviceThread ([this, deviceUniqueId, input, listener] {
        if (auto device = getDeviceWithUniqueId (deviceUniqueId))
            device->addInputListener (device->getIndexOfInput (input), listener);
    });
}

void DeviceManager::removeDeviceInputListener (int deviceUniqueId, const juce::Identifier& input, DeviceInput::Listener* listener)
{
    callOnDeviceThread ([this, deviceUniqueId, input, listener] {
        if (auto device = getDeviceWithUniqueId (deviceUniqueId))
            device->removeInputListener (device->getIndexOfInput (input), listener);
    });
}

void DeviceManager::addDeviceInputListener (int deviceUniqueId, int inputIndex, DeviceInput::Listener* listener)
{
    callOnDeviceThread ([this, deviceUniqueId, inputIndex, listener] {
        if (auto device = getDeviceWithUniqueId (deviceUniqueId))
            device->addInputListener (inputIndex, listener);
    });
}

void DeviceManager::removeDeviceInputListener (int deviceUniqueId, int inputIndex, DeviceInput::Listener* listener)
{
    callOnDeviceThread ([this, deviceUniqueId, inputIndex, listener] {
        if (auto device = getDeviceWithUniqueId (deviceUniqueId))
            device->removeInputListener (inputIndex, listener);
    });
}

void DeviceManager::rebuildDeviceInputsForDevice (std::shared_ptr<Device> device)
{
    if (device == nullptr)
        return;

    const auto id = device->getUniqueId();

    callOnDeviceThread ([this, id] {
        if (auto d = getDeviceWithUniqueId (id))
            d->rebuildDynamicInputs();
    });
}

void DeviceManager::addIntervalTimer (std::shared_ptr<IntervalTimer> timer)
{
    if (timer != nullptr)
        intervalTimers.push_back (std::move (timer));
}

void DeviceManager::cleanUpTimers()
{
    intervalTimers.erase (std::remove_if (intervalTimers.begin(), intervalTimers.end(),
                                          [] (const std::shared_ptr<IntervalTimer>& t) { return t->isFinished(); }),
                          intervalTimers.end());
}

//==============================================================================
void DeviceManager::registerDeviceKind (const juce::Identifier& type, const juce::String& displayName, DeviceCreator creator)
{
    const std::lock_guard<std::mutex> lock (getDeviceKindsLock());
    auto& kinds = getDeviceKinds();

    for (auto& kind : kinds)
    {
        if (kind.type == type)
        {
            kind.displayName = displayName;
            kind.creator = std::move (creator);
            return;
        }
    }

    kinds.push_back ({ type, displayName, std::move (creator) });
}

juce::String DeviceManager::getDeviceTypeDisplayName (const juce::Identifier& type)
{
    const std::lock_guard<std::mutex> lock (getDeviceKindsLock());

    if (auto* kind = findKind (type))
        return kind->displayName;

    return "NAME-ERROR";
}

bool DeviceManager::isDeviceKindAvailable (const juce::Identifier& type)
{
    const std::lock_guard<std::mutex> lock (getDeviceKindsLock());
    auto* kind = findKind (type);
    return kind != nullptr && kind->creator != nullptr;
}

std::shared_ptr<Device> DeviceManager::createDevice (juce::ValueTree deviceNode)
{
    const auto typeText = deviceNode.getProperty (IDs::DeviceType).toString();

    DeviceCreator creator;

    if (typeText.isNotEmpty())
    {
        const std::lock_guard<std::mutex> lock (getDeviceKindsLock());

        if (auto* kind = findKind (typeText))
            creator = kind->creator;
    }

    if (creator == nullptr)
    {
        std::cerr << "Korvel: cannot create a device of type \"" << typeText
                  << "\": this kind of device is not available in this program." << std::endl;
        return nullptr;
    }

    auto device = creator (deviceNode);

    if (device == nullptr)
        return nullptr;

    device->requestConnection();

    {
        const juce::ScopedLock sl (deviceListLock);
        devices.push_back (device);
    }

    devicesById[device->getUniqueId()] = device;

    auto& node = device->getTree();

    if (deviceManagerTree.isValid() && ! node.isAChildOf (deviceManagerTree))
        deviceManagerTree.appendChild (node, nullptr);

    node.sendPropertyChangeMessage (IDs::DeviceAdded);
    return device;
}

std::shared_ptr<Device> DeviceManager::getDeviceWithUniqueId (int id)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        auto found = devicesById.find (id);
        return found != devicesById.end() ? found->second.lock() : nullptr;
    }

    const juce::ScopedLock sl (deviceListLock);

    for (auto& device : devices)
        if (device->getUniqueId() == id)
            return device;

    return nullptr;
}

void DeviceManager::removeDeviceWithUniqueId (int id)
{
    std::shared_ptr<Device> removed;

    {
        const juce::ScopedLock sl (deviceListLock);

        auto found = std::find_if (devices.begin(), devices.end(), [id] (auto& d) { return d->getUniqueId() == id; });

        if (found == devices.end())
            return;

        removed = *found;
        devices.erase (found);
    }

    // The lookup by id on the message thread must not find it while others still hold it.
    if (juce::MessageManager::existsAndIsCurrentThread())
        devicesById.erase (id);

    removed->sendRemovalMessage();
}

void DeviceManager::removeAllDevices()
{
    std::vector<int> ids;

    for (auto& device : getDevices())
        ids.push_back (device->getUniqueId());

    for (auto id : ids)
        removeDeviceWithUniqueId (id);
}

int DeviceManager::generateUniqueDeviceId()
{
    juce::Random random;

    for (;;)
    {
        auto r = random.nextInt();

        while (r < 0)
            r = random.nextInt();

        const auto id = r % 55535 + 10000;
        bool taken = false;

        for (const auto& child : deviceManagerTree)
            if ((int) child.getProperty (IDs::DeviceUniqueId, -1) == id)
                taken = true;

        // Devices not (yet) in a project tree keep their ids too.
        for (auto& device : getDevices())
            if (device->getUniqueId() == id)
                taken = true;

        if (! taken)
            return id;
    }
}

std::vector<std::shared_ptr<Device>> DeviceManager::getDevices() const
{
    const juce::ScopedLock sl (deviceListLock);
    return devices;
}

//==============================================================================
void DeviceManager::addMidiOutputDevice (std::unique_ptr<MidiOutputReference> reference)
{
    // Shared so that the task stays copyable; a task that never runs deletes the reference.
    auto holder = std::make_shared<std::unique_ptr<MidiOutputReference>> (std::move (reference));

    callOnDeviceThread ([holder] {
        if (auto* midiOutputs = MidiOutputManager::getInstanceWithoutCreating())
            midiOutputs->addReference (std::move (*holder));
    });
}

void DeviceManager::refreshMidiOutputDevices()
{
    auto available = MidiOutputPorts::get().getAvailableDevices();

    callOnDeviceThread ([available = std::move (available)] {
        if (auto* midiOutputs = MidiOutputManager::getInstanceWithoutCreating())
            midiOutputs->refreshPortStates (available);
    });
}
