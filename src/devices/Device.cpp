/*
 * Carries input values from the threads that produce them to the listeners of each input, and
 * keeps the device's inputs, outputs and status listeners. A setter drops the value while the
 * device is muted; otherwise it records it, queues an event and signals, and processQueuedEvents
 * later takes the events out and calls the listeners. Readers reach the input table through a
 * TableReader, while writers hold inputWriteLock and publish a new table when the old one is full
 * or emptied. Loss and removal reach the input listeners as tasks on the device thread.
 */
#include "devices/Device.h"
#include "core/DeviceEventSignal.h"
#include "core/DeviceThread.h"

#include "devices/DeviceManager.h"
#include "devices/DeviceUserInterface.h"

#include <utility>

DeviceInput::DeviceInput (juce::Identifier id, juce::String name, int indexInTable, int kindOfInput, int groupToUse)
    : identifier (std::move (id)),
      displayName (std::move (name)),
      index (indexInTable),
      kind (kindOfInput),
      group (groupToUse)
{
}

// An input added without a display name is shown by its identifier.
juce::String DeviceInput::getName() const
{
    auto name = displayName.get();
    return name.isEmpty() ? identifier.toString() : name;
}

//==============================================================================
/**
    The inputs and group names that readers see. Entries are only ever
    appended: a writer fills the slot past the end and then publishes the new
    count, so a reader never looks at a slot being written. Emptying the table
    or outgrowing its room makes a new one.
*/
struct Device::InputTable
{
    struct Entry
    {
        juce::Identifier identifier;
        std::shared_ptr<DeviceInput> input;
    };

    // Both vectors get their full size here and are never resized, because growing would move the
    // elements away from under readers. The counts, not the vector sizes, tell how many slots are
    // filled.
    InputTable (int inputRoom, int groupRoom) : entries ((size_t) inputRoom), groupNames ((size_t) groupRoom) {}

    // The acquire pairs with the release store in addInputOfKind: whoever sees a count of n also
    // sees slots 0 to n - 1 completely written.
    int getNumInputs() const noexcept { return numInputs.load (std::memory_order_acquire); }
    int getNumGroups() const noexcept { return numGroups.load (std::memory_order_acquire); }

    // The -1 that indexOf gives for an unknown identifier yields null here, so the two can be
    // chained without a check. The raw pointer is good only while the table is held.
    DeviceInput* getInput (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, getNumInputs()) ? entries[(size_t) index].input.get() : nullptr;
    }

    // This compares entry by entry, so a device that reports often does better to keep the index
    // and use the setters that take one.
    int indexOf (const juce::Identifier& identifier) const noexcept
    {
        // From the end, so that an identifier added twice names its latest input.
        for (auto i = getNumInputs(); --i >= 0;)
            if (entries[(size_t) i].identifier == identifier)
                return i;

        return -1;
    }

    std::vector<Entry> entries;
    std::vector<juce::String> groupNames;
    std::atomic<int> numInputs { 0 };
    std::atomic<int> numGroups { 0 };
};

// Holds the current table for one scope. References and raw pointers taken through it must not
// outlive it; what has to last longer is copied as a shared pointer, as getInput and copyInputs
// do.
class Device::TableReader
{
public:
    explicit TableReader (const Device& device) noexcept
        : section (device.inputReclaimer),
          table (*device.inputTable.load (std::memory_order_acquire))
    {
    }

    const InputTable& operator*() const noexcept { return table; }
    const InputTable* operator->() const noexcept { return &table; }

private:
    // Must stay declared before the table: members are initialised in this order, and the read
    // section has to be open before the pointer is loaded, or the table could be freed in between.
    GracePeriodReclaimer::ReadSection section;
    const InputTable& table;
};

namespace
{
// Room before the first growth. The 65th input moves the entries to a table for 128. Neither
// number may be 0, as doubling would then never make room.
constexpr int initialInputRoom = 64;
constexpr int initialGroupRoom = 16;
} // namespace

//==============================================================================
Device::Device (DeviceManager& manager, juce::Identifier type, juce::String defaultUserDeviceName)
    : PropertyOwner (IDs::DEVICE),
      deviceManager (manager),
      engineClock (manager.getEngine().getClock()),
      deviceEvents (manager.getEngine().shareDeviceEvents()),
      deviceType (std::move (type))
{
    // Comes before anything can read the inputs, because TableReader dereferences the table
    // pointer without a null check.
    publish (std::make_shared<InputTable> (initialInputRoom, initialGroupRoom));

    declareProperty (IDs::DeviceType, deviceType.toString());
    declareProperty (IDs::DeviceUniqueId, deviceManager.generateUniqueDeviceId());
    declareProperty (IDs::UserDeviceName, defaultUserDeviceName);
    declareProperty (IDs::Mute, false);
}

Device::~Device()
{
    // Taken off first, so that a change of the Mute property cannot call valueChanged on a device
    // being destroyed.
    muteValue.removeListener (this);
    listeners.clear();
    statusListeners.clear();
    outputs.clear();
}

juce::Component* Device::createDeviceComponent()
{
    if (auto* ui = deviceManager.getUserInterface())
        return ui->createTile (*this);

    return nullptr;
}

void Device::initialiseTree()
{
    // Value::referTo calls its listeners at once, so the device is taken off while the value moves
    // to the new tree, and the mute state is then read directly. The true below has later changes
    // of the property reported synchronously.
    muteValue.removeListener (this);
    muteValue.referTo (tree.getPropertyAsValue (IDs::Mute, nullptr, true));
    muteValue.addListener (this);
    // The setters test this atomic copy, since a ValueTree is not made to be read on one thread
    // while another changes it.
    muted.store ((bool) tree.getProperty (IDs::Mute));
    uniqueId.store ((int) tree.getProperty (IDs::DeviceUniqueId, -1));
}

void Device::valueChanged (juce::Value& value)
{
    if (value.refersToSameSourceAs (muteValue))
        muted.store ((bool) value.getValue());
}

//==============================================================================
void Device::addInput (const juce::Identifier& identifier, const juce::String& displayName)
{
    // Group -1 stands for no group.
    addInputOfKind (identifier, displayName, (int) DeviceInputType::QualifierSet, -1);
}

void Device::addInputOfKind (const juce::Identifier& identifier, const juce::String& displayName, int kind, int group)
{
    const std::lock_guard<std::mutex> l (inputWriteLock);
    // This may publish a larger table, so the index has to come from the table returned here, not
    // from one looked at earlier.
    auto& table = writableTable (1, 0);
    const auto index = table.numInputs.load (std::memory_order_relaxed);
    table.entries[(size_t) index] = { identifier,
                                      std::make_shared<DeviceInput> (identifier, displayName, index, kind, group) };
    table.numInputs.store (index + 1, std::memory_order_release);
}

Device::InputGroup Device::addInputGroup (const juce::String& name)
{
    const std::lock_guard<std::mutex> l (inputWriteLock);
    auto& table = writableTable (0, 1);
    const auto group = table.numGroups.load (std::memory_order_relaxed);
    table.groupNames[(size_t) group] = name;
    table.numGroups.store (group + 1, std::memory_order_release);
    return { this, group };
}

void Device::addInputToGroup (InputGroup group, const juce::Identifier& identifier, const juce::String& displayName,
                              int kind)
{
    // Only the group's number is used, so the group must come from this device's addInputGroup and
    // from the time since the last clearInputs, after which numbering starts at 0 again.
    addInputOfKind (identifier, displayName, kind, group.groupId);
}

void Device::clearInputs()
{
    const std::lock_guard<std::mutex> l (inputWriteLock);
    // The new table keeps the room reached so far but drops the group names along with the inputs.
    // Inputs that others still hold as shared pointers live on outside it.
    publish (
        std::make_shared<InputTable> ((int) ownedInputTable->entries.size(), (int) ownedInputTable->groupNames.size()));
}

Device::InputTable& Device::writableTable (int moreInputs, int moreGroups)
{
    // The caller must hold inputWriteLock. As the counts change only under it, relaxed loads are
    // enough here.
    auto& current = *ownedInputTable;
    const auto inputs = current.numInputs.load (std::memory_order_relaxed);
    const auto groups = current.numGroups.load (std::memory_order_relaxed);
    const auto inputRoom = (int) current.entries.size();
    const auto groupRoom = (int) current.groupNames.size();

    // Callers ask for one more slot at a time, so a single doubling suffices. With 64 of 64 inputs
    // and 3 of 16 groups used, one more input gives room for 128 inputs and still 16 groups.
    if (inputs + moreInputs <= inputRoom && groups + moreGroups <= groupRoom)
        return current;

    // Readers may be in the full table: the entries move to a larger copy.
    auto larger = std::make_shared<InputTable> (inputs + moreInputs > inputRoom ? inputRoom * 2 : inputRoom,
                                                groups + moreGroups > groupRoom ? groupRoom * 2 : groupRoom);
    // Only the shared pointers are copied: both tables name the same input objects, so listeners
    // and last values survive the growth.
    std::copy (current.entries.begin(), current.entries.begin() + inputs, larger->entries.begin());
    std::copy (current.groupNames.begin(), current.groupNames.begin() + groups, larger->groupNames.begin());
    // Relaxed will do, because no reader knows this table until the release store in publish.
    larger->numInputs.store (inputs, std::memory_order_relaxed);
    larger->numGroups.store (groups, std::memory_order_relaxed);
    publish (larger);
    return *larger;
}

void Device::publish (std::shared_ptr<InputTable> table)
{
    // The new table must be visible before the old one is retired, or a reader could still pick up
    // a table already handed over for freeing. After the swap the parameter holds the old table.
    inputTable.store (table.get(), std::memory_order_release);
    std::swap (ownedInputTable, table);
    inputReclaimer.retire (std::move (table));
}

DeviceOutput* Device::addOutput (const juce::Identifier& identifier, const juce::String& displayName,
                                 const juce::var& defaultValue)
{
    auto* output = new DeviceOutput();
    // Taken before the output is added, so it equals the output's position. The array keeps
    // ownership, and callers must not delete the pointer they get.
    output->index = outputs.size();
    output->identifier = identifier;
    output->displayName = displayName;
    output->defaultValue = defaultValue;
    output->deviceManager = &deviceManager;
    return outputs.add (output);
}

std::shared_ptr<DeviceOutputComponent> DeviceOutput::getEditor()
{
    // The editor is made at the first call that finds a user interface, then kept and shared.
    // Until then each call returns null and the next one tries again.
    if (editor == nullptr && deviceManager != nullptr)
        if (auto* ui = deviceManager->getUserInterface())
            editor = ui->createFeedbackEditor (DeviceUserInterface::FeedbackEditor::generic());

    return editor;
}

int Device::getNumInputs() const noexcept
{
    const TableReader table (*this);
    return table->getNumInputs();
}

std::shared_ptr<DeviceInput> Device::getInput (int index) const
{
    // The shared pointer is copied while the read section is open, so the input stays alive even
    // if its table is replaced right after.
    const TableReader table (*this);

    if (juce::isPositiveAndBelow (index, table->getNumInputs()))
        return table->entries[(size_t) index].input;

    return nullptr;
}

int Device::getIndexOfInput (const juce::Identifier& identifier) const noexcept
{
    const TableReader table (*this);
    return table->indexOf (identifier);
}

int Device::getGroupOfInput (const juce::Identifier& identifier) const noexcept
{
    const TableReader table (*this);

    // The result -1 has two meanings: the identifier is unknown, or its input is in no group.
    if (auto* input = table->getInput (table->indexOf (identifier)))
        return input->getGroup();

    return -1;
}

juce::Array<std::shared_ptr<DeviceInput>> Device::getInputsInGroup (int group) const
{
    const TableReader table (*this);
    juce::Array<std::shared_ptr<DeviceInput>> result;

    // Asking for group -1 returns the inputs that were added without a group.
    for (int i = 0; i < table->getNumInputs(); ++i)
        if (auto& input = table->entries[(size_t) i].input; input->getGroup() == group)
            result.add (input);

    return result;
}

int Device::getNumInputGroups() const noexcept
{
    const TableReader table (*this);
    return table->getNumGroups();
}

juce::String Device::getInputGroupName (int group) const
{
    const TableReader table (*this);

    if (juce::isPositiveAndBelow (group, table->getNumGroups()))
        return table->groupNames[(size_t) group];

    return {};
}

DeviceOutput* Device::getOutputWithIdentifier (const juce::Identifier& identifier) const
{
    // With duplicate identifiers the first output wins, whereas indexOf picks the latest input.
    for (auto* output : outputs)
        if (output->identifier == identifier)
            return output;

    return nullptr;
}

//==============================================================================
void Device::setInputValueFloat (const juce::Identifier& input, float value) noexcept
{
    // A muted device changes nothing at all: the input's last value stays what it was, and nothing
    // is queued for later.
    if (muted.load (std::memory_order_relaxed))
        return;

    // An identifier the device never added changes nothing, rather than input 0.
    const TableReader table (*this);
    queueValue (*table, table->indexOf (input), value);
}

void Device::setInputValueInt (const juce::Identifier& input, int value) noexcept
{
    // Whole numbers up to 16777216 arrive exactly; beyond that a float rounds, so 16777217 arrives
    // as 16777216.
    setInputValueFloat (input, (float) value);
}

void Device::setInputValueFloat (int inputIndex, float value) noexcept
{
    if (muted.load (std::memory_order_relaxed))
        return;

    const TableReader table (*this);
    queueValue (*table, inputIndex, value);
}

void Device::setInputValueInt (int inputIndex, int value) noexcept { setInputValueFloat (inputIndex, (float) value); }

void Device::setInputValues (std::span<const InputValue> values) noexcept
{
    if (muted.load (std::memory_order_relaxed))
        return;

    // One mute check and one table serve the whole batch, so muting or a table change midway does
    // not split it. An entry with a bad index is skipped without stopping the rest.
    const TableReader table (*this);

    for (const auto& entry : values)
        queueValue (*table, entry.inputIndex, entry.value);
}

void Device::queueValue (const InputTable& table, int inputIndex, float value) noexcept
{
    if (auto* input = table.getInput (inputIndex))
    {
        // Set before the push, so the input's last value is current even when the queue refuses
        // the event, in which case no signal is sent either.
        input->setLastValue (value);

        if (eventQueue.push ({ inputIndex, value, input->getKind() }))
            deviceEvents->eventQueued();
    }
}

//==============================================================================
void Device::addStatusListener (StatusListener* listener)
{
    if (listener != nullptr)
        statusListeners.add (listener);
}

void Device::removeStatusListener (StatusListener* listener)
{
    if (listener != nullptr)
        statusListeners.remove (listener);
}

void Device::addInputListener (int inputIndex, DeviceInput::Listener* listener)
{
    if (listener == nullptr)
        return;

    // The listener is attached to the input object, not to the table. It stays when the table
    // grows, but inputs added after clearInputs are new objects and need their listeners added
    // again.
    const TableReader table (*this);

    if (auto* input = table->getInput (inputIndex))
        input->listeners.add (listener); // the list keeps one entry per listener
}

void Device::removeInputListener (int inputIndex, DeviceInput::Listener* listener)
{
    const TableReader table (*this);

    if (auto* input = table->getInput (inputIndex))
        input->listeners.remove (listener);
}

void Device::removeListenerFromAllInputs (DeviceInput::Listener* listener)
{
    const TableReader table (*this);

    for (int i = 0; i < table->getNumInputs(); ++i)
        table->entries[(size_t) i].input->listeners.remove (listener);
}

void Device::callStatusListenersWith (const juce::Identifier& property, const juce::var& value)
{
    const auto id = getUniqueId();
    statusListeners.call ([&] (StatusListener& l) { l.statusChanged (id, property, value); });
}

void Device::callStatusListeners (const juce::Identifier& property, const juce::String& value)
{
    callStatusListenersWith (property, value);
}
void Device::callStatusListeners (const juce::Identifier& property, float value)
{
    callStatusListenersWith (property, value);
}
void Device::callStatusListeners (const juce::Identifier& property, int value)
{
    callStatusListenersWith (property, value);
}

// Told at every failed attempt, with an empty value; unlike sendConnectionProblem, it does not
// hold back repeats.
void Device::sendConnectionAttemptFailed() { callStatusListenersWith (IDs::ConnectionAttemptFailed, {}); }

// Only a change of the text is told. ConnectionWatcher may send the same silence text at every
// tick, yet listeners hear it once; after an empty text has cleared it, the same problem is told
// anew.
void Device::sendConnectionProblem (const juce::String& problem)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (std::exchange (lastConnectionProblem, problem) != problem)
        callStatusListenersWith (IDs::ConnectionProblem, problem);
}

void Device::sendRemovalMessage()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto id = getUniqueId();
    // The device's own listeners hear of the removal here, at once; those of the inputs hear of it
    // when the device thread runs the task below.
    listeners.call ([id] (Listener& l) { l.deviceRemoved (id); });

    // The task holds the inputs rather than the device, so that the device is
    // never destroyed on the device thread.
    deviceManager.callOnDeviceThread (
        [id, inputs = copyInputs()]
        {
            for (auto& input : inputs)
                input->listeners.call ([id] (DeviceInput::Listener& l) { l.deviceRemoved (id); });
        });
}

void Device::sendConnectionLost()
{
    JUCE_ASSERT_MESSAGE_THREAD

    forgetReportedStates();

    const auto id = getUniqueId();

    // The inputs are those present now; one added before the task runs is not told. The manager is
    // captured by reference and must outlive the task, and ConnectionWatcher checks that it still
    // exists before calling here.
    deviceManager.callOnDeviceThread (
        [&manager = deviceManager, id, inputs = copyInputs()]
        {
            // What it reported before it was lost is heard before the loss.
            manager.deliverQueuedEvents();

            for (auto& input : inputs)
                input->listeners.call ([id] (DeviceInput::Listener& l) { l.deviceConnectionLost (id); });
        });
}

std::vector<std::shared_ptr<DeviceInput>> Device::copyInputs() const
{
    std::vector<std::shared_ptr<DeviceInput>> inputs;
    const TableReader table (*this);

    for (int i = 0; i < table->getNumInputs(); ++i)
        inputs.push_back (table->entries[(size_t) i].input);

    return inputs;
}

// The device must already be owned by a shared pointer, so this cannot be called from a
// constructor: shared_from_this would throw.
void Device::requestRebuildOfInputs() { deviceManager.rebuildDeviceInputsForDevice (shared_from_this()); }

void Device::processQueuedEvents()
{
    // The device thread frees the replaced tables as it passes.
    inputReclaimer.reclaim();

    const auto id = getUniqueId();
    // Opened after the reclaim, so this call holds no read section while old tables are freed. It
    // stays open through the callbacks, which keeps the inputs alive if a listener changes the
    // table; such a change takes effect at the next pass.
    const TableReader table (*this);

    // Only what is queued now: a producer that never pauses cannot hold the thread here.
    for (auto remaining = eventQueue.getNumReady(); remaining > 0; --remaining)
    {
        // With 5 events ready and 3 more arriving meanwhile, 5 are handled and 3 wait for the next
        // pass.
        DeviceInputEvent event;

        if (! eventQueue.pop (event))
            break;

        // The index is looked up now, not when the event was queued. If the inputs were cleared in
        // between, it may lie past the end, and the event is dropped.
        auto* input = table->getInput (event.inputIndex);

        if (input == nullptr)
            continue;

        input->listeners.call ([&] (DeviceInput::Listener& l)
                               { l.inputValueReceived (id, input->getIdentifier(), event); });
    }
}
