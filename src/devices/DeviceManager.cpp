/*
 * Creates, finds and removes the devices of a project and keeps three views of them in step: a
 * published list that the device thread reads, a map by id for the message thread, and the
 * project's tree. Creation starts from a tree node, looks up a registered creator and enters the
 * new device in all three. Removal by the user goes the other way: the node leaves the tree, the
 * tree listener notices, and a later message takes the device out of the list and the map. Changes
 * to the inputs' listeners are posted to the device thread.
 */
#include "devices/DeviceManager.h"

#include "core/Alerts.h"
#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "core/OpenProject.h"
#include "core/ProjectOpener.h"
#include "core/ThreadChecks.h"
#include "devices/DeviceUserInterface.h"
#include "devices/DeviceUsers.h"
#include "devices/GloveTypeChooser.h"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <utility>

//==============================================================================
DeviceManager::DeviceManager (Engine& owner) : engine (owner)
{
    devicesById.max_load_factor (1.0f);
    devicesById.rehash (8);
    treeDefaults.declare (IDs::CurrentDevice, -1);

    gloveDisconnector = [] (Device& device) { return device.disconnectForAWhile(); };
    gloveReconnector = [] (Device& device) { device.connectAgain(); };

    deviceThreadOffered = engine.provide<DeviceThread> (deviceThread);

    if (engine.getOptions().runsDeviceThread)
        deviceThread.start();
}

DeviceManager::~DeviceManager()
{
    // The thread goes first: nothing may deliver to a device while the list is emptied.
    shutdownTaskQueue();

    devices.publish ({});
    devices.waitForReaders();

    deviceManagerTree.removeListener (this);

    // From here on what the engine's layers post runs at once, as the stopped thread would run it.
    deviceThreadOffered.release();
}

//==============================================================================
DeviceUserInterface* DeviceManager::getUserInterface() const noexcept
{
    return engine.findProvided<DeviceUserInterface>();
}

Alerts& DeviceManager::getAlerts() const noexcept { return engine.getAlerts(); }

ApplicationSettings* DeviceManager::getSettings() const noexcept { return engine.findProvided<ApplicationSettings>(); }

GloveTypeChooser* DeviceManager::getGloveTypeChooser() const noexcept
{
    return engine.findProvided<GloveTypeChooser>();
}

DeviceUsers* DeviceManager::getDeviceUsers() const noexcept { return engine.findProvided<DeviceUsers>(); }

//==============================================================================
void DeviceManager::shutdownTaskQueue()
{
    // The loop is stopped before the leftover tasks are run: they execute on the calling thread
    // and may change the listeners that a running pass would be walking.
    deviceThread.stop();
    deviceThread.shutdownTaskQueue();
}

void DeviceManager::deliverQueuedEvents()
{
    // The reader spans the whole delivery, which keeps this version of the list readable even if a
    // device is added or removed meanwhile. It is also what waitForReaders waits for in
    // removeDeviceWithUniqueId, so its scope must cover the loop.
    const DeviceList::Reader list (devices);

    for (const auto& device : *list)
        device->processQueuedEvents();
}

//==============================================================================
void DeviceManager::addDeviceInputListener (int deviceUniqueId, const juce::Identifier& input,
                                            DeviceInput::Listener* listener)
{
    callOnDeviceThread (
        [this, deviceUniqueId, input, listener]
        {
            // The device is looked up when the task runs, not when it is posted, so a device
            // removed in between is skipped. The name is turned into an index here too, against
            // the inputs as they are at that time. The listener is a raw pointer and must live
            // until the task has run.
            if (auto device = getDeviceWithUniqueId (deviceUniqueId))
                device->addInputListener (device->getIndexOfInput (input), listener);
        });
}

void DeviceManager::removeDeviceInputListener (int deviceUniqueId, const juce::Identifier& input,
                                               DeviceInput::Listener* listener)
{
    callOnDeviceThread (
        [this, deviceUniqueId, input, listener]
        {
            if (auto device = getDeviceWithUniqueId (deviceUniqueId))
                device->removeInputListener (device->getIndexOfInput (input), listener);
        });
}

void DeviceManager::addDeviceInputListener (int deviceUniqueId, int inputIndex, DeviceInput::Listener* listener)
{
    callOnDeviceThread (
        [this, deviceUniqueId, inputIndex, listener]
        {
            if (auto device = getDeviceWithUniqueId (deviceUniqueId))
                device->addInputListener (inputIndex, listener);
        });
}

void DeviceManager::removeDeviceInputListener (int deviceUniqueId, int inputIndex, DeviceInput::Listener* listener)
{
    callOnDeviceThread (
        [this, deviceUniqueId, inputIndex, listener]
        {
            if (auto device = getDeviceWithUniqueId (deviceUniqueId))
                device->removeInputListener (inputIndex, listener);
        });
}

void DeviceManager::rebuildDeviceInputsForDevice (std::shared_ptr<Device> device)
{
    if (device == nullptr)
        return;

    // Only the id goes into the task, so a queued rebuild does not prolong the device's life; if
    // the device has left the list by then, nothing is rebuilt.
    const auto id = device->getUniqueId();

    callOnDeviceThread (
        [this, id]
        {
            if (auto d = getDeviceWithUniqueId (id))
                d->rebuildDynamicInputs();
        });
}

//==============================================================================
const DeviceKind* DeviceManager::findKind (const juce::Identifier& type) const
{
    for (auto& kind : kinds)
        if (kind.type == type)
            return &kind;

    return nullptr;
}

void DeviceManager::registerDeviceKind (DeviceKind kind)
{
    const std::lock_guard<std::mutex> lock (kindsLock);

    for (auto& known : kinds)
    {
        if (known.type == kind.type)
        {
            // Replaced where it stands, so the kind keeps its place in the order that
            // getDeviceKinds returns.
            known = std::move (kind);
            return;
        }
    }

    kinds.push_back (std::move (kind));
}

void DeviceManager::registerDeviceKind (const juce::Identifier& type, const juce::String& displayName,
                                        DeviceCreator creator)
{
    registerDeviceKind ({ type, displayName, std::move (creator) });
}

std::vector<DeviceKind> DeviceManager::getDeviceKinds() const
{
    const std::lock_guard<std::mutex> lock (kindsLock);
    // The copy is made before the lock is released, so the caller can walk it while other kinds
    // are registered.
    return kinds;
}

juce::String DeviceManager::getDeviceTypeDisplayName (const juce::Identifier& type) const
{
    const std::lock_guard<std::mutex> lock (kindsLock);

    if (auto* kind = findKind (type))
        return kind->displayName;

    // A visible placeholder rather than an empty string, for a type that has no record.
    return "NAME-ERROR";
}

bool DeviceManager::isDeviceKindAvailable (const juce::Identifier& type) const
{
    const std::lock_guard<std::mutex> lock (kindsLock);
    auto* kind = findKind (type);
    // A record alone is not enough: a kind registered without a creator has a display name but
    // cannot be built.
    return kind != nullptr && kind->creator != nullptr;
}

std::shared_ptr<Device> DeviceManager::createDevice (juce::ValueTree deviceNode)
{
    const auto typeText = deviceNode.getProperty (IDs::DeviceType).toString();

    DeviceCreator creator;

    // A node without a type skips the search, because a juce::Identifier must not be made from an
    // empty string; it then ends in the message below.
    if (typeText.isNotEmpty())
    {
        const std::lock_guard<std::mutex> lock (kindsLock);

        // The creator is copied out and called after the lock is released. Called under the lock,
        // it would deadlock as soon as it asked this manager about a kind, since std::mutex is not
        // recursive.
        if (auto* kind = findKind (typeText))
            creator = kind->creator;
    }

    if (creator == nullptr)
    {
        std::cerr << "Korvel: cannot create a device of type \"" << typeText
                  << "\": this kind of device is not available in this program." << std::endl;
        return nullptr;
    }

    auto device = creator (deviceNode, *this);

    if (device == nullptr)
        return nullptr;

    device->requestConnection();

    devices.update ([&device] (auto& list) { list.push_back (device); });

    // A weak reference: the map serves look-ups on the message thread and does not keep the device
    // alive.
    devicesById[device->getUniqueId()] = device;

    auto& node = device->getTree();

    // Nodes read from a project are in the tree already; a node made by addNewDevice is added
    // here. Without a project the device exists in the list alone.
    if (deviceManagerTree.isValid() && ! node.isAChildOf (deviceManagerTree))
        deviceManagerTree.appendChild (node, nullptr);

    // Sent last, so that whoever reacts to it finds the device in the list, by its id and, with a
    // project open, in the tree.
    node.sendPropertyChangeMessage (IDs::DeviceAdded);
    return device;
}

void DeviceManager::setProjectTree (juce::ValueTree projectRoot)
{
    // Unbound first, so that an invalid root leaves the manager listening to nothing. Devices made
    // for the earlier tree stay in the list; removeDeviceWithUniqueId or removeAllDevices takes
    // them out.
    deviceManagerTree.removeListener (this);
    deviceManagerTree = {};

    if (! projectRoot.isValid())
        return;

    deviceManagerTree = projectRoot.getOrCreateChildWithName (IDs::DEVICEMANGER, nullptr);
    treeDefaults.applyTo (deviceManagerTree);
    deviceManagerTree.addListener (this);

    // The children are collected first, so that creating devices, which may change the tree, does
    // not disturb the walk over it.
    juce::Array<juce::ValueTree> nodes;

    for (const auto& child : deviceManagerTree)
        nodes.add (child);

    juce::Array<juce::ValueTree> notCreated;

    for (auto& node : nodes)
        if (createDevice (node) == nullptr && node.hasType (IDs::DEVICE))
            notCreated.add (node);

    if (notCreated.isEmpty())
        return;

    // One alert covers all the failures, instead of one for each device.
    AlertSpec spec;
    spec.title = notCreated.size() == 1 ? "Device Not Available" : "Devices Not Available";
    spec.message = describeDevicesNotCreated (notCreated);
    spec.buttons = { { "OK", 0 } };
    getAlerts().show (spec, {});
}

juce::String DeviceManager::describeDevicesNotCreated (const juce::Array<juce::ValueTree>& nodes)
{
    // A damaged file may hold names of any length: the sentence stays readable.
    const auto shortened = [] (const juce::String& text)
    { return text.length() > 60 ? text.substring (0, 57) + "..." : text; };

    juce::StringArray named;

    for (const auto& node : nodes)
    {
        // A name of 61 characters is cut to its first 57 plus three dots, 60 in all; one of
        // exactly 60 stays whole.
        const auto name = shortened (node[IDs::UserDeviceName].toString());
        const auto type = shortened (node[IDs::DeviceType].toString());
        // A node with neither name nor type still gives a full sentence: A device is of the kind
        // "(none)".
        named.add ((name.isNotEmpty() ? "\"" + name + "\"" : juce::String ("A device")) + " is of the kind \"" +
                   (type.isNotEmpty() ? type : juce::String ("(none)")) + "\".");
    }

    const bool one = nodes.size() == 1;
    return juce::String (one ? "This project holds a device of a kind" : "This project holds devices of kinds") +
           " that this version of Korvel does not have:\n" + named.joinIntoString ("\n") + "\n" +
           (one ? "It stays in the project as it was and is saved with it, but it cannot be used: the mappings "
                  "that use it play nothing."
                : "They stay in the project as they were and are saved with it, but they cannot be used: the "
                  "mappings that use them play nothing.");
}

std::shared_ptr<Device> DeviceManager::addNewDevice (const juce::String& deviceType, int hand)
{
    juce::ValueTree node (IDs::DEVICE);
    node.setProperty (IDs::DeviceType, deviceType, nullptr);

    // With hand 3 the property is left out altogether, so the node carries no hand instead of a
    // special value.
    if (hand != 3)
        node.setProperty (IDs::Hand, hand, nullptr);

    return createDevice (node);
}

void DeviceManager::askForGloveType (std::function<void (juce::String)> callback)
{
    juce::String preferred;

    if (auto* settings = getSettings())
        preferred = settings->getText (IDs::DefaultGloveType);

    // The stored default counts only if it is one of these three types; an empty or unknown text
    // leads to the question instead. When it counts, the callback runs before this method returns.
    // With no chooser installed, the callback is not called at all.
    for (auto& gloveType : { IDs::OndoGloveDevice, IDs::OndoGloveV2Device, IDs::DuverGloveDevice })
    {
        if (preferred == gloveType.toString())
        {
            callback (preferred);
            return;
        }
    }

    if (auto* chooser = getGloveTypeChooser())
        chooser->chooseGloveType (std::move (callback));
    else
        std::cerr << "Korvel: cannot ask which glove to add: no glove chooser is available." << std::endl;
}

std::shared_ptr<Device> DeviceManager::getDeviceWithUniqueId (int id)
{
    // The message thread uses the map, which it alone touches and which therefore needs no lock.
    // Other threads search the published list. An expired entry in the map yields nullptr, just
    // like an unknown id.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        auto found = devicesById.find (id);
        return found != devicesById.end() ? found->second.lock() : nullptr;
    }

    const DeviceList::Reader list (devices);

    for (const auto& device : *list)
        if (device->getUniqueId() == id)
            return device;

    return nullptr;
}

juce::ValueTree DeviceManager::getDeviceTreeWithUniqueId (int id) const
{
    // The test for the property matters because a missing one converts to 0 and would match an id
    // of 0. Nodes whose device could not be created are found here as well.
    for (const auto& child : deviceManagerTree)
        if (child.hasProperty (IDs::DeviceUniqueId) && (int) child.getProperty (IDs::DeviceUniqueId) == id)
            return child;

    return {};
}

void DeviceManager::removeDeviceWithUniqueId (int id)
{
    KORVEL_ASSERT_MESSAGE_THREAD;
    // Holds the device beyond its place in the list, so that it still exists when its removal
    // message is sent at the end.
    std::shared_ptr<Device> removed;

    devices.update (
        [id, &removed] (auto& list)
        {
            const auto found =
                std::find_if (list.begin(), list.end(), [id] (auto& d) { return d->getUniqueId() == id; });

            if (found != list.end())
            {
                removed = *found;
                list.erase (found);
            }
        });

    if (removed == nullptr)
        return;

    // Once a pass that may still hold the old list has ended, the device thread delivers from it no more.
    devices.waitForReaders();

    // The lookup by id on the message thread must not find it while others still hold it.
    if (juce::MessageManager::existsAndIsCurrentThread())
        devicesById.erase (id);

    removed->sendRemovalMessage();
}

void DeviceManager::removeAllDevices()
{
    // Only ids are kept: the copied list of devices is gone before the first removal, so it does
    // not hold them alive while they are removed one by one.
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

        // Negative numbers are drawn again, because the remainder of a negative number is negative
        // and could push the id below 10000.
        while (r < 0)
            r = random.nextInt();

        // Gives ids from 10000 to 65534: 55534 becomes 65534, and 55535 wraps round to 10000.
        const auto id = r % 55535 + 10000;
        bool taken = false;

        // Reading the nodes as well as the devices reserves the ids of nodes that have no device,
        // such as those of an unavailable kind.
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
    const DeviceList::Reader list (devices);
    return *list;
}

//==============================================================================
bool DeviceManager::isCurrentDevice (const juce::ValueTree& deviceNode) const
{
    const int current = deviceManagerTree.getProperty (IDs::CurrentDevice, -1);
    // The test for a negative value is needed: a node without a parent has index -1, which would
    // otherwise equal the -1 that means no selection.
    return current >= 0 && current == deviceNode.getParent().indexOf (deviceNode);
}

void DeviceManager::setCurrentDevice (const juce::ValueTree& deviceNode)
{
    if (! deviceManagerTree.isValid() || deviceNode.getParent() != deviceManagerTree)
        return;

    const auto index = deviceManagerTree.indexOf (deviceNode);

    // Setting a property to the value it already has notifies nobody, so choosing the current
    // device again sends the message explicitly.
    if ((int) deviceManagerTree.getProperty (IDs::CurrentDevice, -1) == index)
        deviceManagerTree.sendPropertyChangeMessage (IDs::CurrentDevice);
    else
        deviceManagerTree.setProperty (IDs::CurrentDevice, index, nullptr);
}

void DeviceManager::askToRemoveDevice (juce::ValueTree deviceNode)
{
    KORVEL_ASSERT_MESSAGE_THREAD;
    const int id = deviceNode.getProperty (IDs::DeviceUniqueId);

    auto remove = [self = juce::WeakReference<DeviceManager> (this), deviceNode]() mutable
    {
        // Checked when the removal runs, since the question may be answered much later: by then
        // the manager may be gone, the node already removed or another project bound.
        if (self == nullptr || deviceNode.getParent() != self->deviceManagerTree)
            return;

        // The selection is an index, so it is cleared before the child goes. With child 1 of three
        // selected, removing it first would leave 1 pointing at the former child 2.
        self->deviceManagerTree.setProperty (IDs::CurrentDevice, -1, nullptr);
        // This reaches valueTreeChildRemoved, which sees to the device itself.
        self->deviceManagerTree.removeChild (deviceNode, nullptr);
    };

    auto* users = getDeviceUsers();

    // Without anyone to count the uses, or with a count of zero, the node is removed without a
    // question.
    if (users == nullptr || users->countEntitiesThatUseDevice (id) <= 0)
    {
        remove();
        return;
    }

    AlertSpec question;
    question.title = "Device Is Used In Project";
    question.message = "This device is used in one or more mappings. If you continue, all the mappings that involve "
                       "this device will be deleted (even if they involve other devices). Do you want to proceed?\n\n"
                       " This action cannot be undone, so it is advised you save your project first to avoid losing "
                       "data.";
    question.icon = AlertSpec::Icon::none;
    question.buttons = { { "Continue", 1 }, { "Cancel", 0 } };

    getAlerts().show (question,
                      [self = juce::WeakReference<DeviceManager> (this), id, remove] (int result) mutable
                      {
                          if (result != 1 || self == nullptr)
                              return;

                          // Fetched again instead of captured, because what was installed when the
                          // question was shown may have changed by the time of the answer.
                          if (auto* u = self->getDeviceUsers())
                              u->removeAllEntitiesThatUseDevice (id);

                          // The mappings go first, while the device they refer to is still
                          // present.
                          remove();
                      });
}

bool DeviceManager::removeCurrentDevice()
{
    const int current = deviceManagerTree.getProperty (IDs::CurrentDevice, -1);

    // Rejects -1 as well as an index past the end, such as 3 in a tree of three children.
    if (! juce::isPositiveAndBelow (current, deviceManagerTree.getNumChildren()))
        return false;

    askToRemoveDevice (deviceManagerTree.getChild (current));
    // True means that there was a device to ask about; the user may still cancel the removal.
    return true;
}

void DeviceManager::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    // A tree listener also hears of removals deeper down, so a child taken out of a device's own
    // node must not count as a removed device.
    if (parent != deviceManagerTree)
        return;

    child.sendPropertyChangeMessage (IDs::DeviceRemoved);

    // Deferred so that the device is not taken apart inside the tree's notification, which other
    // listeners may still be receiving. The captured child keeps the id readable, and the weak
    // reference covers a manager destroyed before the message arrives.
    juce::MessageManager::callAsync (
        [self = juce::WeakReference<DeviceManager> (this), child]
        {
            if (self != nullptr)
                self->removeDeviceWithUniqueId (child.getProperty (IDs::DeviceUniqueId, 0));
        });
}

void DeviceManager::convertDeviceType (int id, const juce::String& newType)
{
    // Checked before anything is touched, so a failed conversion leaves the open project as it is.
    if (! isDeviceKindAvailable (newType))
    {
        std::cerr << "Korvel: cannot convert the device to \"" << newType
                  << "\": this kind of device is not available in this program." << std::endl;
        return;
    }

    auto* project = engine.findProvided<OpenProject>();

    if (project == nullptr)
    {
        std::cerr << "Korvel: cannot convert a device: no project is open." << std::endl;
        return;
    }

    // The edits are made in a deep copy, and the open project is unchanged until the copy is
    // loaded. The node found below is a handle into that copy, so changing it changes the copy.
    auto copy = project->getTree().createCopy();
    juce::ValueTree node;

    for (const auto& child : copy.getChildWithName (IDs::DEVICEMANGER))
        if (child.hasProperty (IDs::DeviceUniqueId) && (int) child.getProperty (IDs::DeviceUniqueId) == id)
            node = child;

    if (! node.isValid())
    {
        std::cerr << "Korvel: cannot convert device " << id << ": the project has no such device." << std::endl;
        return;
    }

    // A serial number names one device, of the kind converted from: kept, the new kind would look for a device it
    // can never find, and offer its connection window whenever others of its kind are about.
    if (node[IDs::DeviceType].toString() != newType)
        node.removeProperty (IDs::SerialNumber, nullptr);

    node.setProperty (IDs::DeviceType, newType, nullptr);
    node.removeProperty (IDs::UserDeviceName, nullptr);

    // Emptied only where present, so a node that never had these properties does not gain them.
    // This happens even when the new type equals the old one.
    for (auto& trained : { IDs::PostureTrainingSet, IDs::CalibrationParameters })
        if (node.hasProperty (trained))
            node.setProperty (trained, juce::String(), nullptr);

    // Through the program's own way of opening, where there is one: the window must show the converted project,
    // and save it, not keep the tree it had.
    if (auto* opener = engine.findProvided<ProjectOpener>())
        opener->openEditedProject (copy);
    else
        project->loadProject (copy);
}

// Only gloves for which the disconnector returned true are listed, so reconnectGloves later leaves
// alone those that were idle. The references are weak, and the list does not keep a removed glove
// alive.
std::vector<std::weak_ptr<Device>> DeviceManager::disconnectAllGloves()
{
    std::vector<std::weak_ptr<Device>> wereConnected;
    // Works on a copy, so that replacing the function during the walk does not destroy the one
    // being called; reconnectGloves does the same.
    const auto disconnect = gloveDisconnector;

    if (disconnect == nullptr)
        return wereConnected;

    for (const auto& child : deviceManagerTree)
    {
        auto device = getDeviceWithUniqueId (child.getProperty (IDs::DeviceUniqueId, 0));

        if (device != nullptr &&
            (device->getDeviceType() == IDs::DuverGloveDevice || device->getDeviceType() == IDs::OndoGloveV2Device))
            if (disconnect (*device))
                wereConnected.push_back (device);
    }

    return wereConnected;
}

void DeviceManager::reconnectGloves (const std::vector<std::weak_ptr<Device>>& gloves)
{
    const auto reconnect = gloveReconnector;

    if (reconnect == nullptr)
        return;

    for (auto& weak : gloves)
        if (auto glove = weak.lock())
            reconnect (*glove);
}

std::function<bool (Device&)> DeviceManager::setGloveDisconnector (std::function<bool (Device&)> disconnector)
{
    // Handing back the previous function lets the caller restore it later. An empty one is
    // accepted, and disconnectAllGloves then does nothing and returns an empty list.
    return std::exchange (gloveDisconnector, std::move (disconnector));
}

std::function<void (Device&)> DeviceManager::setGloveReconnector (std::function<void (Device&)> reconnector)
{
    return std::exchange (gloveReconnector, std::move (reconnector));
}
