/*
 * Drives BlueZ over the D-Bus system bus. One bus thread owns the connection, timers and discovery
 * state, and keeps a cache of BlueZ's objects current from its signals; a second thread runs
 * completions and handlers. Requests from other threads are posted to the bus thread, most by way
 * of whenSynced, which holds them until the first object list has come or failed. A signal updates
 * the cache, then finds the live scanners, watchers, devices, sessions or characteristics for its
 * object path and queues their handlers through deliver. Object paths serve as the device ids that
 * callers pass back.
 */
#include "platform/BluezBleStack.h"

#include "platform/LiveTally.h"

#include <sdbus-c++/sdbus-c++.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace
{
const std::string bluezService = "org.bluez";
const std::string adapterInterface = "org.bluez.Adapter1";
const std::string deviceInterface = "org.bluez.Device1";
const std::string serviceInterface = "org.bluez.GattService1";
const std::string characteristicInterface = "org.bluez.GattCharacteristic1";
const std::string objectManagerInterface = "org.freedesktop.DBus.ObjectManager";

/** The ATT MTU a link starts with, before the two sides agree on a larger one. */
constexpr int defaultAttMtu = 23;

// Paces reportKnownDevices while discovery runs: each started scanner hears again, once a second,
// of the devices that were heard within heardRecently.
constexpr auto advertisementRefresh = std::chrono::milliseconds (1000);
/** How long after BlueZ last told of a device it is still reported as heard. */
constexpr auto heardRecently = std::chrono::milliseconds (10000);
// Counted from the failed reply to Connect, not from the call, so a slow attempt and the next one
// do not overlap.
constexpr auto connectRetry = std::chrono::milliseconds (2000);

using SteadyClock = std::chrono::steady_clock;
using Variants = std::map<std::string, sdbus::Variant>;
using Interfaces = std::map<std::string, Variants>;
using ManagedObjects = std::map<sdbus::ObjectPath, Interfaces>;

// Gives nullopt both for a missing key and for a value of another type. The type test comes before
// get, which would throw on a mismatch, so one odd property does not spoil the rest of an update.
template <typename Value>
std::optional<Value> valueOf (const Variants& properties, const char* key)
{
    const auto found = properties.find (key);

    if (found == properties.end() || ! found->second.template containsValueOfType<Value>())
        return std::nullopt;

    return found->second.template get<Value>();
}

/** "AA:BB:CC:DD:EE:FF", most significant byte first; 0 for anything else. */
std::uint64_t parseAddress (const std::string& text)
{
    // Six pairs and five colons make 17 characters. The exact length also keeps the indexing below
    // within the text.
    if (text.size() != 17)
        return 0;

    std::uint64_t address = 0;

    // Pair i starts at 3 * i and its colon stands at 3 * i + 2: for i = 1 that is "BB" at 3 and
    // ':' at 5. The last pair has no colon after it.
    for (int i = 0; i < 6; ++i)
    {
        const auto pair = text.substr ((size_t) i * 3, 2);

        if (! std::isxdigit ((unsigned char) pair[0]) || ! std::isxdigit ((unsigned char) pair[1]) ||
            (i < 5 && text[(size_t) i * 3 + 2] != ':'))
            return 0;

        // Earlier pairs move up eight bits each round: 0xAA, then 0xAABB, ending at
        // 0xAABBCCDDEEFF. Both characters are known to be hex digits here, so stoul has no reason
        // to throw.
        address = (address << 8) | (std::uint64_t) std::stoul (pair, nullptr, 16);
    }

    return address;
}

/** The address a device's object path carries (".../dev_AA_BB_CC_DD_EE_FF"), for a device BlueZ no longer lists. */
std::uint64_t addressFromPath (const std::string& path)
{
    // The last "/dev_" is taken and all that follows it must be the address. A path that goes on
    // below the device, with a service for example, is longer than 17 characters and gives 0.
    const auto start = path.rfind ("/dev_");

    if (start == std::string::npos)
        return 0;

    auto text = path.substr (start + 5);
    std::replace (text.begin(), text.end(), '_', ':');
    return parseAddress (text);
}

// Ors together the bits of the flag names BlueZ lists: "read" and "notify" give 0x02 | 0x10 =
// 0x12. Names outside the table add nothing, so a flag unknown here does no harm.
std::uint32_t propertiesOf (const std::vector<std::string>& flags)
{
    using P = BleStack::CharacteristicProperty;
    static const std::map<std::string, std::uint32_t> bits {
        { "broadcast", P::broadcast },
        { "read", P::read },
        { "write-without-response", P::writeWithoutResponse },
        { "write", P::write },
        { "notify", P::notify },
        { "indicate", P::indicate },
        { "authenticated-signed-writes", P::authenticatedSignedWrites },
        { "extended-properties", P::extendedProperties },
    };

    std::uint32_t properties = 0;

    for (const auto& flag : flags)
        if (auto found = bits.find (flag); found != bits.end())
            properties |= found->second;

    return properties;
}

juce::Uuid uuidOf (const std::string& text) { return juce::Uuid (juce::String (text)); }

// The bus's thread and the callbacks' thread carry the devices' data: they count, and the message thread tells.
LiveTally failedRequests { "Bluetooth requests failed" };
LiveTally bluetoothMissing { "times Bluetooth was found not available" };
LiveTally scansNotStarted { "Bluetooth scans did not start" };

// Counts a failure under a text of at most 199 characters; snprintf cuts a longer message and
// still ends it with a zero.
void reportError (const char* what, const std::exception& e)
{
    char detail[200];
    std::snprintf (detail, sizeof (detail), "%s: %s", what, e.what());
    failedRequests.add (detail);
}
} // namespace

//==============================================================================
struct BluezBleStack::Core : public std::enable_shared_from_this<Core>
{
    // What is cached of an adapter. An absent roles means BlueZ did not list any, which
    // getDefaultAdapter treats differently from a list without "central".
    struct AdapterInfo
    {
        bool powered = false;
        std::string powerState;
        std::optional<std::vector<std::string>> roles;
    };

    // What is cached of a device. An absent rssi means there is no current signal strength, and
    // such a device is not reported to scanners, however much else is known about it.
    struct DeviceInfo
    {
        std::uint64_t address = 0;
        std::string name;
        std::optional<std::int16_t> rssi;
        std::vector<std::string> uuids;
        bool connected = false, paired = false, servicesResolved = false;
    };

    // The device member is the object path of the device that owns the service, which is what
    // getGattServices compares with.
    struct ServiceInfo
    {
        std::string device, uuid;
    };

    // The service member is an object path, so getting from a characteristic to its device takes
    // two steps: characteristic to service, then service to device. The mtu stays absent until
    // BlueZ tells one.
    struct CharacteristicInfo
    {
        std::string service, uuid;
        std::vector<std::string> flags;
        std::optional<std::uint16_t> mtu;
    };

    // One D-Bus object by its interfaces. A member is absent until its interface is announced and
    // again once it is removed, so code must test it before use.
    struct ObjectInfo
    {
        std::optional<AdapterInfo> adapter;
        std::optional<DeviceInfo> device;
        std::optional<ServiceInfo> service;
        std::optional<CharacteristicInfo> characteristic;
    };

    class Radio;
    class Adapter;
    class Scanner;
    class Watcher;
    class Device;
    class Session;
    class Service;
    class Characteristic;

    // Called once, before anything is posted, since it makes the descriptor that post writes to.
    void start();
    // Joins both threads, so it must not run on either of them: the last reference to the stack
    // may not be dropped inside one of its own handlers.
    void stop();

    /** Runs the task on the bus thread. */
    void post (std::function<void()> task);
    /** Runs the task on the bus thread once BlueZ's objects are known (or known to be out of reach). */
    void whenSynced (std::function<void()> task);
    /** Calls back on the callback thread. */
    void deliver (std::function<void()> callback);

    // Bus thread
    void busLoop();
    // Runs once, ahead of the first round of tasks. On failure the loop still runs, without a
    // connection, so that waiting requests are answered rather than left hanging.
    void connectToBus();
    void runTasks();
    void runTimers();
    int millisecondsToNextTimer() const;
    // Takes no lock, so it may be called on the bus thread only.
    void after (std::chrono::milliseconds delay, std::function<void()> task);
    // Throws when there is no connection. Callers either catch that and complete with a failure,
    // or let runTasks or runTimers count it.
    sdbus::IProxy& proxy (const std::string& path);

    void interfacesAdded (sdbus::Message& message);
    void interfacesRemoved (sdbus::Message& message);
    void propertiesChanged (sdbus::Message& message);
    // Merges properties into the cached object; the caller holds cacheMutex when info belongs to
    // the cache.
    static void apply (ObjectInfo& info, const std::string& interface, const Variants& properties,
                       const std::vector<std::string>& invalidated);

    std::string defaultAdapterPath() const;
    std::vector<std::string> pathsWith (const std::function<bool (const ObjectInfo&)>& predicate) const;
    std::optional<DeviceInfo> deviceInfo (const std::string& path) const;
    int attMtuOf (const std::string& devicePath) const;
    std::optional<BleStack::Advertisement> advertisementOf (const std::string& devicePath) const;

    void startScanner (const std::shared_ptr<Scanner>& scanner);
    void updateDiscovery();
    void reportKnownDevices (const std::shared_ptr<Scanner>& scanner, bool onlyHeardRecently);
    void scheduleRefresh();
    void connectDevice (const std::string& devicePath);
    void servicesReady (const std::string& devicePath, bool ready);

    // Events to the handlers of live objects
    void radioChanged (const std::string& adapterPath);
    void connectionChanged (const std::string& devicePath, bool connected);
    void deviceAdvertised (const std::string& devicePath);
    void pairedAdded (const std::string& devicePath, bool connected);
    void pairedRemoved (const std::string& devicePath);
    void valueChanged (const std::string& characteristicPath, std::vector<std::uint8_t> value);
    void mtuMayHaveChanged (const std::string& devicePath);

    // Returns strong references to the objects still alive and drops the expired entries from the
    // list. The caller must hold registryMutex, since the list itself is changed.
    template <typename Object>
    static std::vector<std::shared_ptr<Object>> live (std::vector<std::weak_ptr<Object>>& objects);

    // Threads and their queues
    std::thread busThread, callbackThread;
    // Guards tasks and quit. It is not held while a task runs, so a task may post another.
    std::mutex taskMutex;
    std::deque<std::function<void()>> tasks;
    bool quit = false;
    // An eventfd that ends the bus thread's poll when a task is posted or the stack stops.
    int wakeFd = -1;

    // Guards callbacks and callbacksQuit. It may be taken while registryMutex is held, because the
    // event methods queue handlers inside that lock.
    std::mutex callbackMutex;
    std::condition_variable callbackReady;
    std::deque<std::function<void()>> callbacks;
    bool callbacksQuit = false;

    // Bus thread only
    std::unique_ptr<sdbus::IConnection> connection;
    // One proxy for each object path, kept for later calls and so that it is still there when the
    // reply to an asynchronous call arrives.
    std::map<std::string, std::unique_ptr<sdbus::IProxy>> proxies;
    // True once the first object list has arrived, and also when it failed or there was no bus;
    // available tells the two apart.
    bool synced = false;
    std::vector<std::function<void()>> waitingForSync;
    // A multimap, because two timers may fall due at the same instant.
    std::multimap<SteadyClock::time_point, std::function<void()>> timers;
    // discoveryStarting covers the time from the filter call to the reply to StartDiscovery;
    // discoveryActive is set by that reply. refreshScheduled keeps a second refresh timer from
    // being started beside the first.
    bool discoveryActive = false, discoveryStarting = false, refreshScheduled = false;
    // Remembered from the start, so that StopDiscovery goes to the adapter that was asked to
    // discover even if another has become the default since.
    std::string discoveryAdapter;
    // Calls to getGattServices that came before BlueZ had read the device's services, by device
    // path. They are answered with true when the services are resolved and with false when the
    // link drops.
    std::map<std::string, std::vector<std::function<void (bool)>>> waitingForServices;
    // Maintained holds the devices a session wants connected; connectAsked holds those this
    // program sent Connect for. They are separate because close may only disconnect what this
    // program itself connected.
    std::set<std::string> maintained, connectAsked;
    // When each device was last advertised, by path. It decides which devices the refresh still
    // reports.
    std::map<std::string, SteadyClock::time_point> lastHeard;

    // Any thread
    std::atomic<bool> available { false };
    // Mutable, because the const lookups lock it too. It is not recursive: code holding it must
    // not call deviceInfo, pathsWith, attMtuOf or advertisementOf, which lock it themselves.
    mutable std::mutex cacheMutex;
    // Written on the bus thread only, under cacheMutex, and read on other threads under the same
    // lock. Keyed by object path, so walks over it go in path order.
    std::map<std::string, ObjectInfo> objects;

    // Guards the lists below. It and cacheMutex are taken one after the other, never one inside
    // the other; keep it so, or two threads could block each other.
    std::mutex registryMutex;
    // Weak references, so that being listed for events does not keep an object alive. A caller
    // that drops its last reference stops getting them.
    std::vector<std::weak_ptr<Radio>> radios;
    std::vector<std::weak_ptr<Scanner>> scanners;
    std::vector<std::weak_ptr<Watcher>> watchers;
    std::vector<std::weak_ptr<Device>> devices;
    std::vector<std::weak_ptr<Session>> sessions;
    std::vector<std::weak_ptr<Characteristic>> characteristics;
};

//==============================================================================
class BluezBleStack::Core::Radio final : public BleStack::Radio
{
public:
    Radio (std::shared_ptr<Core> c, std::string p) : core (std::move (c)), path (std::move (p)) {}

    // Read from the cache at each call, so it needs no round trip to BlueZ. An adapter that has
    // been unplugged is missing there and gives other.
    RadioState getState() const override
    {
        std::lock_guard lock (core->cacheMutex);
        const auto found = core->objects.find (path);

        if (found == core->objects.end() || ! found->second.adapter.has_value())
            return RadioState::other;

        // Switched off by the system's radio switch: neither on nor off for the user.
        if (found->second.adapter->powerState == "off-blocked")
            return RadioState::other;

        return found->second.adapter->powered ? RadioState::on : RadioState::off;
    }

    void setStateChangedHandler (std::function<void()> newHandler) override
    {
        std::lock_guard lock (mutex);
        handler = std::move (newHandler);
    }

    void changed()
    {
        // The handler is copied under the lock and called without it, so that it may set a new
        // handler on this object without blocking on the mutex. The other classes here do the
        // same.
        std::function<void()> current;

        {
            std::lock_guard lock (mutex);
            current = handler;
        }

        if (current)
            current();
    }

    // Keeps the core, and with it the cache, for as long as the radio is held, even after the
    // stack has gone.
    const std::shared_ptr<Core> core;
    const std::string path;

private:
    std::mutex mutex;
    std::function<void()> handler;
};

// An adapter as it was when asked for. Whether it supports LE is settled once by getDefaultAdapter
// and does not follow later changes.
class BluezBleStack::Core::Adapter final : public BleStack::Adapter
{
public:
    Adapter (std::shared_ptr<Core> c, std::string p, bool le)
        : core (std::move (c)),
          path (std::move (p)),
          lowEnergy (le)
    {
    }

    bool isLowEnergySupported() const override { return lowEnergy; }

    // Makes a new Radio each time and lists it before the completion is queued, so that a state
    // change in between is not missed. It completes even if the adapter has gone; the radio then
    // reports other.
    void getRadio (std::function<void (bool, std::shared_ptr<BleStack::Radio>)> completion) override
    {
        auto radio = std::make_shared<Radio> (core, path);

        {
            std::lock_guard lock (core->registryMutex);
            core->radios.push_back (radio);
        }

        core->deliver ([completion, radio] { completion (true, radio); });
    }

private:
    const std::shared_ptr<Core> core;
    const std::string path;
    const bool lowEnergy;
};

// One scan request. Scanners share a single BlueZ discovery: the first to start turns it on, later
// ones join it, and it ends when none is started or starting.
class BluezBleStack::Core::Scanner final : public BleStack::AdvertisementScanner,
                                           public std::enable_shared_from_this<Scanner>
{
public:
    /** The states of ScannerState, and one while BlueZ is asked to start. */
    enum : int
    {
        created,
        starting,
        started,
        stopped,
        aborted
    };

    explicit Scanner (std::shared_ptr<Core> c) : core (std::move (c)) {}

    ~Scanner() override
    {
        // Posted, because discovery belongs to the bus thread. By the time the task runs the weak
        // entry for this scanner has expired, so it no longer counts as wanting discovery. The
        // task holds the core, not the scanner.
        if (state.load() == started || state.load() == starting)
            core->post ([core = core] { core->updateDiscovery(); });
    }

    ScannerState getState() const override
    {
        // Starting has no counterpart in ScannerState and shows as created until BlueZ answers.
        switch (state.load())
        {
            case started: return ScannerState::started;
            case stopped: return ScannerState::stopped;
            case aborted: return ScannerState::aborted;
            default: return ScannerState::created;
        }
    }

    void setActiveScanning (bool) override {} // BlueZ scans actively for LE discovery

    void setReceivedHandler (std::function<void (const Advertisement&)> newHandler) override
    {
        std::lock_guard lock (mutex);
        handler = std::move (newHandler);
    }

    bool start() override
    {
        // A created, stopped or aborted scanner may start; one starting or started refuses. The
        // exchange lets just one of two simultaneous calls through.
        auto current = state.load();

        if (current == starting || current == started || ! state.compare_exchange_strong (current, starting))
            return false;

        // Holds the scanner weakly: one released before the task runs is not started.
        core->post (
            [core = core, self = weak_from_this()]
            {
                if (auto scanner = self.lock())
                    core->startScanner (scanner);
            });
        return true;
    }

    void stop() override
    {
        // Takes effect at once on the calling thread, since received looks at the state; the radio
        // itself stops later, on the bus thread, if no other scanner needs it.
        state = stopped;
        core->post ([core = core] { core->updateDiscovery(); });
    }

    void received (const Advertisement& advertisement)
    {
        // Checked on the callback thread, so advertisements queued before a stop are dropped.
        if (state.load() != started)
            return;

        std::function<void (const Advertisement&)> current;

        {
            std::lock_guard lock (mutex);
            current = handler;
        }

        if (current)
            current (advertisement);
    }

    const std::shared_ptr<Core> core;
    std::atomic<int> state { created };

private:
    std::mutex mutex;
    std::function<void (const Advertisement&)> handler;
};

// Lists the paired devices from the cache, then passes on changes. There is no request to BlueZ
// behind it, so start succeeds even without a bus and then enumerates nothing.
class BluezBleStack::Core::Watcher final : public BleStack::DeviceWatcher,
                                           public std::enable_shared_from_this<Watcher>
{
public:
    explicit Watcher (std::shared_ptr<Core> c) : core (std::move (c)) {}

    WatcherState getState() const override { return state.load(); }

    void setHandlers (std::function<void (const PairedEntry&)> newAdded,
                      std::function<void (const PairedEntry&)> newUpdated,
                      std::function<void (const juce::String&)> newRemoved) override
    {
        std::lock_guard lock (mutex);
        added = std::move (newAdded);
        updated = std::move (newUpdated);
        removed = std::move (newRemoved);
    }

    bool start() override
    {
        // Numbers this start, so that the end of an earlier enumeration is not taken for the end
        // of this one. After start, stop, start the counter is 2; the first end carries 1 and is
        // ignored, and the second completes the enumeration.
        const auto generation = ++starts;
        state = WatcherState::started;

        core->whenSynced (
            [core = core, self = weak_from_this(), generation]
            {
                const auto paired = core->pathsWith ([] (const ObjectInfo& info)
                                                     { return info.device.has_value() && info.device->paired; });

                // Each device is queued on its own and the end of the enumeration after them.
                // Callbacks run in the order queued, so the state becomes enumerationCompleted
                // after the listed devices have been told.
                for (const auto& path : paired)
                    if (auto device = core->deviceInfo (path))
                        core->deliver (
                            [self, path, connected = device->connected]
                            {
                                if (auto watcher = self.lock())
                                    watcher->tellAdded (path, connected);
                            });

                core->deliver (
                    [self, generation]
                    {
                        if (auto watcher = self.lock())
                        {
                            // The exchange succeeds from started alone, so a watcher that was
                            // stopped meanwhile stays stopped.
                            auto expected = WatcherState::started;

                            if (watcher->starts.load() == generation)
                                watcher->state.compare_exchange_strong (expected, WatcherState::enumerationCompleted);
                        }
                    });
            });
        return true;
    }

    void stop() override { state = WatcherState::stopped; }

    // Both states count, because changes are reported during the enumeration as well as after it.
    // The tell methods check it on the callback thread, which drops what was queued before a stop.
    bool isWatching() const
    {
        const auto current = state.load();
        return current == WatcherState::started || current == WatcherState::enumerationCompleted;
    }

    void tellAdded (const std::string& path, bool connected)
    {
        if (! isWatching())
            return;

        if (auto handler = copy (added))
            handler ({ juce::String (path), connected });
    }

    void tellUpdated (const std::string& path, bool connected)
    {
        if (! isWatching())
            return;

        if (auto handler = copy (updated))
            handler ({ juce::String (path), connected });
    }

    void tellRemoved (const std::string& path)
    {
        if (! isWatching())
            return;

        if (auto handler = copy (removed))
            handler (juce::String (path));
    }

    const std::shared_ptr<Core> core;

private:
    // Takes the handler out under the lock, so that it can be called without it.
    template <typename Function>
    Function copy (const Function& function)
    {
        std::lock_guard lock (mutex);
        return function;
    }

    std::atomic<WatcherState> state { WatcherState::created };
    std::atomic<int> starts { 0 };
    std::mutex mutex;
    std::function<void (const PairedEntry&)> added, updated;
    std::function<void (const juce::String&)> removed;
};

// One characteristic for one caller. Asking for the characteristics again makes new objects for
// the same path, each with its own handlers, and a value reaches all that are still alive.
class BluezBleStack::Core::Characteristic final : public BleStack::GattCharacteristic
{
public:
    Characteristic (std::shared_ptr<Core> c, std::string p, const CharacteristicInfo& info)
        : core (std::move (c)),
          path (std::move (p)),
          uuid (uuidOf (info.uuid)),
          properties (propertiesOf (info.flags))
    {
    }

    juce::Uuid getUuid() const override { return uuid; }
    std::uint32_t getProperties() const override { return properties; }

    // BlueZ chooses notification or indication itself, from what the characteristic offers.
    void writeClientConfiguration (ClientConfiguration, std::function<void (bool, bool)> completion) override
    {
        // Once StartNotify succeeds, values come as changes of the Value property and reach the
        // handlers through valueChanged. An error reply completes with (true, false): the request
        // was made and refused. When the call cannot be sent, the completion gets (false, false).
        core->post (
            [core = core, path = path, completion]
            {
                try
                {
                    (void) core->proxy (path)
                        .callMethodAsync ("StartNotify")
                        .onInterface (characteristicInterface)
                        .uponReplyInvoke (
                            [core, completion] (const sdbus::Error* error)
                            { core->deliver ([completion, ok = error == nullptr] { completion (true, ok); }); });
                }
                catch (const sdbus::Error& e)
                {
                    reportError ("StartNotify", e);
                    core->deliver ([completion] { completion (false, false); });
                }
            });
    }

    void addValueChangedHandler (std::function<void (std::span<const std::uint8_t>)> handler) override
    {
        std::lock_guard lock (mutex);
        // Handlers pile up and cannot be taken back; they last as long as the object does.
        handlers.push_back (std::move (handler));
    }

    void writeValue (std::vector<std::uint8_t> bytes, WriteOption option,
                     std::function<void (bool, bool)> completion) override
    {
        // The bytes move into the task, since the write happens later on another thread. The
        // completion tells a refused write, (true, false), from one that could not be sent,
        // (false, false), as for notifications.
        core->post (
            [core = core, path = path, bytes = std::move (bytes), option, completion]
            {
                try
                {
                    // BlueZ takes the kind of write as a word: "request" waits for the device to
                    // confirm, "command" does not.
                    const Variants options {
                        { "type",
                          sdbus::Variant (std::string (option == WriteOption::withResponse ? "request" : "command")) }
                    };

                    (void) core->proxy (path)
                        .callMethodAsync ("WriteValue")
                        .onInterface (characteristicInterface)
                        .withArguments (bytes, options)
                        .uponReplyInvoke (
                            [core, completion] (const sdbus::Error* error)
                            { core->deliver ([completion, ok = error == nullptr] { completion (true, ok); }); });
                }
                catch (const sdbus::Error& e)
                {
                    reportError ("WriteValue", e);
                    core->deliver ([completion] { completion (false, false); });
                }
            });
    }

    void changed (const std::vector<std::uint8_t>& value)
    {
        // The list is copied, so a handler may add another while the loop runs; the new one is
        // called from the next value on.
        std::vector<std::function<void (std::span<const std::uint8_t>)>> current;

        {
            std::lock_guard lock (mutex);
            current = handlers;
        }

        for (auto& handler : current)
            handler (std::span<const std::uint8_t> (value));
    }

    const std::shared_ptr<Core> core;
    const std::string path;

private:
    const juce::Uuid uuid;
    const std::uint32_t properties;
    std::mutex mutex;
    std::vector<std::function<void (std::span<const std::uint8_t>)>> handlers;
};

// A service found by getGattServices. It holds no characteristics but looks them up by path in the
// cache when asked.
class BluezBleStack::Core::Service final : public BleStack::GattService
{
public:
    Service (std::shared_ptr<Core> c, std::string p, const std::string& u)
        : core (std::move (c)),
          path (std::move (p)),
          uuid (uuidOf (u))
    {
    }

    juce::Uuid getUuid() const override { return uuid; }

    // Access is the system bus's policy, settled before any call gets here.
    void requestAccess (std::function<void (bool)> completion) override
    {
        core->deliver ([completion] { completion (true); });
    }

    void getCharacteristics (
        std::function<void (bool, bool, std::vector<std::shared_ptr<GattCharacteristic>>)> completion) override
    {
        // The cache already holds the characteristics, so nothing is read from the device here. If
        // the service has left the cache in the meantime, the completion gets (true, false) and an
        // empty list.
        core->whenSynced (
            [core = core, path = path, completion]
            {
                std::vector<std::shared_ptr<GattCharacteristic>> found;
                bool serviceKnown = false;

                {
                    std::lock_guard lock (core->cacheMutex);
                    const auto service = core->objects.find (path);
                    serviceKnown = service != core->objects.end() && service->second.service.has_value();

                    for (const auto& [objectPath, info] : core->objects)
                    {
                        if (info.characteristic.has_value() && info.characteristic->service == path)
                        {
                            auto characteristic =
                                std::make_shared<Characteristic> (core, objectPath, *info.characteristic);
                            found.push_back (characteristic);
                        }
                    }
                }

                {
                    // Listed before the completion is queued, so that values arriving right
                    // afterwards find the objects. Afterwards the caller's references alone keep
                    // them alive.
                    std::lock_guard lock (core->registryMutex);

                    for (auto& characteristic : found)
                        core->characteristics.push_back (std::static_pointer_cast<Characteristic> (characteristic));
                }

                core->deliver ([completion, serviceKnown, found]
                               { completion (true, serviceKnown, serviceKnown ? found : decltype (found) {}); });
            });
    }

    const std::shared_ptr<Core> core;
    const std::string path;

private:
    const juce::Uuid uuid;
};

// Asks for a lasting connection to one device and watches its MTU. Opening a session does not
// connect; setMaintainConnection (true) does.
class BluezBleStack::Core::Session final : public BleStack::GattSession
{
public:
    Session (std::shared_ptr<Core> c, std::string p) : core (std::move (c)), devicePath (std::move (p))
    {
        // The size at opening counts as already known, so the handler hears of later changes only.
        lastSize = core->attMtuOf (devicePath);
    }

    ~Session() override
    {
        // Ends the retries, because connectDevice gives up on a path that is not in maintained. It
        // does not disconnect: that is left to the device's close.
        if (maintaining)
            core->post ([core = core, path = devicePath] { core->maintained.erase (path); });
    }

    void setMaintainConnection (bool maintain) override
    {
        maintaining = maintain;
        // Turning it off just ends the retries; a link that is already up stays. The path goes
        // into maintained before connectDevice, which does nothing for a path missing from it.
        core->post (
            [core = core, path = devicePath, maintain]
            {
                if (! maintain)
                    return (void) core->maintained.erase (path);

                core->maintained.insert (path);
                core->connectDevice (path);
            });
    }

    int getMaxPduSize() const override { return core->attMtuOf (devicePath); }

    void setMaxPduSizeChangedHandler (std::function<void (int)> newHandler) override
    {
        std::lock_guard lock (mutex);
        handler = std::move (newHandler);
    }

    /** Tells the handler when the size differs from what it heard last. */
    void check()
    {
        // The handler is called once for each new size. Opened at 23 and told 185, it hears 185;
        // when the next characteristic tells 185 too, the sizes match and nothing is called.
        const auto size = core->attMtuOf (devicePath);
        std::function<void (int)> current;

        {
            std::lock_guard lock (mutex);

            if (size == lastSize)
                return;

            lastSize = size;
            current = handler;
        }

        if (current)
            current (size);
    }

    const std::shared_ptr<Core> core;
    const std::string devicePath;

private:
    // Atomic, since the last reference may be dropped on another thread than the one that set it.
    std::atomic<bool> maintaining { false };
    std::mutex mutex;
    int lastSize = defaultAttMtu;
    std::function<void (int)> handler;
};

// One device by its object path. Name and connection come from the cache at each call, while the
// address is fixed at opening.
class BluezBleStack::Core::Device final : public BleStack::Device
{
public:
    Device (std::shared_ptr<Core> c, std::string p, std::uint64_t a, std::string n)
        : core (std::move (c)),
          path (std::move (p)),
          address (a),
          nameWhenOpened (std::move (n))
    {
    }

    // Falls back on the name known at opening once BlueZ has dropped the device, so that a
    // forgotten device keeps its name.
    juce::String getName() const override
    {
        const auto info = core->deviceInfo (path);
        return juce::String::fromUTF8 ((info.has_value() ? info->name : nameWhenOpened).c_str());
    }

    std::uint64_t getAddress() const override { return address; }

    bool isConnected() const override
    {
        const auto info = core->deviceInfo (path);
        return info.has_value() && info->connected;
    }

    void setConnectionStatusChangedHandler (std::function<void (bool)> newHandler) override
    {
        std::lock_guard lock (mutex);
        handler = std::move (newHandler);
    }

    juce::String getDeviceId() const override { return juce::String (path); }

    void getGattServices (std::function<void (bool, std::vector<std::shared_ptr<GattService>>)> completion) override
    {
        core->whenSynced (
            [core = core, path = path, completion]
            {
                // Answers one call, now or later. With ready false it completes with (false,
                // empty); otherwise it collects the cached services whose device is this path.
                auto list = [core, path, completion] (bool ready)
                {
                    std::vector<std::shared_ptr<GattService>> found;

                    if (ready)
                    {
                        std::lock_guard lock (core->cacheMutex);

                        for (const auto& [objectPath, info] : core->objects)
                            if (info.service.has_value() && info.service->device == path)
                                found.push_back (std::make_shared<Service> (core, objectPath, info.service->uuid));
                    }

                    core->deliver ([completion, ready, found] { completion (ready, found); });
                };

                const auto info = core->deviceInfo (path);

                // Waiting would make no sense here: a device without a link gets no services
                // resolved, so the caller hears at once that the request did not complete.
                if (! info.has_value() || ! info->connected)
                    return list (false);

                if (info->servicesResolved)
                    return list (true);

                // BlueZ reads the services itself once connected: wait for it to say it has.
                core->waitingForServices[path].push_back (list);
            });
    }

    void close() override
    {
        // Set on the calling thread before anything is posted, so connection changes still queued,
        // and the one this call brings about, no longer reach the handler.
        closed = true;
        core->post (
            [core = core, path = path]
            {
                // Taken out first, so that a retry timer still pending finds nothing to do and
                // does not connect again after the Disconnect.
                core->maintained.erase (path);

                // An erase count of 0 means this program did not ask for the link, perhaps made by
                // the system or another program, so it is left alone. A second close ends here
                // too.
                if (core->connectAsked.erase (path) == 0)
                    return;

                try
                {
                    (void) core->proxy (path)
                        .callMethodAsync ("Disconnect")
                        .onInterface (deviceInterface)
                        .uponReplyInvoke ([] (const sdbus::Error*) {});
                }
                catch (const sdbus::Error& e)
                {
                    reportError ("Disconnect", e);
                }
            });
    }

    void changed (bool connected)
    {
        if (closed.load())
            return;

        std::function<void (bool)> current;

        {
            std::lock_guard lock (mutex);
            current = handler;
        }

        if (current)
            current (connected);
    }

    const std::shared_ptr<Core> core;
    const std::string path;

private:
    const std::uint64_t address;
    const std::string nameWhenOpened;
    std::atomic<bool> closed { false };
    std::mutex mutex;
    std::function<void (bool)> handler;
};

//==============================================================================
template <typename Object>
std::vector<std::shared_ptr<Object>> BluezBleStack::Core::live (std::vector<std::weak_ptr<Object>>& objects)
{
    std::vector<std::shared_ptr<Object>> result;

    // The predicate does two jobs: it collects the living and marks the expired for removal.
    // remove_if calls it once for each entry, so no object is collected twice. The strong
    // references keep the objects alive while the caller walks the result.
    objects.erase (std::remove_if (objects.begin(), objects.end(),
                                   [&] (const std::weak_ptr<Object>& weak)
                                   {
                                       auto object = weak.lock();

                                       if (object != nullptr)
                                           result.push_back (object);

                                       return object == nullptr;
                                   }),
                   objects.end());
    return result;
}

void BluezBleStack::Core::start()
{
    // Non-blocking, because the loop reads it after each poll, even when the bus or a timer ended
    // the wait and there is nothing to read.
    wakeFd = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    busThread = std::thread ([this] { busLoop(); });
    callbackThread = std::thread (
        [this]
        {
            std::unique_lock lock (callbackMutex);

            for (;;)
            {
                // Quit is tested before the queue, so after stop has set it the callbacks still
                // queued are not run.
                callbackReady.wait (lock, [this] { return callbacksQuit || ! callbacks.empty(); });

                if (callbacksQuit)
                    return;

                // Taken out and run without the lock, so that a handler can make requests and
                // deliver can add callbacks meanwhile.
                auto callback = std::move (callbacks.front());
                callbacks.pop_front();
                lock.unlock();

                // An exception leaving the thread would end the program; it is counted instead,
                // and the next callback runs.
                try
                {
                    callback();
                }
                catch (const std::exception& e)
                {
                    reportError ("handler", e);
                }

                // Lets go of what the callback captured while the lock is free. That may be the
                // last reference to an object, and a destructor that came back to deliver under
                // the lock would block for good.
                callback = nullptr;
                lock.lock();
            }
        });
}

void BluezBleStack::Core::stop()
{
    {
        // From here on post drops new tasks. The write below wakes the bus thread, which may be
        // waiting without a timeout.
        std::lock_guard lock (taskMutex);
        quit = true;
    }

    const std::uint64_t one = 1;
    (void) ::write (wakeFd, &one, sizeof (one));
    // The bus thread ends first, because it feeds the callback thread; nothing it does can then
    // queue a callback after that one has gone.
    busThread.join();

    {
        std::lock_guard lock (callbackMutex);
        callbacksQuit = true;
    }

    callbackReady.notify_all();
    callbackThread.join();
    ::close (wakeFd);

    // What the threads left undone may hold objects that hold this core: let them go.
    std::deque<std::function<void()>> undelivered;

    {
        // Swapped out under the lock but destroyed outside it, as their destructors may run code
        // that takes locks of this core.
        std::lock_guard lock (callbackMutex);
        undelivered.swap (callbacks);
    }

    undelivered.clear();
    tasks.clear();
    waitingForSync.clear();
    waitingForServices.clear();
    timers.clear();
}

void BluezBleStack::Core::post (std::function<void()> task)
{
    {
        std::lock_guard lock (taskMutex);

        // Objects that outlive the stack may still call this. Their requests are dropped without a
        // completion, as there is no thread left to run them.
        if (quit)
            return;

        // Queued before the descriptor is written, and the loop empties the descriptor before it
        // takes the queue. A wake-up already read therefore has its task in the queue for the next
        // round.
        tasks.push_back (std::move (task));
    }

    const std::uint64_t one = 1;
    (void) ::write (wakeFd, &one, sizeof (one));
}

void BluezBleStack::Core::whenSynced (std::function<void()> task)
{
    // Goes through post even when the cache is ready, so the task does not run inside the caller,
    // which may hold locks. The test of synced happens on the bus thread, which also sets it, so
    // it needs no lock.
    post (
        [this, task = std::move (task)]
        {
            if (synced)
                task();
            else
                waitingForSync.push_back (task);
        });
}

void BluezBleStack::Core::deliver (std::function<void()> callback)
{
    {
        // One thread takes these in order, so handlers and completions run one at a time and
        // events arrive in the order the bus thread saw them.
        std::lock_guard lock (callbackMutex);

        if (callbacksQuit)
            return;

        callbacks.push_back (std::move (callback));
    }

    callbackReady.notify_one();
}

//==============================================================================
void BluezBleStack::Core::busLoop()
{
    // Done on this thread, because the connection and its proxies are used here alone.
    connectToBus();

    for (;;)
    {
        {
            std::lock_guard lock (taskMutex);

            if (quit)
                break;
        }

        runTasks();
        runTimers();

        // A poll entry with descriptor -1 is ignored. The second one is filled in below when there
        // is a connection.
        pollfd fds[2] { { wakeFd, POLLIN, 0 }, { -1, 0, 0 } };
        int busTimeout = -1;

        if (connection != nullptr)
        {
            try
            {
                // Empties what the connection has already read before waiting. Messages buffered
                // inside it no longer make the socket readable, so poll would not wake for them.
                while (connection->processPendingRequest()) {}

                const auto pollData = connection->getEventLoopPollData();
                fds[1] = { pollData.fd, pollData.events, 0 };
                busTimeout = pollData.getPollTimeout();
            }
            catch (const sdbus::Error& e)
            {
                reportError ("bus", e);
                connection = nullptr;
                proxies.clear();
                available = false;
            }
        }

        // Replies read just now may have set timers or queued tasks.
        int timeout = millisecondsToNextTimer();

        // The shorter of the two waits, where -1 means no limit: 41 ms to a timer and 25 ms for
        // the bus give 25; no timer and 25 give 25; a timer alone keeps its own time.
        if (busTimeout >= 0 && (timeout < 0 || busTimeout < timeout))
            timeout = busTimeout;

        {
            // Work that is already queued makes the poll return at once instead of waiting for the
            // next event.
            std::lock_guard lock (taskMutex);

            if (! tasks.empty() || quit)
                timeout = 0;
        }

        ::poll (fds, fds[1].fd >= 0 ? 2 : 1, timeout);

        // Resets the counter to zero. Several posts since the last round are taken together, and
        // runTasks then handles all of them.
        std::uint64_t count;
        (void) ::read (wakeFd, &count, sizeof (count));
    }

    // Proxies and the connection belong to this thread.
    proxies.clear();
    connection = nullptr;
}

void BluezBleStack::Core::connectToBus()
{
    try
    {
        connection = sdbus::createSystemBusConnection();

        // The matches are in place before GetManagedObjects is sent. The other way round, a change
        // between the reply and the first match would be lost and the cache would stay wrong.
        const std::string sender = "type='signal',sender='" + bluezService + "',";
        connection->addMatch (
            sender + "interface='" + objectManagerInterface + "',member='InterfacesAdded'",
            [this] (sdbus::Message& m) { interfacesAdded (m); }, sdbus::floating_slot);
        connection->addMatch (
            sender + "interface='" + objectManagerInterface + "',member='InterfacesRemoved'",
            [this] (sdbus::Message& m) { interfacesRemoved (m); }, sdbus::floating_slot);
        connection->addMatch (
            sender + "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
                     "path_namespace='/org/bluez'",
            [this] (sdbus::Message& m) { propertiesChanged (m); }, sdbus::floating_slot);

        // What BlueZ holds now; the signals above keep it current from here.
        (void) proxy ("/")
            .callMethodAsync ("GetManagedObjects")
            .onInterface (objectManagerInterface)
            .uponReplyInvoke (
                [this] (const sdbus::Error* error, const ManagedObjects& managed)
                {
                    if (error != nullptr)
                        bluetoothMissing.add (error->getMessage());
                    else
                    {
                        // The reply is the whole state, so whatever signals put into the cache
                        // before it is replaced rather than merged.
                        std::lock_guard lock (cacheMutex);
                        objects.clear();

                        for (const auto& [path, interfaces] : managed)
                            for (const auto& [interface, properties] : interfaces)
                                apply (objects[path], interface, properties, {});
                    }

                    // Both are set before the waiting tasks run, as those tasks look at available
                    // to choose between a result and a failure.
                    available = error == nullptr;
                    synced = true;

                    // Taken out of the member first, in the order they were asked for. Later
                    // requests see synced and run directly.
                    for (auto& task : std::exchange (waitingForSync, {}))
                        task();
                });
    }
    catch (const sdbus::Error& e)
    {
        // The waiting list needs no attention here: no task has run yet, so it is empty, and tasks
        // posted since the start will find synced true and available false.
        bluetoothMissing.add ("there is no system bus: " + e.getMessage());
        connection = nullptr;
        synced = true;
    }
}

void BluezBleStack::Core::runTasks()
{
    // The queue is taken whole, so tasks run without the lock. A task that posts another puts it
    // in the next round, which leaves the bus its turn in between.
    std::deque<std::function<void()>> batch;

    {
        std::lock_guard lock (taskMutex);
        batch.swap (tasks);
    }

    for (auto& task : batch)
    {
        // A failing task is counted and the rest still run; a proxy call without a connection ends
        // up here, for example.
        try
        {
            task();
        }
        catch (const std::exception& e)
        {
            reportError ("request", e);
        }
    }
}

void BluezBleStack::Core::runTimers()
{
    // Read once for the whole pass. A task that sets itself again for a later time is not yet due
    // by this clock, so the loop ends.
    const auto now = SteadyClock::now();

    while (! timers.empty() && timers.begin()->first <= now)
    {
        // Taken out before it runs: the task may set new timers in the same map, and one that
        // throws is not run again.
        auto task = std::move (timers.begin()->second);
        timers.erase (timers.begin());

        try
        {
            task();
        }
        catch (const std::exception& e)
        {
            reportError ("timer", e);
        }
    }
}

int BluezBleStack::Core::millisecondsToNextTimer() const
{
    // For poll, -1 means waiting without a limit.
    if (timers.empty())
        return -1;

    // The cast cuts off the fraction, so 1 ms is added to keep poll from waking just before the
    // timer is due and spinning: with 1.4 ms left this gives 1 + 1 = 2. A timer 5.3 ms overdue
    // gives -5 + 1 = -4, raised to 0.
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds> (timers.begin()->first - SteadyClock::now());
    return (int) std::max<long long> (0, wait.count() + 1);
}

void BluezBleStack::Core::after (std::chrono::milliseconds delay, std::function<void()> task)
{
    timers.emplace (SteadyClock::now() + delay, std::move (task));
}

sdbus::IProxy& BluezBleStack::Core::proxy (const std::string& path)
{
    if (connection == nullptr)
        throw sdbus::Error ("org.freedesktop.DBus.Error.Disconnected", "no connection to the system bus");

    // If making the proxy throws, the empty slot stays in the map and the next call tries again.
    auto& slot = proxies[path];

    if (slot == nullptr)
        slot = sdbus::createProxy (*connection, bluezService, path);

    return *slot;
}

//==============================================================================
void BluezBleStack::Core::apply (ObjectInfo& info, const std::string& interface, const Variants& properties,
                                 const std::vector<std::string>& invalidated)
{
    // Invalidated names come without a value: BlueZ says that the old one no longer holds.
    auto isInvalidated = [&] (const char* key)
    { return std::find (invalidated.begin(), invalidated.end(), key) != invalidated.end(); };

    if (interface == adapterInterface)
    {
        // A signal may carry just the properties that changed, so the existing record is kept and
        // fields that are not mentioned stay as they were.
        auto& adapter = info.adapter.has_value() ? *info.adapter : info.adapter.emplace();

        if (auto v = valueOf<bool> (properties, "Powered"))
            adapter.powered = *v;
        if (auto v = valueOf<std::string> (properties, "PowerState"))
            adapter.powerState = *v;
        if (auto v = valueOf<std::vector<std::string>> (properties, "Roles"))
            adapter.roles = *v;
    }
    else if (interface == deviceInterface)
    {
        auto& device = info.device.has_value() ? *info.device : info.device.emplace();

        if (auto v = valueOf<std::string> (properties, "Address"))
            device.address = parseAddress (*v);
        if (auto v = valueOf<std::string> (properties, "Name"))
            device.name = *v;
        if (auto v = valueOf<std::int16_t> (properties, "RSSI"))
            device.rssi = *v;
        if (auto v = valueOf<std::vector<std::string>> (properties, "UUIDs"))
            device.uuids = *v;
        if (auto v = valueOf<bool> (properties, "Connected"))
            device.connected = *v;
        if (auto v = valueOf<bool> (properties, "Paired"))
            device.paired = *v;
        if (auto v = valueOf<bool> (properties, "ServicesResolved"))
            device.servicesResolved = *v;

        // Without this a device that went out of range would keep its last signal strength and go
        // on being reported as an advertisement.
        if (isInvalidated ("RSSI"))
            device.rssi.reset();
        if (isInvalidated ("Name"))
            device.name.clear();
    }
    else if (interface == serviceInterface)
    {
        auto& service = info.service.has_value() ? *info.service : info.service.emplace();

        if (auto v = valueOf<std::string> (properties, "UUID"))
            service.uuid = *v;
        // The paths are D-Bus object paths rather than strings, a type of their own; asking for a
        // string here would find nothing.
        if (auto v = valueOf<sdbus::ObjectPath> (properties, "Device"))
            service.device = *v;
    }
    else if (interface == characteristicInterface)
    {
        auto& characteristic = info.characteristic.has_value() ? *info.characteristic : info.characteristic.emplace();

        if (auto v = valueOf<std::string> (properties, "UUID"))
            characteristic.uuid = *v;
        if (auto v = valueOf<sdbus::ObjectPath> (properties, "Service"))
            characteristic.service = *v;
        if (auto v = valueOf<std::vector<std::string>> (properties, "Flags"))
            characteristic.flags = *v;
        if (auto v = valueOf<std::uint16_t> (properties, "MTU"))
            characteristic.mtu = *v;
    }
}

void BluezBleStack::Core::interfacesAdded (sdbus::Message& message)
{
    sdbus::ObjectPath path;
    Interfaces interfaces;
    message >> path >> interfaces;

    std::optional<DeviceInfo> before;

    {
        std::lock_guard lock (cacheMutex);
        auto& info = objects[path];
        // Kept for comparison: BlueZ may add interfaces to an object already in the cache, and a
        // device that was paired before must not be announced as new.
        before = info.device;

        for (const auto& [interface, properties] : interfaces)
            apply (info, interface, properties, {});
    }

    // The events go out after cacheMutex is released, since finding the advertisement and the
    // device locks it again.
    if (interfaces.count (adapterInterface) > 0)
        radioChanged (path);

    if (interfaces.count (deviceInterface) > 0)
    {
        const auto device = deviceInfo (path);

        // A device that appears without a signal strength has not been heard, as when it is known
        // from an earlier pairing.
        if (device.has_value() && device->rssi.has_value())
            deviceAdvertised (path);

        if (device.has_value() && device->paired && ! (before.has_value() && before->paired))
            pairedAdded (path, device->connected);
    }

    if (interfaces.count (characteristicInterface) > 0)
    {
        // Follows the two steps from characteristic to service to device. If the service is not in
        // the cache the path stays empty and no session is told.
        std::string devicePath;

        {
            std::lock_guard lock (cacheMutex);
            const auto& characteristic = objects[path].characteristic;

            if (auto service = objects.find (characteristic->service);
                service != objects.end() && service->second.service.has_value())
                devicePath = service->second.service->device;
        }

        if (! devicePath.empty())
            mtuMayHaveChanged (devicePath);
    }
}

void BluezBleStack::Core::interfacesRemoved (sdbus::Message& message)
{
    sdbus::ObjectPath path;
    std::vector<std::string> interfaces;
    message >> path >> interfaces;

    // Kept aside before the record goes, because the events below need to know whether the device
    // was connected or paired.
    std::optional<DeviceInfo> device;
    bool adapterGone = false;

    {
        std::lock_guard lock (cacheMutex);
        auto found = objects.find (path);

        if (found == objects.end())
            return;

        // Just the named interfaces go; the others on the same object stay in use.
        for (const auto& interface : interfaces)
        {
            if (interface == adapterInterface)
            {
                found->second.adapter.reset();
                adapterGone = true;
            }
            else if (interface == deviceInterface)
            {
                device = found->second.device;
                found->second.device.reset();
            }
            else if (interface == serviceInterface)
                found->second.service.reset();
            else if (interface == characteristicInterface)
                found->second.characteristic.reset();
        }

        // The entry is dropped once none of the four tracked interfaces is left. Otherwise paths
        // of devices seen once would pile up.
        const auto& left = found->second;

        if (! left.adapter && ! left.device && ! left.service && ! left.characteristic)
            objects.erase (found);
    }

    if (adapterGone)
        radioChanged (path);

    if (device.has_value())
    {
        // A device that vanishes sends no separate change of Connected, so its end is told here,
        // and before the removal from the paired list.
        if (device->connected)
            connectionChanged (path, false);

        if (device->paired)
            pairedRemoved (path);
    }
}

void BluezBleStack::Core::propertiesChanged (sdbus::Message& message)
{
    std::string interface;
    Variants changed;
    std::vector<std::string> invalidated;
    message >> interface >> changed >> invalidated;
    const std::string path = message.getPath();

    auto has = [&] (const char* key) { return changed.count (key) > 0; };

    // Values are passed on before the cache is looked at and are not stored in it, so each one
    // arriving is reported, even when it equals the last.
    if (interface == characteristicInterface && has ("Value"))
    {
        if (auto value = valueOf<std::vector<std::uint8_t>> (changed, "Value"))
            valueChanged (path, std::move (*value));
    }

    // The object is copied before and after the update so that the events below fire on a real
    // change, not merely because BlueZ repeated a property.
    ObjectInfo before, after;

    {
        std::lock_guard lock (cacheMutex);
        auto found = objects.find (path);

        // An object BlueZ never announced: nothing to compare with.
        if (found == objects.end())
            return;

        before = found->second;
        apply (found->second, interface, changed, invalidated);
        after = found->second;
    }

    // Both properties matter, since Radio::getState looks at PowerState as well as Powered.
    if (interface == adapterInterface && (has ("Powered") || has ("PowerState")))
        radioChanged (path);

    if (interface == deviceInterface && before.device.has_value() && after.device.has_value())
    {
        const auto& was = *before.device;
        const auto& now = *after.device;

        if (was.connected != now.connected)
        {
            connectionChanged (path, now.connected);

            if (now.paired)
                for (auto& watcher :
                     [&]
                     {
                         std::lock_guard lock (registryMutex);
                         return live (watchers);
                     }())
                    deliver ([watcher, path, c = now.connected] { watcher->tellUpdated (path, c); });
        }

        // Fires on the step from unresolved to resolved, and releases the getGattServices calls
        // that were waiting for it.
        if (now.servicesResolved && ! was.servicesResolved)
            servicesReady (path, true);

        if (was.paired != now.paired)
        {
            if (now.paired)
                pairedAdded (path, now.connected);
            else
                pairedRemoved (path);
        }

        // These are the properties that an advertisement brings. A change of, say, Connected alone
        // does not count as hearing the device, and without a signal strength nothing is reported
        // at all.
        if (now.rssi.has_value() && (has ("RSSI") || has ("Name") || has ("UUIDs") || has ("ManufacturerData") ||
                                     has ("ServiceData") || has ("TxPower")))
            deviceAdvertised (path);
    }

    if (interface == characteristicInterface && has ("MTU") && after.characteristic.has_value())
    {
        std::string devicePath;

        {
            std::lock_guard lock (cacheMutex);

            if (auto service = objects.find (after.characteristic->service);
                service != objects.end() && service->second.service.has_value())
                devicePath = service->second.service->device;
        }

        if (! devicePath.empty())
            mtuMayHaveChanged (devicePath);
    }
}

//==============================================================================
std::string BluezBleStack::Core::defaultAdapterPath() const
{
    // The first by object path, so hci0 comes before hci1. An empty string means there is no
    // adapter.
    const auto adapters = pathsWith ([] (const ObjectInfo& info) { return info.adapter.has_value(); });
    return adapters.empty() ? std::string() : adapters.front();
}

std::vector<std::string> BluezBleStack::Core::pathsWith (const std::function<bool (const ObjectInfo&)>& predicate) const
{
    std::vector<std::string> paths;
    // The predicate runs under cacheMutex and must not call back into methods that lock it.
    std::lock_guard lock (cacheMutex);

    for (const auto& [path, info] : objects)
        if (predicate (info))
            paths.push_back (path);

    return paths;
}

std::optional<BluezBleStack::Core::DeviceInfo> BluezBleStack::Core::deviceInfo (const std::string& path) const
{
    std::lock_guard lock (cacheMutex);
    const auto found = objects.find (path);

    if (found == objects.end())
        return std::nullopt;

    // A copy, valid after the lock is gone. It is also empty when the path exists but is not a
    // device.
    return found->second.device;
}

int BluezBleStack::Core::attMtuOf (const std::string& devicePath) const
{
    std::lock_guard lock (cacheMutex);

    // Every characteristic of a link carries the link's MTU; the first that tells it serves.
    for (const auto& [path, info] : objects)
    {
        if (! info.characteristic.has_value() || ! info.characteristic->mtu.has_value())
            continue;

        // The MTU belongs to the link, so the characteristic must be traced to the device asked
        // about; another device's characteristic may carry a different one.
        const auto service = objects.find (info.characteristic->service);

        if (service != objects.end() && service->second.service.has_value() &&
            service->second.service->device == devicePath)
            return *info.characteristic->mtu;
    }

    // Also the answer before the services are read, and for a BlueZ that does not tell the MTU.
    return defaultAttMtu;
}

std::optional<BleStack::Advertisement> BluezBleStack::Core::advertisementOf (const std::string& devicePath) const
{
    const auto device = deviceInfo (devicePath);

    // No signal strength means not heard, and nothing to report.
    if (! device.has_value() || ! device->rssi.has_value())
        return std::nullopt;

    BleStack::Advertisement advertisement;
    advertisement.address = device->address;
    advertisement.rssi = *device->rssi;
    advertisement.localName = juce::String::fromUTF8 (device->name.c_str());

    for (const auto& uuid : device->uuids)
        advertisement.serviceUuids.push_back (uuidOf (uuid));

    return advertisement;
}

//==============================================================================
void BluezBleStack::Core::startScanner (const std::shared_ptr<Scanner>& scanner)
{
    // The scanner may have been stopped between start and this task; it then stays as it is.
    if (scanner->state.load() != Scanner::starting)
        return;

    if (! available.load())
    {
        scanner->state = Scanner::aborted;
        return;
    }

    // Discovery is already running for another scanner, and BlueZ may not tell again of devices it
    // has already found. They are reported from the cache, so that the newcomer sees them too.
    if (discoveryActive)
    {
        scanner->state = Scanner::started;
        reportKnownDevices (scanner, false);
        return;
    }

    if (discoveryStarting)
        return; // the start under way takes this scanner along

    // Chosen anew at each start, since adapters come and go.
    discoveryAdapter = defaultAdapterPath();

    if (discoveryAdapter.empty())
    {
        scanner->state = Scanner::aborted;
        return;
    }

    discoveryStarting = true;

    auto startDiscovery = [this]
    {
        (void) proxy (discoveryAdapter)
            .callMethodAsync ("StartDiscovery")
            .onInterface (adapterInterface)
            .uponReplyInvoke (
                [this] (const sdbus::Error* error)
                {
                    // Cleared first, because updateDiscovery at the end does nothing while a start
                    // is under way.
                    discoveryStarting = false;

                    // Already discovering for this program counts as started.
                    const bool ok = error == nullptr || error->getName() == "org.bluez.Error.InProgress";
                    discoveryActive = ok;

                    if (! ok)
                        scansNotStarted.add (error->getMessage());

                    // Takes in the scanners that asked while the start was under way as well as
                    // the one that caused it.
                    std::vector<std::shared_ptr<Scanner>> waiting;

                    {
                        std::lock_guard lock (registryMutex);
                        waiting = live (scanners);
                    }

                    for (auto& s : waiting)
                    {
                        // The exchange leaves alone a scanner that was stopped while BlueZ was
                        // answering; it is neither marked started nor sent devices.
                        int expected = Scanner::starting;

                        if (s->state.compare_exchange_strong (expected, ok ? Scanner::started : Scanner::aborted) && ok)
                            reportKnownDevices (s, false);
                    }

                    // If all scanners were stopped during the start, their own requests to end
                    // discovery came too early to act. The updateDiscovery below makes up for it
                    // and stops discovery now.
                    scheduleRefresh();
                    updateDiscovery();
                });
    };

    // Only LE devices, and every advertisement rather than only changed ones where BlueZ can.
    const Variants filter { { "Transport", sdbus::Variant (std::string ("le")) },
                            { "DuplicateData", sdbus::Variant (true) } };

    (void) proxy (discoveryAdapter)
        .callMethodAsync ("SetDiscoveryFilter")
        .onInterface (adapterInterface)
        .withArguments (filter)
        .uponReplyInvoke ([startDiscovery] (const sdbus::Error*) { startDiscovery(); });
}

void BluezBleStack::Core::updateDiscovery()
{
    // While a start is under way the decision is left to its reply, which calls this again.
    if (! discoveryActive || discoveryStarting)
        return;

    bool wanted = false;

    {
        std::lock_guard lock (registryMutex);

        // A starting scanner counts too: its task may still be queued and will want to join the
        // running discovery.
        for (auto& scanner : live (scanners))
            wanted = wanted || scanner->state.load() == Scanner::started || scanner->state.load() == Scanner::starting;
    }

    if (wanted)
        return;

    // Set without waiting for the reply, so a scanner that starts next asks BlueZ for discovery
    // again rather than joining one that is ending.
    discoveryActive = false;

    try
    {
        (void) proxy (discoveryAdapter)
            .callMethodAsync ("StopDiscovery")
            .onInterface (adapterInterface)
            .uponReplyInvoke ([] (const sdbus::Error*) {});
    }
    catch (const sdbus::Error& e)
    {
        reportError ("StopDiscovery", e);
    }
}

void BluezBleStack::Core::reportKnownDevices (const std::shared_ptr<Scanner>& scanner, bool onlyHeardRecently)
{
    const auto now = SteadyClock::now();
    // Devices without a signal strength are left out, such as paired ones that are not nearby.
    const auto inRange =
        pathsWith ([] (const ObjectInfo& info) { return info.device.has_value() && info.device->rssi.has_value(); });

    for (const auto& path : inRange)
    {
        // BlueZ keeps the signal strength of a device it found in this scan: it counts as heard now.
        auto heard = lastHeard.try_emplace (path, now).first->second;

        // On a refresh, a device last heard 9 s ago is still reported and one last heard 12 s ago
        // is not. A scanner that has just started gets both.
        if (onlyHeardRecently && now - heard > heardRecently)
            continue;

        // Held weakly, so a scanner released before its turn gets nothing and is not kept alive by
        // the queue.
        if (auto advertisement = advertisementOf (path))
            deliver (
                [weak = std::weak_ptr<Scanner> (scanner), advertisement = *advertisement]
                {
                    if (auto s = weak.lock())
                        s->received (advertisement);
                });
    }
}

void BluezBleStack::Core::scheduleRefresh()
{
    // At most one timer is pending. If discovery stops and starts again within the second, the old
    // timer carries on for the new one.
    if (refreshScheduled || ! discoveryActive)
        return;

    refreshScheduled = true;
    after (advertisementRefresh,
           [this]
           {
               // Cleared before discovery is tested: if it has stopped, the chain ends here and
               // the next start can set a new one.
               refreshScheduled = false;

               if (! discoveryActive)
                   return;

               std::vector<std::shared_ptr<Scanner>> started;

               {
                   std::lock_guard lock (registryMutex);

                   for (auto& s : live (scanners))
                       if (s->state.load() == Scanner::started)
                           started.push_back (s);
               }

               // Started scanners hear the devices again with the values cached last, so a device
               // that keeps advertising without a change does not seem to have gone.
               for (auto& s : started)
                   reportKnownDevices (s, true);

               scheduleRefresh();
           });
}

void BluezBleStack::Core::connectDevice (const std::string& devicePath)
{
    // Also the end of the retries. The timer comes here again, and closing the session or the
    // device, BlueZ dropping the device, or a link made in the meantime all stop it.
    const auto device = deviceInfo (devicePath);

    if (maintained.count (devicePath) == 0 || ! device.has_value() || device->connected)
        return;

    // Noted before the call, so that a close during a pending attempt still sends Disconnect.
    connectAsked.insert (devicePath);

    (void) proxy (devicePath)
        .callMethodAsync ("Connect")
        .onInterface (deviceInterface)
        .uponReplyInvoke (
            [this, devicePath] (const sdbus::Error* error)
            {
                // Kept connected means tried again until it comes: a ring may be out of range for a while.
                if (error != nullptr && error->getName() != "org.bluez.Error.AlreadyConnected")
                    after (connectRetry, [this, devicePath] { connectDevice (devicePath); });
            });
}

void BluezBleStack::Core::servicesReady (const std::string& devicePath, bool ready)
{
    auto found = waitingForServices.find (devicePath);

    if (found == waitingForServices.end())
        return;

    // Moved out and erased before the calls are answered, so each is answered once even if
    // resolved and disconnected follow each other closely.
    auto waiting = std::move (found->second);
    waitingForServices.erase (found);

    for (auto& list : waiting)
        list (ready);
}

//==============================================================================
void BluezBleStack::Core::radioChanged (const std::string& adapterPath)
{
    // Queuing under registryMutex is possible because deliver only appends; the handler itself
    // runs later on the callback thread, without this lock.
    std::lock_guard lock (registryMutex);

    for (auto& radio : live (radios))
        if (radio->path == adapterPath)
            deliver (
                [weak = std::weak_ptr<Radio> (radio)]
                {
                    if (auto r = weak.lock())
                        r->changed();
                });
}

void BluezBleStack::Core::connectionChanged (const std::string& devicePath, bool connected)
{
    // No more services will come over a link that is gone, so waiting calls fail now. This comes
    // before the lock and before the handlers are queued, so the callers hear of the failure
    // first.
    if (! connected)
        servicesReady (devicePath, false);

    std::lock_guard lock (registryMutex);

    // Each open object for the device is told, as several callers may have opened the same one.
    for (auto& device : live (devices))
        if (device->path == devicePath)
            deliver (
                [weak = std::weak_ptr<Device> (device), connected]
                {
                    if (auto d = weak.lock())
                        d->changed (connected);
                });
}

void BluezBleStack::Core::deviceAdvertised (const std::string& devicePath)
{
    const auto advertisement = advertisementOf (devicePath);

    if (! advertisement.has_value())
        return;

    // Noted whether or not a scanner is listening, since the refresh compares against it later.
    lastHeard[devicePath] = SteadyClock::now();

    std::lock_guard lock (registryMutex);

    for (auto& scanner : live (scanners))
        if (scanner->state.load() == Scanner::started)
            deliver (
                [weak = std::weak_ptr<Scanner> (scanner), advertisement = *advertisement]
                {
                    if (auto s = weak.lock())
                        s->received (advertisement);
                });
}

void BluezBleStack::Core::pairedAdded (const std::string& devicePath, bool connected)
{
    std::lock_guard lock (registryMutex);

    // Watchers that are not running are filtered out later by tellAdded, on the callback thread.
    for (auto& watcher : live (watchers))
        deliver (
            [weak = std::weak_ptr<Watcher> (watcher), devicePath, connected]
            {
                if (auto w = weak.lock())
                    w->tellAdded (devicePath, connected);
            });
}

void BluezBleStack::Core::pairedRemoved (const std::string& devicePath)
{
    std::lock_guard lock (registryMutex);

    for (auto& watcher : live (watchers))
        deliver (
            [weak = std::weak_ptr<Watcher> (watcher), devicePath]
            {
                if (auto w = weak.lock())
                    w->tellRemoved (devicePath);
            });
}

void BluezBleStack::Core::valueChanged (const std::string& characteristicPath, std::vector<std::uint8_t> value)
{
    std::lock_guard lock (registryMutex);

    // Each callback holds its own copy of the bytes, which keeps the span given to the handlers
    // valid for as long as they run.
    for (auto& characteristic : live (characteristics))
        if (characteristic->path == characteristicPath)
            deliver (
                [weak = std::weak_ptr<Characteristic> (characteristic), value]
                {
                    if (auto c = weak.lock())
                        c->changed (value);
                });
}

void BluezBleStack::Core::mtuMayHaveChanged (const std::string& devicePath)
{
    std::lock_guard lock (registryMutex);

    // Sessions compare the size themselves on the callback thread, so telling them too often costs
    // little and leads to no extra calls of the handler.
    for (auto& session : live (sessions))
        if (session->devicePath == devicePath)
            deliver (
                [weak = std::weak_ptr<Session> (session)]
                {
                    if (auto s = weak.lock())
                        s->check();
                });
}

//==============================================================================
BluezBleStack::BluezBleStack() : core (std::make_shared<Core>()) { core->start(); }

// Objects that callers still hold keep the core alive beyond this. They go on answering from the
// last cache, while their requests are dropped.
BluezBleStack::~BluezBleStack() { core->stop(); }

void BluezBleStack::findAdapters (std::function<void (bool, int)> completion)
{
    // The plain pointer is enough: the task runs on the bus thread or is dropped by stop, and both
    // happen before the stack lets go of the core.
    core->whenSynced (
        [core = core.get(), completion]
        {
            const auto adapters =
                core->pathsWith ([] (const Core::ObjectInfo& info) { return info.adapter.has_value(); });
            // Without BlueZ the completion gets (false, 0), so that not knowing is not mistaken
            // for a system without an adapter, which gives (true, 0).
            core->deliver ([completion, ok = core->available.load(), count = (int) adapters.size()]
                           { completion (ok, ok ? count : 0); });
        });
}

void BluezBleStack::getDefaultAdapter (std::function<void (bool, std::shared_ptr<Adapter>)> completion)
{
    core->whenSynced (
        [core = core, completion]
        {
            const auto path = core->defaultAdapterPath();

            // No adapter and no BlueZ look the same here: neither completes, and findAdapters is
            // the call that tells them apart.
            if (path.empty())
                return core->deliver ([completion] { completion (false, nullptr); });

            bool lowEnergy = true;

            {
                // The path was found on this same thread, which is the only one that changes the
                // cache, so the entry and its adapter are still there. Roles of "central" and
                // "peripheral" give true, "peripheral" alone gives false.
                std::lock_guard lock (core->cacheMutex);
                const auto& roles = core->objects[path].adapter->roles;

                // An older BlueZ does not list roles; every adapter it drives for LE can be a central.
                if (roles.has_value())
                    lowEnergy = std::find (roles->begin(), roles->end(), "central") != roles->end();
            }

            auto adapter = std::make_shared<Core::Adapter> (core, path, lowEnergy);
            core->deliver ([completion, adapter] { completion (true, adapter); });
        });
}

std::shared_ptr<BleStack::AdvertisementScanner> BluezBleStack::createAdvertisementScanner()
{
    // Made even when Bluetooth is missing; starting it then ends in aborted. Listing it here is
    // what lets discovery find it, while its lifetime stays with the caller.
    auto scanner = std::make_shared<Core::Scanner> (core);
    std::lock_guard lock (core->registryMutex);
    core->scanners.push_back (scanner);
    return scanner;
}

std::shared_ptr<BleStack::DeviceWatcher> BluezBleStack::createPairedDeviceWatcher()
{
    // Listed at once but silent until started, because the watcher ignores events in the created
    // state.
    auto watcher = std::make_shared<Core::Watcher> (core);
    std::lock_guard lock (core->registryMutex);
    core->watchers.push_back (watcher);
    return watcher;
}

void BluezBleStack::deviceFromId (const juce::String& id,
                                  std::function<void (bool, std::shared_ptr<Device>)> completion)
{
    core->whenSynced (
        [core = core, path = id.toStdString(), completion]
        {
            // Three outcomes: (false, nullptr) when BlueZ cannot be asked, (true, nullptr) when
            // the id leads to no device, and (true, device) otherwise.
            if (! core->available.load())
                return core->deliver ([completion] { completion (false, nullptr); });

            const auto info = core->deviceInfo (path);

            // A device BlueZ has just forgotten still names its address in its path.
            const auto address = info.has_value() ? info->address : addressFromPath (path);

            // Reached when the path is unknown and does not end in an address. A path ending in
            // dev_11_22_33_44_55_66 would still open, with 0x112233445566.
            if (address == 0)
                return core->deliver ([completion] { completion (true, nullptr); });

            auto device = std::make_shared<Core::Device> (core, path, address, info.has_value() ? info->name : "");

            {
                // Listed before the completion is queued, so that a connection change right after
                // opening is not lost.
                std::lock_guard lock (core->registryMutex);
                core->devices.push_back (device);
            }

            core->deliver ([completion, device] { completion (true, device); });
        });
}

void BluezBleStack::deviceFromAddress (std::uint64_t address,
                                       std::function<void (bool, std::shared_ptr<Device>)> completion)
{
    core->whenSynced (
        [core = core, address, completion]
        {
            if (! core->available.load())
                return core->deliver ([completion] { completion (false, nullptr); });

            // The same address may be known under two adapters. The first by path is taken, in
            // line with the default adapter.
            const auto paths = core->pathsWith ([address] (const Core::ObjectInfo& info)
                                                { return info.device.has_value() && info.device->address == address; });

            if (paths.empty())
                return core->deliver ([completion] { completion (true, nullptr); });

            const auto info = core->deviceInfo (paths.front());
            auto device = std::make_shared<Core::Device> (core, paths.front(), address, info ? info->name : "");

            {
                std::lock_guard lock (core->registryMutex);
                core->devices.push_back (device);
            }

            core->deliver ([completion, device] { completion (true, device); });
        });
}

void BluezBleStack::openGattSession (const juce::String& deviceId,
                                     std::function<void (bool, std::shared_ptr<GattSession>)> completion)
{
    core->whenSynced (
        [core = core, path = deviceId.toStdString(), completion]
        {
            // Unlike deviceFromId, this needs the device to be in the cache, because connecting
            // goes through its BlueZ object.
            if (! core->deviceInfo (path).has_value())
                return core->deliver ([completion] { completion (false, nullptr); });

            // Made before registryMutex is taken, since its constructor reads the MTU under
            // cacheMutex and the two locks are not nested.
            auto session = std::make_shared<Core::Session> (core, path);

            {
                std::lock_guard lock (core->registryMutex);
                core->sessions.push_back (session);
            }

            core->deliver ([completion, session] { completion (true, session); });
        });
}

std::unique_ptr<BleStack> BleStack::createSystemStack() { return std::make_unique<BluezBleStack>(); }
