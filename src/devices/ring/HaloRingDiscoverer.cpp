/*
 * Follows the Bluetooth adapter's value tree and turns its changes into the list of rings and
 * calls to the listeners. start() makes the stack, then the adapter, then the tree listener, whose
 * callbacks go through onMessageThread to the adapter handlers; these pass over devices whose
 * names lack the mark. The destructor stops the scan and then drops the callbacks, which hold a
 * plain pointer to the discoverer.
 */
#include "devices/ring/HaloRingDiscoverer.h"

#include "core/ThreadChecks.h"
#include "devices/DeviceManager.h"
#include "devices/ring/BleIDs.h"

namespace ids = halo::BleIDs;

namespace
{
// An installed stack is only borrowed; a system one is kept in the caller's pointer, which must
// outlive the adapter built on the returned reference.
BleStack& stackToUse (const Engine& engine, std::unique_ptr<BleStack>& systemStack)
{
    if (auto* installed = engine.findPlatformSeam<BleStack>())
        return *installed;

    systemStack = BleStack::createSystemStack();
    return *systemStack;
}

bool isRing (const juce::ValueTree& node) { return node[ids::name].toString().contains (HaloRingDiscoverer::nameMark); }
} // namespace

HaloRingDiscoverer::HaloRingDiscoverer (Engine& engineToServe)
    : DiscoveredDeviceManager (engineToServe.getClock()),
      engine (engineToServe)
{
}

void HaloRingDiscoverer::start()
{
    KORVEL_ASSERT_MESSAGE_THREAD;

    if (adapter != nullptr)
        return;

    adapter = std::make_unique<halo::BleAdapter> (stackToUse (engine, systemStack), engine.getClock());
    adapterListener = std::make_unique<halo::ValueTreeListener> (std::vector<juce::ValueTree> { adapter->tree });

    // The trees are captured by value: a ValueTree is a handle on a shared node, so a posted
    // handler can still read them after this callback has returned.
    adapterListener->onPropertyChanged = [this] (juce::ValueTree& tree, const juce::Identifier& property) {
        onMessageThread ([tree, property] (HaloRingDiscoverer& d) mutable
                         { d.adapterPropertyChanged (tree, property); });
    };

    adapterListener->onChildAdded = [this] (juce::ValueTree& parent, juce::ValueTree& child)
    { onMessageThread ([parent, child] (HaloRingDiscoverer& d) mutable { d.adapterChildAdded (parent, child); }); };

    adapterListener->onChildRemoved = [this] (juce::ValueTree& parent, juce::ValueTree& child, int index)
    {
        // The copied child keeps the removed node alive, so its name and address can still be read
        // when the handler runs.
        onMessageThread ([parent, child, index] (HaloRingDiscoverer& d) mutable
                         { d.adapterChildRemoved (parent, child, index); });
    };
}

HaloRingDiscoverer::~HaloRingDiscoverer()
{
    if (adapter == nullptr)
        return;

    adapter->setScanning (false, {});

    adapterListener->onChildAdded = nullptr;
    adapterListener->onChildRemoved = nullptr;
    adapterListener->onPropertyChanged = nullptr;
}

void HaloRingDiscoverer::onMessageThread (std::function<void (HaloRingDiscoverer&)> handler)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        handler (*this);
        return;
    }

    // The weak reference is resolved only on the message thread, and a handler whose discoverer
    // has gone by then is dropped.
    juce::MessageManager::callAsync (
        [weak = weakThis, handler = std::move (handler)]
        {
            if (auto* discoverer = weak.get())
                handler (*discoverer);
        });
}

//==============================================================================
void HaloRingDiscoverer::addListener (Listener* listener)
{
    // callListeners holds this same non-recursive mutex while it calls out, so a listener that
    // came back here from its callback would deadlock.
    const std::lock_guard lock (listenerLock);

    if (listener != nullptr)
        listeners.add (listener);
}

void HaloRingDiscoverer::removeListener (Listener* listener)
{
    const std::lock_guard lock (listenerLock);

    if (listener != nullptr)
        listeners.remove (listener);
}

//==============================================================================
void HaloRingDiscoverer::adapterPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == adapter->tree && property == ids::status)
    {
        // 2 is the radio on: scanning follows it, without a filter, as rings are known by their names.
        adapter->setScanning ((int) tree[ids::status] == 2, {});
    }
    else if (tree.hasType (ids::BLUETOOTH_DEVICE) && property == ids::last_seen && isRing (tree))
    {
        updateTimestampIfListed (tree[ids::address].toString(), DiscoveredDevice::bluetooth);
    }
}

void HaloRingDiscoverer::adapterChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (! isRing (child))
        return;

    const auto address = child[ids::address].toString();
    // The list changes before the listeners hear of it, so that they are not told of a ring it
    // still lacks.
    addBluetoothDevice (child[ids::name].toString(), address, "bluetooth");
    sendChangeMessage();
    callListeners ([&] (Listener& l) { l.ringDeviceFound (address); });
}

void HaloRingDiscoverer::adapterChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (! isRing (child))
        return;

    const auto address = child[ids::address].toString();
    removeDiscoveredDevice (address);
    sendChangeMessage();
    callListeners ([&] (Listener& l) { l.ringDeviceLost (address); });
}
