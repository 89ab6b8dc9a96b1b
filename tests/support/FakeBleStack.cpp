/*
 * An in-memory Bluetooth Low Energy stack that answers asynchronously, on threads of its own.
 * Requests are queued with run on one of two lanes, and serve carries them out there, so a
 * completion is not called from inside the request. Tests change the simulated world with calls
 * such as advertise, setConnected and notify, which queue events for the objects still alive. The
 * stack holds those objects weakly and they refer back to it, so it must outlive them. Locks are
 * taken in one order: the stack's mutex first, then an object's own mutex or queueMutex.
 */
#include "support/FakeBleStack.h"

namespace
{
// Tasks keep their order within a lane but not between the two, since each lane has its own
// thread. Radio state, scanning and pairing events use the first; connections, services and values
// use the second.
constexpr int radioLane = 0, peripheralLane = 1;
}

//==============================================================================
class FakeBleStack::FakeRadio final : public BleStack::Radio
{
public:
    explicit FakeRadio (FakeBleStack& s) : stack (s) {}

    // Read live from the stack, so a handler that runs late sees the newest state and not
    // necessarily the one that caused its call.
    RadioState getState() const override { return stack.radioState.load(); }

    void setStateChangedHandler (std::function<void()> newHandler) override
    {
        std::lock_guard lock (mutex);
        handler = std::move (newHandler);
    }

    void changed()
    {
        // The handler is copied under the lock and called after its release, so it may replace
        // itself through setStateChangedHandler without a deadlock. A call that has already made
        // its copy can still reach the old handler after a replacement. The scanner, session and
        // device below do the same.
        std::function<void()> current;

        {
            std::lock_guard lock (mutex);
            current = handler;
        }

        if (current)
            current();
    }

private:
    FakeBleStack& stack;
    std::mutex mutex;
    std::function<void()> handler;
};

class FakeBleStack::FakeAdapter final : public BleStack::Adapter
{
public:
    explicit FakeAdapter (FakeBleStack& s) : stack (s) {}

    bool isLowEnergySupported() const override { return stack.lowEnergySupported.load(); }

    void getRadio (std::function<void (bool, std::shared_ptr<Radio>)> completion) override
    {
        // The task captures the stack and not this adapter, which may be gone by the time the task
        // runs.
        auto& s = stack;
        stack.run (radioLane,
                   [&s, completion]
                   {
                       if (! s.radioAvailable.load())
                           return completion (false, nullptr);

                       auto radio = std::make_shared<FakeRadio> (s);

                       {
                           std::lock_guard lock (s.mutex);
                           // Registered before the completion is called, so a setRadioState made
                           // from then on reaches this radio.
                           s.radios.push_back (radio);
                       }

                       completion (true, radio);
                   });
    }

private:
    FakeBleStack& stack;
};

class FakeBleStack::FakeScanner final : public BleStack::AdvertisementScanner
{
public:
    explicit FakeScanner (FakeBleStack& s) : stack (s) {}

    ScannerState getState() const override { return state.load(); }
    void setActiveScanning (bool) override {}

    void setReceivedHandler (std::function<void (const Advertisement&)> newHandler) override
    {
        std::lock_guard lock (mutex);
        handler = std::move (newHandler);
    }

    bool start() override
    {
        // With two refusals set, the first two starts return false and the third succeeds. A
        // refused start is not counted in scannerStarts and leaves the state as it was.
        if (stack.scannerStartRefusals.load() > 0)
        {
            --stack.scannerStartRefusals;
            return false;
        }

        ++stack.scannerStarts;
        state = ScannerState::started;
        return true;
    }

    void stop() override
    {
        ++stack.scannerStops;
        state = ScannerState::stopped;
    }

    void received (const Advertisement& advertisement)
    {
        // Checked when the event runs and not when it was queued, so an advertisement still
        // waiting in the lane is dropped if the scanner has been stopped meanwhile.
        if (state.load() != ScannerState::started)
            return;

        std::function<void (const Advertisement&)> current;

        {
            std::lock_guard lock (mutex);
            current = handler;
        }

        if (current)
            current (advertisement);
    }

private:
    FakeBleStack& stack;
    std::atomic<ScannerState> state { ScannerState::created };
    std::mutex mutex;
    std::function<void (const Advertisement&)> handler;
};

class FakeBleStack::FakeWatcher final : public BleStack::DeviceWatcher
{
public:
    explicit FakeWatcher (FakeBleStack& s) : stack (s) {}

    WatcherState getState() const override { return state.load(); }

    // The second handler, which has no name here, is dropped: this watcher reports additions and
    // removals but no updates.
    void setHandlers (std::function<void (const PairedEntry&)> newAdded, std::function<void (const PairedEntry&)>,
                      std::function<void (const juce::String&)> newRemoved) override
    {
        std::lock_guard lock (mutex);
        added = std::move (newAdded);
        removed = std::move (newRemoved);
    }

    bool start() override
    {
        ++stack.watcherStarts;
        state = WatcherState::started;

        // The paired peripherals are copied at the moment of the start. One added later is not
        // reported by this enumeration, and the connected flag is the one from that moment.
        std::vector<PairedEntry> entries;

        {
            std::lock_guard lock (stack.mutex);

            for (const auto& [address, peripheral] : stack.peripherals)
                if (peripheral.setup.paired)
                    entries.push_back ({ idOf (address), peripheral.connected });
        }

        // The captured shared pointer keeps the watcher alive until its enumeration has run, even
        // if its owner lets it go at once.
        stack.run (radioLane,
                   [this, self = shared(), entries]
                   {
                       // The state is asked again for each entry, so a stop ends the enumeration
                       // even when it comes from the handler: with three entries and a stop during
                       // the first call, the other two are not reported.
                       for (const auto& entry : entries)
                           if (state.load() == WatcherState::started)
                               if (auto handler = copy (added))
                                   handler (entry);

                       // The exchange happens only if the state is still started, so a stop made
                       // during the enumeration is not overwritten with enumerationCompleted.
                       auto expected = WatcherState::started;
                       state.compare_exchange_strong (expected, WatcherState::enumerationCompleted);
                   });
        return true;
    }

    void stop() override { state = WatcherState::stopped; }

    void unpaired (const juce::String& id)
    {
        // Removals are reported during the enumeration and after it, but not before a start or
        // after a stop.
        const auto current = state.load();

        if (current == WatcherState::started || current == WatcherState::enumerationCompleted)
            if (auto handler = copy (removed))
                handler (id);
    }

    // Set by createPairedDeviceWatcher before anyone can call start, which needs it to keep the
    // watcher alive. Being weak, it does not make the watcher own itself.
    std::weak_ptr<FakeWatcher> self;

private:
    std::shared_ptr<FakeWatcher> shared() { return self.lock(); }

    template <typename Function>
    Function copy (const Function& function)
    {
        // Returning a copy lets the caller run the handler without this lock, so the handler may
        // call setHandlers.
        std::lock_guard lock (mutex);
        return function;
    }

    FakeBleStack& stack;
    std::atomic<WatcherState> state { WatcherState::created };
    std::mutex mutex;
    std::function<void (const PairedEntry&)> added;
    std::function<void (const juce::String&)> removed;
};

class FakeBleStack::FakeCharacteristic final : public BleStack::GattCharacteristic
{
public:
    FakeCharacteristic (FakeBleStack& s, std::uint64_t a, const CharacteristicSetup& c)
        : address (a),
          stack (s),
          setup (c)
    {
    }

    juce::Uuid getUuid() const override { return setup.uuid; }
    std::uint32_t getProperties() const override { return setup.properties; }

    void writeClientConfiguration (ClientConfiguration value, std::function<void (bool, bool)> completion) override
    {
        {
            std::lock_guard lock (stack.mutex);
            stack.configurationWrites.push_back (value);
        }

        // Decided at the time of the call, so changing failConfigurationWrites afterwards does not
        // alter an answer already queued. A failure is told by the second flag; the first stays
        // true.
        const bool success = ! stack.failConfigurationWrites.load();
        stack.run (peripheralLane, [completion, success] { completion (true, success); });
    }

    void addValueChangedHandler (std::function<void (std::span<const std::uint8_t>)> handler) override
    {
        std::lock_guard lock (mutex);
        handlers.push_back (std::move (handler));
    }

    void writeValue (std::vector<std::uint8_t> bytes, WriteOption, std::function<void (bool, bool)> completion) override
    {
        // The answer is fixed when the write is made. A test that changes writeAnswer afterwards
        // affects later writes only.
        const auto answer = stack.writeAnswer.load();

        std::lock_guard lock (stack.mutex);
        stack.writes.push_back ({ address, setup.uuid, std::move (bytes) });

        // Queued before the completion and on the same lane, so the observer sees a write before
        // its writer hears the answer. The task owns a copy of the write and of the observer, so
        // both stay valid if the list grows or the observer is replaced.
        if (const auto observer = stack.writeObservers.find (address); observer != stack.writeObservers.end())
            stack.run (peripheralLane,
                       [write = stack.writes.back(), function = observer->second] { function (write); });

        // A held completion waits outside the lanes until releaseHeldWrites, which then chooses
        // success or failure.
        if (answer == WriteAnswer::hold)
            stack.heldWrites.push_back (completion);
        else
            stack.run (peripheralLane, [completion, answer] { completion (true, answer == WriteAnswer::succeed); });
    }

    void valueChanged (const std::vector<std::uint8_t>& bytes)
    {
        std::vector<std::function<void (std::span<const std::uint8_t>)>> current;

        {
            std::lock_guard lock (mutex);
            current = handlers;
        }

        // The span points into bytes owned by the queued task, so a handler that needs them after
        // it returns must copy them.
        for (auto& handler : current)
            handler (std::span<const std::uint8_t> (bytes));
    }

    const std::uint64_t address;

private:
    FakeBleStack& stack;
    CharacteristicSetup setup;
    std::mutex mutex;
    std::vector<std::function<void (std::span<const std::uint8_t>)>> handlers;

    // getValueHandlers reads the mutex and the handlers directly.
    friend class FakeBleStack;
};

class FakeBleStack::FakeService final : public BleStack::GattService
{
public:
    FakeService (FakeBleStack& s, std::uint64_t a, ServiceSetup setupCopy)
        : stack (s),
          address (a),
          setup (std::move (setupCopy))
    {
    }

    juce::Uuid getUuid() const override { return setup.uuid; }

    void requestAccess (std::function<void (bool)> completion) override
    {
        stack.run (peripheralLane, [completion] { completion (true); });
    }

    void getCharacteristics (
        std::function<void (bool, bool, std::vector<std::shared_ptr<GattCharacteristic>>)> completion) override
    {
        auto& s = stack;
        // The setup is copied into the task, so the service object may be gone before the listing
        // runs.
        stack.run (peripheralLane,
                   [&s, completion, a = address, setupCopy = setup]
                   {
                       if (s.failCharacteristicListing.load())
                           return completion (true, false, {});

                       std::vector<std::shared_ptr<GattCharacteristic>> list;

                       for (const auto& c : setupCopy.characteristics)
                       {
                           // Each listing makes new objects, and handlers belong to the object
                           // they were added to. If two listings are both kept alive with a
                           // handler on each, one notify calls both.
                           auto characteristic = std::make_shared<FakeCharacteristic> (s, a, c);

                           {
                               std::lock_guard lock (s.mutex);
                               s.characteristics.push_back (characteristic);
                           }

                           list.push_back (characteristic);
                       }

                       completion (true, true, list);
                   });
    }

private:
    FakeBleStack& stack;
    std::uint64_t address;
    ServiceSetup setup;
};

class FakeBleStack::FakeSession final : public BleStack::GattSession
{
public:
    FakeSession (FakeBleStack& s, std::uint64_t a) : address (a), stack (s) {}

    void setMaintainConnection (bool maintain) override
    {
        // Giving up the wish to stay connected does not disconnect; that takes close or
        // setConnected.
        if (! maintain)
            return;

        // findPeripheral returns a copy and has released the mutex by now, which matters because
        // setConnected locks the same non-recursive mutex. The connected state changes before this
        // returns, while the status event follows on the peripheral lane.
        const auto peripheral = stack.findPeripheral (address);

        if (peripheral.has_value() && peripheral->setup.connectable && ! peripheral->connected)
            stack.setConnected (address, true);
    }

    int getMaxPduSize() const override
    {
        const auto peripheral = stack.findPeripheral (address);
        // An address the stack does not hold gets 23, the default ATT MTU of Bluetooth Low Energy.
        return peripheral.has_value() ? peripheral->maxPduSize : 23;
    }

    void setMaxPduSizeChangedHandler (std::function<void (int)> newHandler) override
    {
        std::lock_guard lock (mutex);
        handler = std::move (newHandler);
    }

    void sizeChanged (int size)
    {
        std::function<void (int)> current;

        {
            std::lock_guard lock (mutex);
            current = handler;
        }

        if (current)
            current (size);
    }

    const std::uint64_t address;

private:
    FakeBleStack& stack;
    std::mutex mutex;
    std::function<void (int)> handler;
};

class FakeBleStack::FakeDevice final : public BleStack::Device
{
public:
    FakeDevice (FakeBleStack& s, std::uint64_t a) : address (a), stack (s) {}

    juce::String getName() const override
    {
        const auto peripheral = stack.findPeripheral (address);
        return peripheral.has_value() ? peripheral->setup.name : juce::String();
    }

    std::uint64_t getAddress() const override { return address; }

    bool isConnected() const override
    {
        const auto peripheral = stack.findPeripheral (address);
        return peripheral.has_value() && peripheral->connected;
    }

    void setConnectionStatusChangedHandler (std::function<void (bool)> newHandler) override
    {
        std::lock_guard lock (mutex);
        handler = std::move (newHandler);
    }

    juce::String getDeviceId() const override { return idOf (address); }

    void getGattServices (std::function<void (bool, std::vector<std::shared_ptr<GattService>>)> completion) override
    {
        auto& s = stack;
        stack.run (peripheralLane,
                   [&s, completion, a = address]
                   {
                       // Looked up when the task runs, so services reflect the peripheral as it is
                       // then. An unknown address fails the same way as a listing the test made
                       // fail.
                       const auto peripheral = s.findPeripheral (a);

                       if (s.failServiceListing.load() || ! peripheral.has_value())
                           return completion (false, {});

                       std::vector<std::shared_ptr<GattService>> services;

                       for (const auto& service : peripheral->setup.services)
                           services.push_back (std::make_shared<FakeService> (s, a, service));

                       completion (true, services);
                   });
    }

    // Marks the peripheral as disconnected without queueing a status event, so other device
    // objects for the same address are not told but see it through isConnected.
    void close() override
    {
        ++stack.closes;
        closed = true;

        std::lock_guard lock (stack.mutex);

        if (auto found = stack.peripherals.find (address); found != stack.peripherals.end())
            found->second.connected = false;
    }

    void statusChanged (bool connected)
    {
        // A status event queued before the close is dropped here if it runs after it. The flag
        // belongs to this object, so another one opened for the same address still gets its
        // events.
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

    const std::uint64_t address;

private:
    FakeBleStack& stack;
    std::atomic<bool> closed { false };
    std::mutex mutex;
    std::function<void (bool)> handler;
};

//==============================================================================
FakeBleStack::FakeBleStack()
{
    for (int lane = 0; lane < numLanes; ++lane)
        threads[lane] = std::thread ([this, lane] { serve (lane); });
}

FakeBleStack::~FakeBleStack()
{
    {
        // Set under the lock, so a lane that has just found nothing to do cannot miss the change
        // between its check and its sleep.
        std::lock_guard lock (queueMutex);
        stopping = true;
    }

    queueChanged.notify_all();

    // A task already running is finished first. Tasks still queued are discarded and their
    // completions are not called.
    for (auto& thread : threads)
        thread.join();
}

// Takes only queueMutex, so it may be called while holding the stack's mutex, as many callers here
// do, and also from inside a task.
void FakeBleStack::run (int lane, std::function<void()> task)
{
    {
        std::lock_guard lock (queueMutex);
        queues[lane].push_back (std::move (task));
    }

    // Both lanes and waitUntilIdle sleep on the same condition, so waking a single waiter could
    // wake one that has nothing to do with this task.
    queueChanged.notify_all();
}

void FakeBleStack::serve (int lane)
{
    std::unique_lock lock (queueMutex);

    for (;;)
    {
        queueChanged.wait (lock, [&] { return stopping || ! queues[lane].empty(); });

        if (stopping)
            return;

        auto task = std::move (queues[lane].front());
        queues[lane].pop_front();
        // Counted under the same lock as the removal, so waitUntilIdle cannot find the queues
        // empty while this task has yet to run.
        ++running;
        lock.unlock();

        task();
        // The task's captures are released before it counts as finished, so once the stack is idle
        // it no longer keeps objects alive through them. This happens outside the lock because a
        // destructor may queue more work.
        task = nullptr;

        lock.lock();
        --running;
        queueChanged.notify_all();
    }
}

// Held writes and held device opens are in no queue, so this returns while they are still
// outstanding. It must not be called from a task, whose own count in running would keep it waiting
// for good.
void FakeBleStack::waitUntilIdle()
{
    std::unique_lock lock (queueMutex);
    queueChanged.wait (lock,
                       [&]
                       {
                           if (running > 0)
                               return false;

                           for (const auto& queue : queues)
                               if (! queue.empty())
                                   return false;

                           return true;
                       });
}

// The caller must hold the mutex that guards the list. The strong pointers returned are captured
// by the queued events, so an object cannot vanish between the queueing and the call.
template <typename Object>
std::vector<std::shared_ptr<Object>> FakeBleStack::live (std::vector<std::weak_ptr<Object>>& objects)
{
    std::vector<std::shared_ptr<Object>> result;

    for (auto& weak : objects)
        if (auto object = weak.lock())
            result.push_back (object);

    return result;
}

// A copy, so callers can use it without the lock; it does not follow later changes.
std::optional<FakeBleStack::Peripheral> FakeBleStack::findPeripheral (std::uint64_t address) const
{
    std::lock_guard lock (mutex);
    auto found = peripherals.find (address);

    if (found == peripherals.end())
        return std::nullopt;

    return found->second;
}

juce::String FakeBleStack::idOf (std::uint64_t address)
{
    // Address 0xab gives "fake:ab", which deviceFromId and openGattSession turn back into the
    // number.
    return "fake:" + juce::String::toHexString ((juce::int64) address);
}

//==============================================================================
void FakeBleStack::setRadioState (RadioState newState)
{
    // Stored before the events are queued, so a handler asking for the state does not see the old
    // one. After two quick changes, both calls may see the second state.
    radioState = newState;

    std::lock_guard lock (mutex);

    for (auto& radio : live (radios))
        run (radioLane, [radio] { radio->changed(); });
}

void FakeBleStack::addPeripheral (PeripheralSetup setup)
{
    std::lock_guard lock (mutex);
    Peripheral peripheral;
    // These two are copied out before the setup is moved from. Connection and PDU size then change
    // on their own, while the setup keeps its first values.
    peripheral.connected = setup.connected;
    peripheral.maxPduSize = setup.maxPduSize;
    peripheral.setup = std::move (setup);
    // The key is read from the new place because setup has been moved from. Adding an address
    // again replaces its peripheral, without telling devices or sessions opened earlier.
    peripherals[peripheral.setup.address] = std::move (peripheral);
}

void FakeBleStack::advertise (const Advertisement& advertisement)
{
    std::lock_guard lock (mutex);

    // Events go to scanners that exist now, started or not; each one decides when its event runs.
    for (auto& scanner : live (scanners))
        run (radioLane, [scanner, advertisement] { scanner->received (advertisement); });
}

void FakeBleStack::setConnected (std::uint64_t address, bool connected)
{
    std::lock_guard lock (mutex);

    // The state is changed before the event is queued, so isConnected already agrees when a status
    // handler asks.
    if (auto found = peripherals.find (address); found != peripherals.end())
        found->second.connected = connected;

    for (auto& device : live (devices))
        if (device->address == address)
            run (peripheralLane, [device, connected] { device->statusChanged (connected); });
}

void FakeBleStack::setMaxPduSize (std::uint64_t address, int size)
{
    std::lock_guard lock (mutex);

    if (auto found = peripherals.find (address); found != peripherals.end())
        found->second.maxPduSize = size;

    for (auto& session : live (sessions))
        if (session->address == address)
            run (peripheralLane, [session, size] { session->sizeChanged (size); });
}

// Reaches characteristic objects that were listed earlier and are still alive; with none, the
// bytes are dropped. Client configuration is not consulted, so values arrive whether or not
// notifications were switched on.
void FakeBleStack::notify (std::uint64_t address, const juce::Uuid& characteristic, std::vector<std::uint8_t> bytes)
{
    std::lock_guard lock (mutex);

    for (auto& object : live (characteristics))
        if (object->address == address && object->getUuid() == characteristic)
            run (peripheralLane, [object, bytes] { object->valueChanged (bytes); });
}

std::vector<std::function<void (std::span<const std::uint8_t>)>>
FakeBleStack::getValueHandlers (std::uint64_t address, const juce::Uuid& characteristic)
{
    // Copies the handlers, so a test can call them itself, on its own thread and even after the
    // characteristic has gone.
    std::vector<std::function<void (std::span<const std::uint8_t>)>> handlers;
    std::lock_guard lock (mutex);

    for (auto& object : live (characteristics))
    {
        if (object->address == address && object->getUuid() == characteristic)
        {
            // Taken inside the stack's mutex; code holding an object's mutex must therefore not
            // ask for the stack's.
            std::lock_guard objectLock (object->mutex);
            handlers.insert (handlers.end(), object->handlers.begin(), object->handlers.end());
        }
    }

    return handlers;
}

void FakeBleStack::unpair (std::uint64_t address)
{
    std::lock_guard lock (mutex);

    // Clearing the flag keeps the peripheral out of enumerations started later, while the events
    // below tell watchers that are already running.
    if (auto found = peripherals.find (address); found != peripherals.end())
        found->second.setup.paired = false;

    for (auto& watcher : live (watchers))
        run (radioLane, [watcher, id = idOf (address)] { watcher->unpaired (id); });
}

int FakeBleStack::releaseHeldWrites (bool success)
{
    std::deque<std::function<void (bool, bool)>> held;

    {
        std::lock_guard lock (mutex);
        // Swapping empties the list in one step, so a write held from now on waits for the next
        // release.
        held.swap (heldWrites);
    }

    // In the order the writes went out, each with the answer the test asks for.
    for (auto& completion : held)
        run (peripheralLane, [completion, success] { completion (true, success); });

    return (int) held.size();
}

// An empty function removes the observer. Observers run on the peripheral lane, and a write made
// earlier keeps the observer it was queued with.
void FakeBleStack::setWriteObserver (std::uint64_t address, std::function<void (const Write&)> observer)
{
    std::lock_guard lock (mutex);

    if (observer)
        writeObservers[address] = std::move (observer);
    else
        writeObservers.erase (address);
}

std::vector<FakeBleStack::Write> FakeBleStack::getWrites() const
{
    std::lock_guard lock (mutex);
    return writes;
}

std::vector<BleStack::ClientConfiguration> FakeBleStack::getConfigurationWrites() const
{
    std::lock_guard lock (mutex);
    return configurationWrites;
}

//==============================================================================
void FakeBleStack::findAdapters (std::function<void (bool, int)> completion)
{
    // The count is read when the task runs, so a change made before then is still seen.
    run (radioLane, [this, completion] { completion (true, adapterCount.load()); });
}

void FakeBleStack::getDefaultAdapter (std::function<void (bool, std::shared_ptr<Adapter>)> completion)
{
    run (radioLane, [this, completion] { completion (true, std::make_shared<FakeAdapter> (*this)); });
}

std::shared_ptr<BleStack::AdvertisementScanner> FakeBleStack::createAdvertisementScanner()
{
    auto scanner = std::make_shared<FakeScanner> (*this);
    std::lock_guard lock (mutex);
    scanners.push_back (scanner);
    return scanner;
}

std::shared_ptr<BleStack::DeviceWatcher> FakeBleStack::createPairedDeviceWatcher()
{
    auto watcher = std::make_shared<FakeWatcher> (*this);
    watcher->self = watcher;
    std::lock_guard lock (mutex);
    watchers.push_back (watcher);
    return watcher;
}

void FakeBleStack::deviceFromId (const juce::String& id, std::function<void (bool, std::shared_ptr<Device>)> completion)
{
    // An id of another form gets the same answer as an unknown address, success with no device,
    // but is neither counted in deviceOpens nor held.
    if (! id.startsWith ("fake:"))
        return run (peripheralLane, [completion] { completion (true, nullptr); });

    deviceFromAddress ((std::uint64_t) id.fromFirstOccurrenceOf ("fake:", false, false).getHexValue64(),
                       std::move (completion));
}

void FakeBleStack::deviceFromAddress (std::uint64_t address,
                                      std::function<void (bool, std::shared_ptr<Device>)> completion)
{
    // Counts requests and not devices, so held opens and those for unknown addresses are included.
    ++deviceOpens;

    auto open = [this, address, completion]
    {
        // The lookup happens when the open runs. A held open therefore finds a peripheral that was
        // added between the request and the release.
        if (! findPeripheral (address).has_value())
            return completion (true, nullptr);

        auto device = std::make_shared<FakeDevice> (*this, address);

        {
            std::lock_guard lock (mutex);
            devices.push_back (device);
        }

        completion (true, device);
    };

    // Once held, an open stays held even if the flag is cleared; releaseDeviceOpens has to queue
    // it.
    if (holdDeviceOpens.load())
    {
        std::lock_guard lock (mutex);
        heldDeviceOpens.push_back (std::move (open));
        return;
    }

    run (peripheralLane, std::move (open));
}

int FakeBleStack::releaseDeviceOpens()
{
    std::deque<std::function<void()>> held;

    {
        std::lock_guard lock (mutex);
        held.swap (heldDeviceOpens);
    }

    // Queued in the order of the requests. The hold flag is left as it is, so opens requested
    // later are still held while it is set.
    for (auto& open : held)
        run (peripheralLane, open);

    return (int) held.size();
}

void FakeBleStack::openGattSession (const juce::String& deviceId,
                                    std::function<void (bool, std::shared_ptr<GattSession>)> completion)
{
    const auto address = (std::uint64_t) deviceId.fromFirstOccurrenceOf ("fake:", false, false).getHexValue64();

    run (peripheralLane,
         [this, address, completion]
         {
             // The address is not looked up, so a session is made even for a peripheral the stack
             // does not hold.
             auto session = std::make_shared<FakeSession> (*this, address);

             {
                 std::lock_guard lock (mutex);
                 sessions.push_back (session);
             }

             completion (true, session);
         });
}
