/*
 * Mirrors the Bluetooth LE devices a BleStack reports as child nodes of a ValueTree, and carries
 * out the requests that clients make by adding marker nodes to that tree. Requests arrive through
 * the tree listener and become asynchronous stack calls. Their completions run on the stack's
 * threads, enter the adapter through a guarded lifetime object, and post tree changes to the
 * message thread. Received values skip the tree and go straight to the client's callback on the
 * thread that brought them. Connections, their GATT objects and their write queues sit in one
 * table under a recursive lock, where serials keep late completions away from newer connections.
 */
#include "devices/ring/BleAdapter.h"

#include "devices/ring/BleIDs.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace halo
{
namespace ids = BleIDs;

namespace
{
/** The sweep's period, and how long an unconnected device may go unheard before it goes. */
constexpr int sweepIntervalMs = 500, silenceLimitMs = 5000;

/** How long a scan request waits for the scanner to start, and how long between tries. */
constexpr double scannerStartLimitMs = 1000.0;
constexpr int retryPauseMs = 50;

/** What the link spends of each PDU on its own header. */
constexpr int attHeaderSize = 3;

// Gives 2 for on, 1 for off and 0 for anything else. The radio search posts the same 0 when it
// finds no adapter, no low energy support or no radio.
int statusOf (BleStack::RadioState state)
{
    switch (state)
    {
        case BleStack::RadioState::on: return 2;
        case BleStack::RadioState::off: return 1;
        case BleStack::RadioState::other: break;
    }

    return 0;
}

/** Adds a node and removes it again at once: how events are told. */
void announce (juce::ValueTree node, const juce::Identifier& type)
{
    // Listeners are called inside appendChild, so they see the event while it still has its
    // parent. Removing it at once keeps events from piling up among the node's real children.
    juce::ValueTree event (type);
    node.appendChild (event, nullptr);
    node.removeChild (event, nullptr);
}

// Climbs from a service or characteristic node to its device. The result is an invalid node when
// no ancestor is a device, and addressOf turns that into 0.
juce::ValueTree deviceNodeOf (juce::ValueTree node)
{
    while (node.isValid() && ! node.hasType (ids::BLUETOOTH_DEVICE))
        node = node.getParent();

    return node;
}

std::uint64_t addressOf (const juce::ValueTree& deviceNode)
{
    return bleAddressFromText (deviceNode[ids::address].toString());
}

// Runs the function later on the message thread, where the tree may be changed. The closure can
// outlive the adapter, so it must hold a weak reference or only nodes and plain values.
void post (std::function<void()> function) { juce::MessageManager::callAsync (std::move (function)); }

} // namespace

// Writes the lowest byte first, in lower case: 0x112233445566 becomes "66-55-44-33-22-11". Bits
// above the low 48 are dropped. Nodes are looked up by this text, so each address in the tree has
// to be written by this function.
juce::String bleAddressToText (std::uint64_t address)
{
    juce::String text;

    for (int i = 0; i < 6; ++i)
    {
        if (i > 0)
            text << "-";

        // toHexString gives no leading zero, so a byte of 0x0a would come out as "a" without the
        // padding, and bleAddressFromText would refuse the pair.
        text << juce::String::toHexString ((int) ((address >> (8 * i)) & 0xff)).paddedLeft ('0', 2);
    }

    return text;
}

// The inverse of bleAddressToText: "66-55-44-33-22-11" gives 0x112233445566. Text that is not six
// pairs of hex digits gives 0, so 0 stands for no address.
std::uint64_t bleAddressFromText (const juce::String& text)
{
    const auto pairs = juce::StringArray::fromTokens (text, "-", {});

    if (pairs.size() != 6)
        return 0;

    std::uint64_t address = 0;

    for (int i = 0; i < 6; ++i)
    {
        const auto& pair = pairs[i];

        if (pair.length() != 2 || ! pair.containsOnly ("0123456789abcdefABCDEF"))
            return 0;

        // Widened before the shift, as the last pair moves up by 40 bits, more than a 32-bit int
        // can hold.
        address |= (std::uint64_t) pair.getHexValue32() << (8 * i);
    }

    return address;
}

//==============================================================================
struct BleAdapter::Impl final : public juce::ValueTree::Listener
{
    // Nested, not in the anonymous namespace: the closures of the members below hold them.
    /**
        A node handle that is copied where it would be moved. Moving a ValueTree
        reads its node's set of listening handles, which the message thread may be
        changing at that moment; copying only counts a reference. Every closure
        that the stack's threads make, move or post holds its nodes this way.
    */
    struct NodeCopy
    {
        explicit NodeCopy (const juce::ValueTree& n) : node (n) {}
        // Declaring the copy constructor leaves the struct without a move constructor, so moving a
        // closure that holds one copies the node instead.
        NodeCopy (const NodeCopy& other) : node (other.node) {}
        NodeCopy& operator= (const NodeCopy&) = delete;

        juce::ValueTree node;
    };

    /**
        A node held by work that runs on the stack's threads. Its reference is let
        go on the message thread: were it the last one, the tree would call its
        listeners from whatever thread let it go.
    */
    struct HeldNode
    {
        explicit HeldNode (const juce::ValueTree& n) : node (n) {}
        HeldNode (const HeldNode&) = default;

        // Off the message thread, the posted closure takes its own reference before this one is
        // let go, so the last release happens there. Each copy of a HeldNode does this for itself,
        // and an invalid node needs no post.
        ~HeldNode()
        {
            if (node.isValid() && ! juce::MessageManager::existsAndIsCurrentThread())
                juce::MessageManager::callAsync ([last = NodeCopy (node)] {});
        }

        juce::ValueTree node;
    };

    // What has been gathered from the advertisements of one address. Name and services may come in
    // different packets, so they are merged here before a filter is applied.
    struct AdvertisementInfo
    {
        std::uint64_t address = 0;
        juce::String name;
        std::int16_t rssi = 0;
        std::vector<juce::Uuid> serviceUuids;
    };

    struct PendingWrite
    {
        // queueWrite leaves this default as it is, so its writes ask for a response and are
        // reported through onWriteComplete.
        BleStack::WriteOption option = BleStack::WriteOption::withResponse;
        // A copy of the client's bytes, as the write may wait in the queue long after the caller's
        // span has gone.
        std::vector<std::uint8_t> bytes;
        /** The characteristic node's uuid, read where the node may be read: the node stays with the tree. */
        juce::Uuid uuid;
    };

    // The uuid is kept beside the object so that a service node can be matched to it without
    // asking the stack again.
    struct ServiceEntry
    {
        std::shared_ptr<BleStack::GattService> object;
        juce::Uuid uuid;
    };

    struct CharacteristicEntry
    {
        std::shared_ptr<BleStack::GattCharacteristic> object;
        juce::Uuid uuid;
        /** A value handler is on it already: one is enough, or each value would come once per request. */
        bool delivering = false;
    };

    // All that belongs to one open connection, reached under connectionLock. The table holds it by
    // pointer, since the mutex inside makes it impossible to move. Erasing it drops its queued
    // writes without a call of onWriteComplete.
    struct ConnectedDevice
    {
        /** Tells this connection from a later one to the same address, for completions that come late. */
        std::uint64_t serial = 0;
        std::shared_ptr<BleStack::Device> device;
        std::shared_ptr<BleStack::GattSession> session;
        BleDevice::Callbacks callbacks;
        std::vector<ServiceEntry> services;
        std::vector<CharacteristicEntry> characteristics;

        // Guards the two members below. It is taken with connectionLock already held, and that
        // order must stay the same everywhere. Unlike connectionLock it cannot be taken twice by
        // one thread, so client callbacks must run after it is released.
        std::mutex writeLock;
        // True from the call of writeValue until writeCompleted. The write being sent stays at the
        // front of the queue for that time, so new ones may only be added at the back.
        bool writeInFlight = false;
        std::deque<PendingWrite> writeQueue;
    };

    /**
        What the stack's threads reach the adapter through. The destructor
        clears it under its lock first, so a handler either runs to its end
        before anything of the adapter goes, or finds it gone.
    */
    struct Lifetime
    {
        // Handlers take it shared and so do not hold each other up; the destructor takes it
        // exclusively and waits for those already inside.
        std::shared_mutex mutex;
        Impl* impl = nullptr;
    };

    template <typename Function>
    static void withImpl (const std::shared_ptr<Lifetime>& lifetime, Function&& function)
    {
        // The lock is held for the whole call, not just for the check. The function must therefore
        // not destroy the adapter, as the destructor would wait for this very lock.
        std::shared_lock lock (lifetime->mutex);

        if (lifetime->impl != nullptr)
            function (*lifetime->impl);
    }

    // The tree is a handle to the same node the BleAdapter holds, so changes made here are seen
    // there. The stack and the clock are captured by reference in handlers that may run late, so
    // both must outlive those handlers as well as the adapter.
    Impl (BleStack& stackToUse, Clock& clockToUse, juce::ValueTree root)
        : stack (stackToUse),
          clock (clockToUse),
          tree (std::move (root))
    {
        // Set before any handler is installed: a completion that came earlier would find no
        // adapter and be dropped.
        lifetime->impl = this;
        tree.addListener (this);

        // Only created here; the first scan starts it. Its handlers need nothing of the adapter on
        // the stack's thread, so they carry a weak reference that is first looked at in a post.
        pairedWatcher = stack.createPairedDeviceWatcher();

        if (pairedWatcher != nullptr)
            pairedWatcher->setHandlers (
                [&stackRef = stack, &clockRef = clock, weak = weakThis] (const BleStack::PairedEntry& entry)
                { pairedDeviceAdded (stackRef, clockRef, weak, entry); },
                [] (const BleStack::PairedEntry&) {},
                [&stackRef = stack, weak = weakThis] (const juce::String& id)
                { pairedDeviceRemoved (stackRef, weak, id); });

        startRadioSearch();
    }

    ~Impl() override
    {
        {
            // Released before connectionLock is taken below. Handlers take the two in the order
            // lifetime, then connectionLock, and once this block is done no new one gets in.
            std::unique_lock lock (lifetime->mutex);
            lifetime->impl = nullptr;
        }

        // From here on, posts that are already waiting for the message thread find a null
        // reference and do nothing.
        masterReference.clear();
        tree.removeListener (this);

        pairedWatcher = nullptr;
        scanner = nullptr;

        {
            std::lock_guard lock (radioLock);
            radio = nullptr;
        }

        std::lock_guard lock (connectionLock);

        for (auto& [address, record] : connections)
            record->device->close();

        connections.clear();
    }

    //==============================================================================
    // Radio

    // Each step runs in the completion of the one before, on the stack's threads.
    void startRadioSearch()
    {
        // A completed search that counts no adapters is treated like a failed one: both end in
        // status 0.
        stack.findAdapters ([&stackRef = stack, weak = weakThis, life = lifetime] (bool completed, int count)
                            { adaptersFound (stackRef, weak, life, completed && count > 0); });
    }

    // Static, because it may run when the adapter has gone. It passes on the weak reference for
    // posts and the lifetime for the last step, the one that touches the adapter itself.
    static void adaptersFound (BleStack& stackRef, juce::WeakReference<Impl> weak, std::shared_ptr<Lifetime> life,
                               bool found)
    {
        if (! found)
            return postStatus (weak, 0);

        stackRef.getDefaultAdapter (
            [weak, life] (bool completed, std::shared_ptr<BleStack::Adapter> adapter)
            {
                if (! completed || adapter == nullptr || ! adapter->isLowEnergySupported())
                    return postStatus (weak, 0);

                adapter->getRadio ([weak, life] (bool radioCompleted, std::shared_ptr<BleStack::Radio> radio)
                                   { withImpl (life, [&] (Impl& impl) { impl.radioFound (radioCompleted, radio); }); });
            });
    }

    void radioFound (bool completed, std::shared_ptr<BleStack::Radio> found)
    {
        if (! completed || found == nullptr)
            return postStatus (weakThis, 0);

        {
            // The radio is stored before its handler is installed, since the handler posts nothing
            // while this pointer is null.
            std::lock_guard lock (radioLock);
            radio = found;
        }

        found->setStateChangedHandler (
            [weak = weakThis, life = lifetime]
            {
                withImpl (life,
                          [&] (Impl& impl)
                          {
                              std::lock_guard lock (impl.radioLock);

                              if (impl.radio != nullptr)
                                  postRadioState (weak);
                          });
            });

        // Posted after the handler is in place, so a change that falls between the two still leads
        // to a post. It also gives the tree its first status when the radio never changes.
        postRadioState (weakThis);
    }

    static void postStatus (juce::WeakReference<Impl> weak, int status)
    {
        post (
            [weak, status]
            {
                // The weak reference is looked at only here, on the message thread, where the
                // adapter cannot go away in the middle of the block.
                if (auto* impl = weak.get())
                    impl->tree.setProperty (ids::status, status, nullptr);
            });
    }

    /**
        The radio's state is read when the post runs rather than when it was
        made, so that posts from two threads cannot leave an older state last.
    */
    static void postRadioState (juce::WeakReference<Impl> weak)
    {
        post (
            [weak]
            {
                if (auto* impl = weak.get())
                {
                    // A copy is taken so that the radio stays alive, and radioLock is free again,
                    // while its state is read and the tree's listeners run.
                    std::shared_ptr<BleStack::Radio> current;

                    {
                        std::lock_guard lock (impl->radioLock);
                        current = impl->radio;
                    }

                    if (current != nullptr)
                        impl->tree.setProperty (ids::status, statusOf (current->getState()), nullptr);
                }
            });
    }

    //==============================================================================
    // Paired devices

    static void pairedDeviceAdded (BleStack& stackRef, Clock& clockRef, juce::WeakReference<Impl> weak,
                                   const BleStack::PairedEntry& entry)
    {
        // An entry that does not say whether it is connected counts as not connected. Such devices
        // come into the tree through advertisements instead.
        if (! entry.isConnected.value_or (false))
            return;

        stackRef.deviceFromId (entry.id,
                               [weak, &clockRef] (bool completed, std::shared_ptr<BleStack::Device> device)
                               {
                                   if (! completed || device == nullptr)
                                       return;

                                   // Everything the node needs is read from the device here, so
                                   // the post carries plain values and does not keep the device
                                   // open.
                                   const auto name = device->getName();
                                   const auto address = bleAddressToText (device->getAddress());
                                   const bool connected = device->isConnected();
                                   const auto now = (int) clockRef.getMillisecondCounter();

                                   post (
                                       [weak, name, address, connected, now]
                                       {
                                           auto* impl = weak.get();

                                           // A node that is already there is left untouched, so
                                           // being told of the same device again, as after a
                                           // watcher restart, does no harm.
                                           if (impl == nullptr || impl->findDeviceNode (address).isValid())
                                               return;

                                           juce::ValueTree node (ids::BLUETOOTH_DEVICE);
                                           node.setProperty (ids::name, name, nullptr);
                                           node.setProperty (ids::address, address, nullptr);
                                           // While this is true, sweep leaves the node alone; a
                                           // paired device that is connected may send no
                                           // advertisements to renew last_seen.
                                           node.setProperty (ids::is_connected, connected, nullptr);
                                           node.setProperty (ids::last_seen, now, nullptr);
                                           impl->tree.appendChild (node, nullptr);
                                       });
                               });
    }

    static void pairedDeviceRemoved (BleStack& stackRef, juce::WeakReference<Impl> weak, const juce::String& id)
    {
        // Only the id is given, while nodes are found by address, so the device has to be opened
        // to learn it. If that fails, the node stays.
        stackRef.deviceFromId (id,
                               [weak] (bool completed, std::shared_ptr<BleStack::Device> device)
                               {
                                   if (! completed || device == nullptr)
                                       return;

                                   post (
                                       [weak, address = bleAddressToText (device->getAddress())]
                                       {
                                           if (auto* impl = weak.get())
                                           {
                                               auto node = impl->findDeviceNode (address);

                                               if (node.isValid())
                                                   impl->tree.removeChild (node, nullptr);
                                           }
                                       });
                               });
    }

    // Starts the watcher, stopping it first if it is running. Stopping takes time, so the state is
    // polled every 50 ms and start is called only once it has left stopping. The calling thread is
    // blocked meanwhile.
    void restartPairedDeviceWatcher()
    {
        if (pairedWatcher == nullptr)
            return;

        const auto state = pairedWatcher->getState();

        if (state == BleStack::WatcherState::started || state == BleStack::WatcherState::enumerationCompleted)
        {
            pairedWatcher->stop();

            while (pairedWatcher->getState() == BleStack::WatcherState::stopping)
                juce::Thread::sleep (retryPauseMs);
        }

        pairedWatcher->start();
    }

    //==============================================================================
    // Scanning

    void startScan (std::vector<juce::Uuid> filter)
    {
        auto created = stack.createAdvertisementScanner();

        // Without a new scanner, the previous one is left as it was and the paired device watcher
        // is not restarted.
        if (created == nullptr)
            return;

        // The one it replaces stops as its last reference goes.
        scanner = created;
        scanner->setActiveScanning (true);
        // Installed before the scanner starts, so the first advertisements are not missed. Each
        // scan's handler owns its own filter, and a new filter therefore needs a new scan.
        scanner->setReceivedHandler (
            [life = lifetime, filter = std::move (filter)] (const BleStack::Advertisement& advertisement)
            { withImpl (life, [&] (Impl& impl) { impl.advertisementReceived (advertisement, filter); }); });

        // A wait on the stack rather than a timer: the real time, whatever clock the program reads otherwise.
        const auto start = juce::Time::getMillisecondCounterHiRes();

        // Blocks the thread that asked for the scan. A refused start is tried again after 50 ms,
        // which makes about 20 tries in the 1000 ms allowed; an accepted one is polled without a
        // pause. When the time is up the method goes on whatever the state is.
        while (scanner->getState() != BleStack::ScannerState::started &&
               juce::Time::getMillisecondCounterHiRes() - start < scannerStartLimitMs)
        {
            if (! scanner->start())
                juce::Thread::sleep (retryPauseMs);
        }

        restartPairedDeviceWatcher();
    }

    // The scanner object is kept, and the paired device watcher goes on running. A scanner that
    // has not reached started is left alone.
    void stopScan()
    {
        if (scanner != nullptr && scanner->getState() == BleStack::ScannerState::started)
            scanner->stop();
    }

    void advertisementReceived (const BleStack::Advertisement& advertisement, const std::vector<juce::Uuid>& filter)
    {
        // Covers the merged entry while it is changed and read. deviceDiscovered is called with
        // the lock held, which is possible because it only copies values into a post.
        std::lock_guard lock (advertisementLock);

        auto& info = advertisements[advertisement.address];
        info.address = advertisement.address;
        info.rssi = advertisement.rssi;

        // Packets without a name keep the name learnt earlier, so a later one does not blank the
        // node's name.
        if (advertisement.localName.isNotEmpty())
            info.name = advertisement.localName;

        // A scan response often lists no services: only a different count replaces the list.
        if (advertisement.serviceUuids.size() != info.serviceUuids.size())
            info.serviceUuids = advertisement.serviceUuids;

        // With no filter every device is reported, even one whose name is still unknown; with a
        // filter it needs both a name and a wanted service.
        if (filter.empty())
            return deviceDiscovered (info);

        // The merged list is searched, not the packet's own, so a name that arrives after the
        // services still makes a match. A device with two of the wanted services is posted twice,
        // and the second post merely sets the same values again.
        for (const auto& wanted : filter)
            if (std::find (info.serviceUuids.begin(), info.serviceUuids.end(), wanted) != info.serviceUuids.end() &&
                info.name.isNotEmpty())
                deviceDiscovered (info);
    }

    void deviceDiscovered (const AdvertisementInfo& info)
    {
        // Taken when the advertisement arrives, so a busy message thread does not make a device
        // look more recently heard than it was.
        const auto now = (int) clock.getMillisecondCounter();

        post (
            [weak = weakThis, name = info.name, address = bleAddressToText (info.address), rssi = (int) info.rssi, now]
            {
                auto* impl = weak.get();

                if (impl == nullptr)
                    return;

                // is_connected is left out on purpose of this update: it belongs to the
                // connection's status handler, and an advertisement must not reset it.
                if (auto node = impl->findDeviceNode (address); node.isValid())
                {
                    node.setProperty (ids::rssi, rssi, nullptr);
                    node.setProperty (ids::name, name, nullptr);
                    node.setProperty (ids::last_seen, now, nullptr);
                    return;
                }

                // The node is filled in before it is appended, so listeners that hear of the new
                // child can read all its properties.
                juce::ValueTree node (ids::BLUETOOTH_DEVICE);
                node.setProperty (ids::name, name, nullptr);
                node.setProperty (ids::address, address, nullptr);
                node.setProperty (ids::rssi, rssi, nullptr);
                node.setProperty (ids::is_connected, false, nullptr);
                node.setProperty (ids::last_seen, now, nullptr);
                impl->tree.appendChild (node, nullptr);
            });
    }

    // Compares text exactly, which works because addresses in the tree come from bleAddressToText.
    // The result is an invalid node when there is no match.
    juce::ValueTree findDeviceNode (const juce::String& address) const
    {
        return tree.getChildWithProperty (ids::address, address);
    }

    void sweep()
    {
        const auto now = clock.getMillisecondCounter();
        // Nodes are collected first and removed afterwards, as removing children during the loop
        // would change the list being walked.
        juce::Array<juce::ValueTree> silent;

        for (const auto& child : tree)
        {
            // The time is stored as an int and turned back into unsigned here, so the subtraction
            // survives the counter's wrap: last seen at 0xFFFFFF00 and now at 0x100 gives 512 ms.
            // Exactly 5000 ms is still kept; with a sweep each 500 ms, a silent device goes within
            // roughly 5.5 seconds.
            const auto lastSeen = (juce::uint32) (int) child[ids::last_seen];

            if (child.hasType (ids::BLUETOOTH_DEVICE) && ! (bool) child[ids::is_connected] &&
                (std::int32_t) (now - lastSeen) > silenceLimitMs)
                silent.add (child);
        }

        for (const auto& node : silent)
            tree.removeChild (node, nullptr);
    }

    //==============================================================================
    // Requests

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override
    {
        // Called inside the appendChild that adds a request, at any depth of the tree. The parent
        // says what the request is about: a device for services, a service for characteristics, a
        // characteristic for notifications. The nodes this adapter adds itself match none of these
        // types and pass through.
        if (child.hasType (ids::DISCOVER_SERVICES))
            discoverServices (parent);
        else if (child.hasType (ids::DISCOVER_CHARACTERISTICS))
            discoverCharacteristics (parent);
        else if (child.hasType (ids::ENABLE_NOTIFICATIONS) || child.hasType (ids::ENABLE_INDICATIONS))
            enableNotifications (parent, child.hasType (ids::ENABLE_INDICATIONS));
        else if (child.hasType (ids::SCAN))
            scanRequested (child);
    }

    void scanRequested (const juce::ValueTree& request)
    {
        if (! (bool) request[ids::should_start])
            return stopScan();

        std::vector<juce::Uuid> filter;

        // The children must be in place before the request is added to the tree, because they are
        // read during that call. A start request without children scans without a filter.
        for (const auto& entry : request)
            filter.push_back (juce::Uuid (entry[ids::uuid].toString()));

        startScan (std::move (filter));
    }

    //==============================================================================
    // Connections

    ConnectedDevice* findConnection (std::uint64_t address)
    {
        // The caller must hold connectionLock for as long as it uses the pointer: a disconnect or
        // a lost connection erases the record behind it.
        auto found = connections.find (address);
        return found != connections.end() ? found->second.get() : nullptr;
    }

    // For completions: they carry the serial of the connection they were started for, and find
    // nothing if that one has been replaced.
    ConnectedDevice* findConnection (std::uint64_t address, std::uint64_t serial)
    {
        auto* record = findConnection (address);
        return record != nullptr && record->serial == serial ? record : nullptr;
    }

    void connect (juce::ValueTree deviceNode, BleDevice::Callbacks callbacks)
    {
        const auto address = addressOf (deviceNode);
        std::uint64_t request = 0;

        {
            std::lock_guard lock (connectionLock);
            // Numbered before the stack is asked, so a disconnect made while the device is still
            // opening can be told from one made earlier. If this is request 5 and a disconnect
            // then notes 5, the completion is dropped; a new connect gets 6 and goes through.
            request = ++lastConnectRequest;
        }

        stack.deviceFromAddress (address,
                                 [life = lifetime, held = HeldNode (deviceNode), callbacks = std::move (callbacks),
                                  address, request] (bool completed, std::shared_ptr<BleStack::Device> device) mutable
                                 {
                                     withImpl (life,
                                               [&] (Impl& impl) {
                                                   impl.deviceOpened (address, request, held.node,
                                                                      std::move (callbacks), completed, device);
                                               });
                                 });
    }

    void deviceOpened (std::uint64_t address, std::uint64_t request, juce::ValueTree deviceNode,
                       BleDevice::Callbacks callbacks, bool completed, std::shared_ptr<BleStack::Device> device)
    {
        // Held to the end, so the check for an existing connection and the insertion are one step
        // even when two requests for the same address complete together.
        std::lock_guard lock (connectionLock);

        // A device that has a connection already keeps it, with its own client's callbacks.
        if (! completed || device == nullptr || findConnection (address) != nullptr)
            return;

        // Asked for before a disconnect of the address: the client that asked has let the device go.
        if (const auto calledOff = connectsCalledOff.find (address);
            calledOff != connectsCalledOff.end() && request <= calledOff->second)
            return;

        auto record = std::make_unique<ConnectedDevice>();
        record->serial = ++lastSerial;
        record->device = device;
        record->callbacks = std::move (callbacks);
        // Copied out because the record is moved into the table on the next line.
        const auto serial = record->serial;
        connections[address] = std::move (record);

        device->setConnectionStatusChangedHandler (
            [weak = weakThis, held = HeldNode (deviceNode)] (bool connected)
            {
                post (
                    [weak, deviceNode = NodeCopy (held.node), connected]
                    {
                        if (auto* impl = weak.get())
                            impl->connectionStatusChanged (deviceNode.node, connected);
                    });
            });

        // Opened only once the record is in the table, as sessionOpened looks it up by address and
        // serial. A session that cannot be opened leaves the connection in place, without
        // max_pdu_size being set.
        stack.openGattSession (device->getDeviceId(),
                               [life = lifetime, held = HeldNode (deviceNode), address,
                                serial] (bool sessionCompleted, std::shared_ptr<BleStack::GattSession> session)
                               {
                                   withImpl (life,
                                             [&] (Impl& impl)
                                             {
                                                 if (sessionCompleted && session != nullptr)
                                                     impl.sessionOpened (address, serial, held.node, session);
                                             });
                               });
    }

    void sessionOpened (std::uint64_t address, std::uint64_t serial, juce::ValueTree deviceNode,
                        std::shared_ptr<BleStack::GattSession> session)
    {
        // If the connection has gone by now, the session is not stored and is released with the
        // completion's own reference.
        std::lock_guard lock (connectionLock);
        auto* record = findConnection (address, serial);

        if (record == nullptr)
            return;

        // The record owns the session; the size handler below has only a weak pointer, as a shared
        // one inside the session's own handler would keep the session alive for good.
        record->session = session;
        session->setMaintainConnection (true);

        // Read when the post runs, so that an older size posted later cannot win.
        std::weak_ptr<BleStack::GattSession> weakSession = session;
        auto postSize = [held = HeldNode (deviceNode), weakSession] (int size)
        {
            post (
                [deviceNode = NodeCopy (held.node), weakSession, size]() mutable
                {
                    // If the session has gone, the size that was reported is used. What is stored
                    // is the room left for a value: a PDU of 247 bytes gives 244.
                    const auto current = weakSession.lock();
                    deviceNode.node.setProperty (ids::max_pdu_size,
                                                 (current != nullptr ? current->getMaxPduSize() : size) - attHeaderSize,
                                                 nullptr);
                });
        };

        session->setMaxPduSizeChangedHandler (postSize);
        // Called once by hand after the handler is set, so the node gets a size even if it never
        // changes.
        postSize (session->getMaxPduSize());
    }

    void connectionStatusChanged (juce::ValueTree deviceNode, bool connected)
    {
        // Set while the node is still in the tree, so listeners above hear of a lost connection
        // before the node is removed.
        deviceNode.setProperty (ids::is_connected, connected, nullptr);

        if (connected)
            return;

        std::lock_guard lock (connectionLock);
        connections.erase (addressOf (deviceNode));

        // The node may have been taken out already, by disconnect or by the paired device watcher,
        // so its parent is checked first.
        if (deviceNode.getParent() == tree)
            tree.removeChild (deviceNode, nullptr);
    }

    void disconnect (juce::ValueTree deviceNode)
    {
        std::lock_guard lock (connectionLock);
        // Noted even when there is no connection yet, since one may still be opening. The number
        // counts requests for all addresses but is stored for this one alone, so connects to other
        // devices go on.
        connectsCalledOff[addressOf (deviceNode)] = lastConnectRequest;
        const auto found = connections.find (addressOf (deviceNode));

        if (found == connections.end())
            return;

        // Closed before the record goes, while the device pointer can still be reached through it.
        found->second->device->close();
        connections.erase (found);

        if (deviceNode.getParent() == tree)
            tree.removeChild (deviceNode, nullptr);
    }

    //==============================================================================
    // GATT

    void discoverServices (juce::ValueTree deviceNode)
    {
        // A request for a device without a connection is dropped here, and no event follows. The
        // serial is taken under the same lock, so it belongs to the record whose device is asked.
        std::lock_guard lock (connectionLock);
        const auto address = addressOf (deviceNode);
        auto* record = findConnection (address);

        if (record == nullptr)
            return;

        record->device->getGattServices (
            [life = lifetime, held = HeldNode (deviceNode), address,
             serial = record->serial] (bool completed, std::vector<std::shared_ptr<BleStack::GattService>> services)
            {
                withImpl (life,
                          [&] (Impl& impl)
                          {
                              if (completed)
                                  impl.servicesFound (address, serial, held.node, services);
                          });
            });
    }

    void servicesFound (std::uint64_t address, std::uint64_t serial, juce::ValueTree deviceNode,
                        const std::vector<std::shared_ptr<BleStack::GattService>>& services)
    {
        // Stays empty if the connection has been replaced or closed. The event is posted all the
        // same, so hearing it does not mean that services were found.
        juce::StringArray uuids;

        {
            std::lock_guard lock (connectionLock);

            if (auto* record = findConnection (address, serial))
            {
                for (const auto& service : services)
                {
                    // A repeated discovery appends again. Lookups take the first entry with a
                    // matching uuid, so the objects found the first time stay in use.
                    record->services.push_back ({ service, service->getUuid() });
                    uuids.add (service->getUuid().toDashedString());
                }
            }
        }

        // Touches only the node: it may run after the adapter has gone.
        post (
            [deviceNode = NodeCopy (deviceNode), uuids]() mutable
            {
                for (const auto& uuid : uuids)
                {
                    juce::ValueTree service (ids::SERVICE);
                    service.setProperty (ids::uuid, uuid, nullptr);
                    deviceNode.node.appendChild (service, nullptr);
                }

                // Told after the service nodes have been appended, so a listener that hears it can
                // walk the whole list.
                announce (deviceNode.node, ids::SERVICES_DISCOVERED);
            });
    }

    void discoverCharacteristics (juce::ValueTree serviceNode)
    {
        std::lock_guard lock (connectionLock);
        // The service node must be a direct child of its device node; under any other parent the
        // address comes out as 0 or finds no connection.
        const auto address = addressOf (serviceNode.getParent());
        auto* record = findConnection (address);

        if (record == nullptr)
            return;

        const juce::Uuid wanted (serviceNode[ids::uuid].toString());
        const auto found = std::find_if (record->services.begin(), record->services.end(),
                                         [&] (const ServiceEntry& entry) { return entry.uuid == wanted; });

        if (found == record->services.end())
            return;

        // Access has to be granted before the characteristics are listed, so the second call is
        // made in the completion of the first. The closure keeps the service object alive in
        // between, even if the connection's record is erased.
        found->object->requestAccess (
            [life = lifetime, service = found->object, held = HeldNode (serviceNode), address,
             serial = record->serial] (bool completed)
            {
                if (! completed)
                    return;

                // The adapter itself is not used here: withImpl only makes sure that the next call
                // is not started once it has gone.
                withImpl (life,
                          [&] (Impl&)
                          {
                              service->getCharacteristics (
                                  [life, held, address,
                                   serial] (bool listed, bool success,
                                            std::vector<std::shared_ptr<BleStack::GattCharacteristic>> characteristics)
                                  {
                                      withImpl (life,
                                                [&] (Impl& impl)
                                                {
                                                    if (listed && success)
                                                        impl.characteristicsFound (address, serial, held.node,
                                                                                   characteristics);
                                                });
                                  });
                          });
            });
    }

    void characteristicsFound (std::uint64_t address, std::uint64_t serial, juce::ValueTree serviceNode,
                               const std::vector<std::shared_ptr<BleStack::GattCharacteristic>>& characteristics)
    {
        // Plain values read on the stack's thread, from which the message thread builds the nodes
        // later without touching the characteristic objects.
        struct Note
        {
            juce::String uuid;
            bool canWriteWithResponse, canWriteWithoutResponse;
        };

        std::vector<Note> notes;

        {
            std::lock_guard lock (connectionLock);

            if (auto* record = findConnection (address, serial))
            {
                for (const auto& characteristic : characteristics)
                {
                    const auto properties = characteristic->getProperties();
                    record->characteristics.push_back ({ characteristic, characteristic->getUuid() });
                    notes.push_back ({ characteristic->getUuid().toDashedString(),
                                       (properties & BleStack::CharacteristicProperty::write) != 0,
                                       (properties & BleStack::CharacteristicProperty::writeWithoutResponse) != 0 });
                }
            }
        }

        // No closing event follows, unlike for services: clients learn of each characteristic as
        // its node is added, with both write properties already set.
        post (
            [serviceNode = NodeCopy (serviceNode), notes]() mutable
            {
                for (const auto& note : notes)
                {
                    juce::ValueTree characteristic (ids::CHARACTERISTIC);
                    characteristic.setProperty (ids::uuid, note.uuid, nullptr);
                    characteristic.setProperty (ids::can_write_with_response, note.canWriteWithResponse, nullptr);
                    characteristic.setProperty (ids::can_write_without_response, note.canWriteWithoutResponse, nullptr);
                    serviceNode.node.appendChild (characteristic, nullptr);
                }
            });
    }

    // Searches the characteristics of all services together and returns the first match. The
    // pointer goes into a vector that another discovery may enlarge, so it must be used under the
    // connectionLock held during the search.
    CharacteristicEntry* findCharacteristic (ConnectedDevice& record, const juce::Uuid& uuid)
    {
        for (auto& entry : record.characteristics)
            if (entry.uuid == uuid)
                return &entry;

        return nullptr;
    }

    void enableNotifications (juce::ValueTree characteristicNode, bool useIndications)
    {
        std::lock_guard lock (connectionLock);
        const auto address = addressOf (deviceNodeOf (characteristicNode));
        auto* record = findConnection (address);

        if (record == nullptr)
            return;

        const juce::Uuid uuid (characteristicNode[ids::uuid].toString());
        auto* entry = findCharacteristic (*record, uuid);

        if (entry == nullptr)
            return;

        // Written on each request, even when values are being delivered already, so a client can
        // switch between notifications and indications and each successful request is answered by
        // its own event.
        entry->object->writeClientConfiguration (
            useIndications ? BleStack::ClientConfiguration::indicate : BleStack::ClientConfiguration::notify,
            [held = HeldNode (characteristicNode)] (bool completed, bool success)
            {
                if (completed && success)
                    post ([node = NodeCopy (held.node)] { announce (node.node, ids::NOTIFICATIONS_ARE_ENABLED); });
            });

        if (entry->delivering)
            return;

        // The flag belongs to the connection's entry, so a new connection starts with false and
        // gets its own handler. The handler carries the serial, which stops values of an old
        // connection from reaching a new one.
        entry->delivering = true;
        entry->object->addValueChangedHandler (
            [life = lifetime, address, serial = record->serial, uuid] (std::span<const std::uint8_t> value)
            { withImpl (life, [&] (Impl& impl) { impl.valueChanged (address, serial, uuid, value); }); });
    }

    /** On the live path: no allocation, and only the connection lock. */
    void valueChanged (std::uint64_t address, std::uint64_t serial, const juce::Uuid& uuid,
                       std::span<const std::uint8_t> value)
    {
        // Held during the client's callback, so a slow callback holds up the other connections
        // too. The bytes are passed on without a copy; a client that needs them after returning
        // must copy them.
        std::lock_guard lock (connectionLock);
        auto* record = findConnection (address, serial);

        if (record != nullptr && record->callbacks.onValueChanged)
            record->callbacks.onValueChanged (uuid, std::as_bytes (value));
    }

    //==============================================================================
    // Writes

    void write (const juce::ValueTree& deviceNode, const juce::Uuid& characteristic, std::span<const std::byte> bytes)
    {
        // Characteristic nodes hold their uuid as dashed text, so the wanted one is put into the
        // same form once. If no node matches, nothing is queued and onWriteComplete is not called.
        const auto wanted = characteristic.toDashedString();

        for (const auto& service : deviceNode)
        {
            if (! service.hasType (ids::SERVICE))
                continue;

            for (const auto& node : service)
            {
                if (node.hasType (ids::CHARACTERISTIC) && node[ids::uuid].toString() == wanted)
                {
                    queueWrite (node, bytes);
                    break;
                }
            }
        }
    }

    void queueWrite (const juce::ValueTree& characteristicNode, std::span<const std::byte> bytes)
    {
        PendingWrite pending;
        pending.bytes.resize (bytes.size());

        // An empty span may have a null pointer, which memcpy must not be given even for a size of
        // 0.
        if (! bytes.empty())
            std::memcpy (pending.bytes.data(), bytes.data(), bytes.size());
        pending.uuid = juce::Uuid (characteristicNode[ids::uuid].toString());

        std::lock_guard lock (connectionLock);

        // Without a connection the bytes are dropped and no callback is made.
        if (auto* record = findConnection (addressOf (deviceNodeOf (characteristicNode))))
        {
            std::lock_guard writeLock (record->writeLock);
            record->writeQueue.push_back (std::move (pending));
        }

        processPendingWrites();
    }

    /** Sends the front write of every device that has none in flight. */
    void processPendingWrites()
    {
        // Held across the walk and the callbacks after it. Both queueWrite and writeCompleted call
        // in with it already locked, which the recursive mutex allows.
        std::lock_guard lock (connectionLock);

        // Writes this connection cannot send are told after the walk, as a callback may change the table.
        std::vector<std::pair<std::function<void (const juce::Uuid&, bool)>, juce::Uuid>> failed;

        for (auto& [address, record] : connections)
        {
            std::lock_guard writeLock (record->writeLock);

            // Runs until a write is on its way or the queue is empty. With a queue of X, A, B
            // where X is unknown to the device, X is taken out and noted as failed, A is sent, and
            // B waits for writeCompleted.
            while (! record->writeQueue.empty() && ! record->writeInFlight)
            {
                auto& front = record->writeQueue.front();
                auto* entry = findCharacteristic (*record, front.uuid);

                if (entry == nullptr)
                {
                    // A characteristic the device does not have fails this write alone.
                    failed.emplace_back (record->callbacks.onWriteComplete, front.uuid);
                    record->writeQueue.pop_front();
                    continue;
                }

                // Set before the call, so that no second write can start. The stack must not run
                // the completion inside writeValue itself, as writeCompleted needs the writeLock
                // that is held here.
                record->writeInFlight = true;
                entry->object->writeValue (
                    front.bytes, front.option,
                    [life = lifetime, address = address, serial = record->serial] (bool completed, bool success) {
                        withImpl (life,
                                  [&] (Impl& impl) { impl.writeCompleted (address, serial, completed && success); });
                    });
            }
        }

        // By now each writeLock is free, so a callback may queue another write. The callbacks were
        // copied, so one that disconnects its device does not destroy those still to be called.
        for (auto& [callback, uuid] : failed)
            if (callback)
                callback (uuid, false);
    }

    void writeCompleted (std::uint64_t address, std::uint64_t serial, bool success)
    {
        std::lock_guard lock (connectionLock);
        // A completion of an earlier connection finds no record, so it cannot take a write off the
        // queue of the new one.
        auto* record = findConnection (address, serial);

        if (record == nullptr)
            return;

        std::optional<PendingWrite> done;

        {
            std::lock_guard writeLock (record->writeLock);

            // A failed write goes too, so that the ones behind it are sent.
            record->writeInFlight = false;

            if (! record->writeQueue.empty())
            {
                // The front is the write that has just finished, because it was left there while
                // in flight and others are only added behind it.
                done = std::move (record->writeQueue.front());
                record->writeQueue.pop_front();
            }
        }

        // The callback is copied and called after writeLock is released: it may write again, or
        // disconnect and so destroy the record. Nothing below this point uses the record.
        if (done.has_value() && done->option == BleStack::WriteOption::withResponse)
            if (auto callback = record->callbacks.onWriteComplete)
                callback (done->uuid, success);

        // If the callback has queued a write, that call has already sent the next one, and this
        // walk finds it in flight. Otherwise this is what keeps the queue moving.
        processPendingWrites();
    }

    //==============================================================================
    BleStack& stack;
    Clock& clock;
    juce::ValueTree tree;

    std::mutex advertisementLock;
    // Entries outlast the nodes that sweep removes, so a device heard again has its name and
    // services from the first packet on.
    std::map<std::uint64_t, AdvertisementInfo> advertisements;

    // Taken again by the thread that holds it: a client may write from inside its callbacks.
    std::recursive_mutex connectionLock;
    std::map<std::uint64_t, std::unique_ptr<ConnectedDevice>> connections;
    // Raised before use, so the first connection has serial 1, and a serial is not used again when
    // an address reconnects.
    std::uint64_t lastSerial = 0;

    // Connect requests are numbered; a disconnect calls off those of its address made before it.
    std::uint64_t lastConnectRequest = 0;
    // For each address, the highest request number that its latest disconnect calls off.
    std::map<std::uint64_t, std::uint64_t> connectsCalledOff;

    // The radio is set on one of the stack's threads, read on the message thread and cleared by
    // the destructor.
    std::mutex radioLock;
    std::shared_ptr<BleStack::Radio> radio;

    std::shared_ptr<BleStack::AdvertisementScanner> scanner;
    std::shared_ptr<BleStack::DeviceWatcher> pairedWatcher;

    // Shared with the stack's closures, so the mutex and the cleared pointer still exist when one
    // of them runs after the adapter has gone.
    std::shared_ptr<Lifetime> lifetime = std::make_shared<Lifetime>();

    // Must stay declared before weakThis, whose initialiser already uses it: members are
    // initialised in the order of their declaration.
    juce::WeakReference<Impl>::Master masterReference;
    friend class juce::WeakReference<Impl>;

    /** Made here, on the message thread: the stack's threads only copy it. */
    juce::WeakReference<Impl> weakThis { this };
};

//==============================================================================
BleAdapter::BleAdapter (BleStack& stack, Clock& clock) : ClockTimer (clock), tree (ids::BLUETOOTH_ADAPTER)
{
    impl = std::make_unique<Impl> (stack, clock, tree);
    // Started last, because timerCallback uses impl without a check; for the same reason the
    // destructor stops the timer before it lets impl go.
    startTimer (sweepIntervalMs);
}

BleAdapter::~BleAdapter()
{
    stopTimer();
    impl = nullptr;
}

// Returns the same node at once, before anything is connected. The result shows later in its
// is_connected property, and a connect that fails changes nothing in the tree.
juce::ValueTree BleAdapter::connect (juce::ValueTree deviceNode, BleDevice::Callbacks callbacks)
{
    impl->connect (deviceNode, std::move (callbacks));
    return deviceNode;
}

void BleAdapter::write (const juce::ValueTree& deviceNode, const juce::Uuid& characteristic,
                        std::span<const std::byte> bytes)
{
    impl->write (deviceNode, characteristic, bytes);
}

void BleAdapter::disconnect (const juce::ValueTree& deviceNode) { impl->disconnect (deviceNode); }

void BleAdapter::setScanning (bool shouldStart, const std::vector<juce::Uuid>& serviceFilter)
{
    juce::ValueTree request (ids::SCAN);
    request.setProperty (ids::should_start, shouldStart, nullptr);

    // The filter is added before the request goes into the tree, as the listener reads it inside
    // appendChild. A stop request carries it too, but it is not looked at.
    for (const auto& uuid : serviceFilter)
    {
        juce::ValueTree service (ids::SERVICE);
        service.setProperty (ids::uuid, uuid.toDashedString(), nullptr);
        request.appendChild (service, nullptr);
    }

    // Takes the same way as a SCAN node added by a client. The whole start runs inside this call,
    // including the wait of up to about a second for the scanner, and the request can be removed
    // straight afterwards.
    tree.appendChild (request, nullptr);
    tree.removeChild (request, nullptr);
}

void BleAdapter::timerCallback() { impl->sweep(); }
} // namespace halo
