/*
 * Turns OSC messages arriving on a UDP port into values of inputs that the user lays out as nodes
 * in the device tree. The tree callbacks change the definitions under definitionLock and ask for a
 * rebuild, which makes the matching inputs. Whenever the definitions change, publishMatchList
 * copies what matching needs into a fresh list, and oscMessageReceived reads that list through an
 * atomic pointer, without the lock. The receive port is bound apart from this, with a timer that
 * repeats a failed attempt.
 */
#include "devices/other/OSCInterface.h"

#include "devices/DeletedOnMessageThread.h"
#include "devices/DeviceManager.h"
#include "devices/other/OscInterfaceIDs.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

// A list is filled completely before it is published and not changed afterwards, which is what
// lets the receive thread walk it without a lock.
struct OSCInterface::MatchList
{
    struct Entry
    {
        std::string address;
        int argument = 0;
        int type = 0;
        juce::Identifier identifier;
        // Position j holds the input that goes to 1 when a message's value truncates to j.
        std::vector<juce::Identifier> items;
        std::shared_ptr<OSCInput> input; // kept alive while the receive thread may map through it
    };

    std::vector<Entry> entries;
};

namespace
{
constexpr int eventType = (int) DeviceInputType::Event;
constexpr int qualifierType = (int) DeviceInputType::Qualifier;
constexpr int movementType = (int) DeviceInputType::Movement;
constexpr int qualifierSetType = (int) DeviceInputType::QualifierSet;

/** An argument as a value: floats and ints as they are, any other type 0. */
float argumentValue (const OscArgument& argument) noexcept
{
    if (argument.isFloat32())
        return argument.getFloat32();

    if (argument.isInt32())
        return (float) argument.getInt32();

    return 0.0f;
}

/** Truncated toward zero; beyond what an int holds, the nearest int, and NaN names no item (-1). */
int qualifierSetIndex (float value) noexcept
{
    if (std::isnan (value))
        return -1;

    // The limits are compared as double because a float cannot hold the largest int exactly, and
    // converting a value outside int's range is undefined. So 2.9 gives 2, -0.5 gives 0 and 1e12
    // gives 2147483647.
    const auto limited = juce::jlimit ((double) std::numeric_limits<int>::min(),
                                       (double) std::numeric_limits<int>::max(), (double) value);
    return (int) limited;
}
} // namespace

//==============================================================================
OSCInterface::OSCInterface (DeviceManager& manager, const juce::ValueTree& deviceTree)
    : Device (manager, IDs::OscInterfaceDevice, "OSC Device"),
      ClockMultiTimer (getClock())
{
    // Set up ahead of any attempt to bind, since a failed one starts this timer.
    prepareTimer (bindRetryTimerId);

    {
        // The empty list published here makes matchList non-null before any message can arrive;
        // oscMessageReceived follows the pointer without a null check.
        const std::lock_guard<std::mutex> l (definitionLock);
        publishMatchList();
    }

    declareProperty (IDs::ReceivePort, defaultReceivePort);
    addRequiredChildType (IDs::OSCINPUTSET);
    setTree (deviceTree);
    // Messages reach this device only from here on, once the list and the properties are in place.
    receiver.addListener (this);
}

OSCInterface::~OSCInterface()
{
    // The receive thread ends first, so it never reaches a device that is going.
    receiver.disconnect();
    receiver.removeListener (this);

    {
        const std::lock_guard<std::mutex> l (definitionLock);
        definitions.clear();
    }

    stopAllTimers();
    // An update still queued by rebuildDynamicInputs must not call handleAsyncUpdate on a
    // destroyed device.
    cancelPendingUpdate();
}

DeviceKind OSCInterface::kind() { return { IDs::OscInterfaceDevice, "OSC Interface", creator() }; }

std::shared_ptr<OSCInput> OSCInterface::makeDefinition (const juce::ValueTree& node) const
{
    // A definition lets go of its node on the message thread, whichever thread drops it last.
    return makeSharedDeletedOnMessageThread<OSCInput> (node);
}

int OSCInterface::getNumDefinitions() const
{
    const std::lock_guard<std::mutex> l (definitionLock);
    return (int) definitions.size();
}

void OSCInterface::askForRebuild()
{
    // Not while the device is still being made: the factory's requestConnection builds the inputs then.
    if (! weak_from_this().expired())
        requestRebuildOfInputs();
}

//==============================================================================
void OSCInterface::publishMatchList()
{
    // Each change builds a whole new list, because the receive thread may be walking the published
    // one at this moment.
    auto list = std::make_shared<MatchList>();
    list->entries.reserve (definitions.size());

    for (auto& definition : definitions)
    {
        // A removed definition stops matching at once; the rebuild drops its input later.
        if (definition->isMarkedForRemoval())
            continue;

        MatchList::Entry entry;
        entry.address = definition->getAddressPattern().toStdString();
        entry.argument = definition->getArgument();
        entry.type = definition->getInputType();
        entry.identifier = definition->getIdentifier();

        for (auto& item : definition->getQualifierSetItemIdentifiers())
            entry.items.push_back (item);

        entry.input = definition;
        list->entries.push_back (std::move (entry));
    }

    // The old list is kept here until the new pointer is stored, and only then retired. Retired
    // earlier, it could still be picked up by a reader that enters in between.
    auto previous = std::move (ownedMatchList);
    ownedMatchList = list;
    // Pairs with the acquire load in oscMessageReceived: a reader that sees the new pointer also
    // sees the entries filled in above.
    matchList.store (list.get(), std::memory_order_release);
    matchReclaimer.retire (std::move (previous));
    matchReclaimer.reclaim();
}

void OSCInterface::oscMessageReceived (const OscMessage& message)
{
    // Must be open before the pointer is loaded, or the list could be reclaimed between the load
    // and the loop.
    const GracePeriodReclaimer::ReadSection section (matchReclaimer);
    const auto* list = matchList.load (std::memory_order_acquire);
    const auto& address = message.getAddress();

    for (const auto& entry : list->entries)
    {
        // The addresses are compared as whole strings, so a wildcard character matches only
        // itself. The unsigned casts fold two checks into one: an argument of -1 becomes
        // 4294967295 and fails like any index past the end.
        if (entry.address != address || (unsigned) entry.argument >= (unsigned) message.getNumArguments())
            continue;

        const auto value = argumentValue (message.getArgument (entry.argument));

        switch (entry.type)
        {
            case qualifierType: setInputValueInt (entry.identifier, value > 0.0f ? 1 : 0); break;

            case qualifierSetType:
            {
                const auto index = qualifierSetIndex (value);

                // With three items, 1.7 gives index 1, so the second item goes to 1 and the others
                // to 0. An index outside the items, such as -1 or 3, clears them all, yet is still
                // written to the set's own input below.
                for (size_t j = 0; j < entry.items.size(); ++j)
                    setInputValueInt (entry.items[j], index == (int) j ? 1 : 0);

                setInputValueInt (entry.identifier, index);
                break;
            }

            case eventType: setInputValueFloat (entry.identifier, value); break;

            // The one case that goes through the shared definition instead of the copied fields,
            // hence the entry's hold on it.
            case movementType: setInputValueFloat (entry.identifier, entry.input->mapMovementValue (value)); break;

            default: break;
        }
    }
}

//==============================================================================
juce::ValueTree OSCInterface::addOscInput()
{
    juce::ValueTree node (IDs::OSCINPUT);
    auto definition = makeDefinition (node);

    {
        const std::lock_guard<std::mutex> l (definitionLock);
        // Listed before the node joins the tree: valueTreeChildAdded then finds this definition
        // and makes no second one for the same node.
        definitions.push_back (definition);
        publishMatchList();
    }

    // Outside the lock: the tree's callbacks come back to this device.
    tree.getOrCreateChildWithName (IDs::OSCINPUTSET, nullptr).appendChild (node, nullptr);
    askForRebuild();
    return node;
}

void OSCInterface::refreshFromTree()
{
    receivePort.store ((int) tree[IDs::ReceivePort]);

    // Made before the lock is taken: binding a definition writes its defaults, which this device hears.
    std::vector<std::shared_ptr<OSCInput>> fresh;

    for (const auto& node : tree.getChildWithName (IDs::OSCINPUTSET))
        if (node.hasType (IDs::OSCINPUT))
            fresh.push_back (makeDefinition (node));

    {
        const std::lock_guard<std::mutex> l (definitionLock);
        // After the swap, fresh holds the old definitions, and the device's hold on them ends with
        // this function, outside the lock.
        definitions.swap (fresh);
        publishMatchList();
    }

    bindReceivePortOrRetry();
}

void OSCInterface::bindReceivePortOrRetry()
{
    const auto port = receivePort.load();

    if (receiver.connectToPort (port))
    {
        stopTimer (bindRetryTimerId);
        sendConnectionProblem ({});
        return;
    }

    // Dividing by 1000.0 rather than 1000 keeps the fraction, so 1500 ms reads as 1.5 seconds.
    const auto problem = "UDP port " + juce::String (port) +
                         " cannot be listened on (another program may be using it), so this OSC device receives "
                         "nothing. Korvel tries again every " +
                         juce::String (bindRetryIntervalMs / 1000.0, 1) + " seconds.";

    // Compared before the new text is sent. The text names the port, so repeated failures on one
    // port are logged once, and a failure on another port is logged again.
    if (problem != getConnectionProblem())
        std::cerr << "Korvel: the OSC device \"" << tree[IDs::UserDeviceName].toString()
                  << "\" cannot listen on UDP port " << port << "; trying again every " << bindRetryIntervalMs << " ms."
                  << std::endl;

    sendConnectionProblem (problem);

    if (! isTimerRunning (bindRetryTimerId))
        startTimer (bindRetryTimerId, bindRetryIntervalMs);
}

void OSCInterface::timerCallback (int timerId)
{
    if (timerId == bindRetryTimerId)
        bindReceivePortOrRetry();
}

// No property is set; the message only tells the tree's listeners that the set of inputs has
// changed.
void OSCInterface::handleAsyncUpdate() { tree.sendPropertyChangeMessage (IDs::DeviceInputsUpdated); }

//==============================================================================
void OSCInterface::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    if (changedTree.hasType (IDs::OSCINPUT))
    {
        // The definition on that node has already taken the change into its copies.
        {
            const std::lock_guard<std::mutex> l (definitionLock);
            publishMatchList();
        }

        askForRebuild();
    }
    else if (changedTree == tree && property == IDs::ReceivePort)
    {
        receivePort.store ((int) tree[IDs::ReceivePort]);
        bindReceivePortOrRetry();
    }
}

void OSCInterface::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // A node that comes back by another way than addOscInput (an undone removal) gets its input back.
    if (! child.hasType (IDs::OSCINPUT) || parent != tree.getChildWithName (IDs::OSCINPUTSET))
        return;

    {
        const std::lock_guard<std::mutex> l (definitionLock);

        // A definition marked for removal does not count: when a removal is undone before the
        // rebuild, the old one still waits in the list and the node needs a new one beside it.
        for (auto& definition : definitions)
            if (definition->getTree() == child && ! definition->isMarkedForRemoval())
                return;
    }

    auto definition = makeDefinition (child);

    {
        const std::lock_guard<std::mutex> l (definitionLock);
        definitions.push_back (std::move (definition));
        publishMatchList();
    }

    askForRebuild();
}

void OSCInterface::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (! child.hasType (IDs::OSCINPUT))
        return;

    {
        const std::lock_guard<std::mutex> l (definitionLock);

        // Marked rather than erased, so that the definition leaves the list in
        // rebuildDynamicInputs, together with its input.
        for (auto& definition : definitions)
            if (definition->getTree() == child)
                definition->markForRemoval();

        publishMatchList();
    }

    askForRebuild();
}

//==============================================================================
void OSCInterface::rebuildDynamicInputs()
{
    // Declared outside the locked stretch so that the dropped definitions are released after the
    // lock is free.
    std::vector<std::shared_ptr<OSCInput>> removed;
    juce::Array<DeviceInput::Listener*> listenersToTell;
    std::unique_lock<std::mutex> l (definitionLock);

    for (auto it = definitions.begin(); it != definitions.end();)
    {
        if ((*it)->isMarkedForRemoval())
        {
            removed.push_back (std::move (*it));
            it = definitions.erase (it);
        }
        else
        {
            ++it;
        }
    }

    // Whoever listened to the old inputs is told to bind again once the new ones are there.
    for (int i = 0; i < getNumInputs(); ++i)
        if (auto input = getInput (i))
            listenersToTell.addArray (input->listeners.getListeners());

    clearInputs();

    juce::StringArray setNames;

    for (auto& definition : definitions)
    {
        const auto name = definition->getInputSetName();

        if (! setNames.contains (name))
            setNames.add (name);
    }

    // Names that differ only in case stay separate groups, because contains is case-sensitive. The
    // sort ignores case, so "Hands" and "hands" stand side by side, in the order of their
    // definitions.
    std::stable_sort (setNames.begin(), setNames.end(),
                      [] (const juce::String& a, const juce::String& b)
                      { return a.toUpperCase().compare (b.toUpperCase()) < 0; });

    for (const auto& setName : setNames)
    {
        const auto group = addInputGroup (setName);

        for (auto& definition : definitions)
        {
            if (definition->getInputSetName() != setName)
                continue;

            const auto identifier = definition->getIdentifier();
            const auto type = definition->getInputType();

            if (type == movementType || type == eventType || type == qualifierType)
            {
                addInputToGroup (group, identifier, definition->getListedName(), type);
            }
            else if (type == qualifierSetType)
            {
                // A reference into the definition, so the identifiers made here are what
                // publishMatchList copies below. Items are numbered from 1 but matched from 0: for
                // an identifier "abc", a message value of 0 switches on abc_1.
                auto& items = definition->getQualifierSetItemIdentifiers();
                items.clear();
                const auto names = definition->getQualifierSetItemNames();

                for (int k = 1; k <= names.size(); ++k)
                {
                    const juce::Identifier item (identifier.toString() + "_" + juce::String (k));
                    items.add (item);
                    addInputToGroup (group, item, names[k - 1], qualifierType);
                }

                // This input carries the index itself, which oscMessageReceived writes under the
                // definition's own identifier.
                addInputOfKind (identifier, "State_" + identifier.toString(), qualifierSetType, -1);
            }
        }
    }

    // Published again because the loop above may have replaced the item identifiers that the list
    // copies.
    publishMatchList();
    // Released before the listeners are told: one that came back through getNumDefinitions would
    // otherwise wait for a lock this thread holds.
    l.unlock();

    for (auto* listener : listenersToTell)
        listener->deviceInputsShouldBeRebuilt();

    // The rebuild may run on the device thread, while handleAsyncUpdate runs on the message
    // thread; several rebuilds before it runs lead to one call.
    triggerAsyncUpdate();
}
