/*
 * Checks the device thread's loop: the tasks posted to it, the input events it delivers to
 * listeners and the interval timers it ticks. The DeviceThreadLoop tests step the loop by hand
 * with runDeviceThread and drainDeviceThread, so they can state what happens in each pass. The
 * DeviceThreadTest tests run a real thread and call waitForDeviceThread before they look at
 * results. Registering a listener through the manager is itself a task, so it takes effect in turn
 * with other tasks and before the events drained after it. The remaining tests build their own
 * thread, signal or engines to look at sleeping, waking and separate clocks.
 */
#include "core/DeviceEventSignal.h"
#include "core/SafeDeleter.h"
#include "engine/KorvelEngine.h"
#include "support/EngineTest.h"
#include "support/StubDevice.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <thread>

using DeviceThreadLoop = EngineTest;

TEST_F (DeviceThreadLoop, TasksThatMustNotBeLostWaitBeyondAFullRingAndRunInPostingOrder)
{
    std::vector<int> ran;
    // The number is captured by value, so ran records the order in which the tasks were posted.
    const auto post = [&] (int i) { manager().callOnDeviceThread ([&ran, i] { ran.push_back (i); }); };

    // The ring holds 4095; the rest wait in the overflow list.
    for (int i = 0; i < 4100; ++i)
        post (i);

    // The count covers both places: 4095 in the ring and 5 in the overflow list.
    EXPECT_EQ (manager().getNumQueuedTasks(), 4100);

    // With room in the ring again, a new task still queues behind those waiting.
    runDeviceThread (2);
    // Two passes have run two tasks, so there is room. Putting this one straight into the ring,
    // ahead of tasks still in overflow, would break the order checked below.
    post (4100);

    drainDeviceThread();
    ASSERT_EQ (ran.size(), 4101u);

    for (int i = 0; i <= 4100; ++i)
        ASSERT_EQ (ran[(size_t) i], i);
}

TEST_F (DeviceThreadLoop, DroppableTasksAreDroppedAndCountedOnlyWhenTheQueueIsFull)
{
    int ran = 0;
    auto& thread = manager().getDeviceThread();

    // One slot of the ring stays empty, so 4096 slots take 4095 tasks.
    for (int i = 0; i < DeviceManager::taskQueueSlots - 1; ++i)
        EXPECT_TRUE (thread.call ([&ran] { ++ran; }, DeviceThread::Delivery::droppable));

    EXPECT_FALSE (thread.call ([&ran] { ++ran; }, DeviceThread::Delivery::droppable));
    EXPECT_TRUE (thread.call ([&ran] { ran += 1000; })); // one that must not be lost still gets in
    EXPECT_FALSE (thread.call ([&ran] { ++ran; }, DeviceThread::Delivery::droppable)); // nor overtakes it

    drainDeviceThread();
    // The accepted droppable tasks add 1 each and the task that must not be lost adds 1000, so
    // either refused task would show as an extra 1.
    EXPECT_EQ (ran, 4095 + 1000);
    EXPECT_EQ (thread.getNumDroppedTasks(), 2);
}

TEST_F (DeviceThreadLoop, OnePassRunsOneTaskThenDeliversEvents)
{
    auto device = addTestDevice();
    RecordingInputListener listener;
    device->addInputListener (device->getIndexOfInput (TestDevice::movement1), &listener);

    auto tasks = std::make_shared<int> (0);
    manager().callOnDeviceThread ([tasks] { ++*tasks; });
    manager().callOnDeviceThread ([tasks] { ++*tasks; });
    // Queued after both tasks and still delivered in the first pass. A pass runs a single task
    // before it delivers events, so a long queue of tasks does not hold input back.
    device->setInputValueFloat (TestDevice::movement1, 0.25f);

    runDeviceThread();
    EXPECT_EQ (*tasks, 1);
    EXPECT_EQ (listener.getValues(), std::vector<float> ({ 0.25f }));

    drainDeviceThread(); // the listener goes with this test
}

TEST_F (DeviceThreadLoop, AfterShutdownTasksRunAtOnceOnTheCallerAndNoEventIsDelivered)
{
    auto device = addTestDevice();
    RecordingInputListener listener;
    device->addInputListener (0, &listener);

    int ran = 0;
    manager().callOnDeviceThread ([&] { ++ran; });
    manager().callOnDeviceThread ([&] { ++ran; });
    // Runs the two waiting tasks before it returns; after that the queue takes no more.
    manager().shutdownTaskQueue();
    EXPECT_EQ (ran, 2);
    EXPECT_FALSE (manager().isAcceptingTasks());

    // Nothing else runs engine code now: a task that must not be lost runs here.
    manager().callOnDeviceThread ([&] { ++ran; });
    EXPECT_EQ (ran, 3);
    // After shutdown a droppable task is discarded instead of being run on the caller, so the
    // count stays at 3.
    manager().callOnDeviceThread ([&] { ++ran; }, DeviceThread::Delivery::droppable);
    EXPECT_EQ (ran, 3);
    EXPECT_EQ (manager().getNumQueuedTasks(), 0);

    device->setInputValueFloat (TestDevice::event1, 1.0f);
    runDeviceThread (3);
    EXPECT_TRUE (listener.getReceived().empty());
}

TEST_F (DeviceThreadLoop, ListenerRegisteredByIdentifierGetsEventsDrainedAfterItsTask)
{
    auto device = addTestDevice();
    RecordingInputListener listener;

    device->setInputValueFloat (TestDevice::movement2, 1.0f);
    runDeviceThread(); // drained before the registration: not received

    // Queued before the registration is posted, yet received: the pass runs the registration task
    // first and drains the events after it.
    device->setInputValueFloat (TestDevice::movement2, 2.0f);
    manager().addDeviceInputListener (device->getUniqueId(), TestDevice::movement2, &listener);
    // Registering the same listener twice must not double its deliveries; 2 and 3 are each
    // expected once.
    manager().addDeviceInputListener (device->getUniqueId(), TestDevice::movement2, &listener);
    device->setInputValueFloat (TestDevice::movement2, 3.0f);
    drainDeviceThread();

    EXPECT_EQ (listener.getValues(), std::vector<float> ({ 2.0f, 3.0f }));
    auto received = listener.getReceived();
    EXPECT_EQ (received[0].input, TestDevice::movement2);
    EXPECT_EQ (received[0].deviceUniqueId, device->getUniqueId());

    manager().removeDeviceInputListener (device->getUniqueId(), TestDevice::movement2, &listener);
    device->setInputValueFloat (TestDevice::movement2, 4.0f);
    drainDeviceThread();
    EXPECT_EQ (listener.getReceived().size(), 2u);
}

TEST_F (DeviceThreadLoop, RegistrationForMissingInputOrDeviceHasNoEffect)
{
    auto device = addTestDevice();
    RecordingInputListener listener;
    // Three misses: an identifier the device does not have, an index it does not have, and the id
    // of no device. Sending a value to each input afterwards shows that the listener was not bound
    // to something else instead.
    manager().addDeviceInputListener (device->getUniqueId(), juce::Identifier ("Nope"), &listener);
    manager().addDeviceInputListener (device->getUniqueId(), 42, &listener);
    manager().addDeviceInputListener (1, TestDevice::event1, &listener);
    drainDeviceThread();

    for (int i = 0; i < device->getNumInputs(); ++i)
        device->setInputValueFloat (i, 1.0f);
    drainDeviceThread();

    EXPECT_TRUE (listener.getReceived().empty());
}

TEST_F (DeviceThreadLoop, EventsAreDeliveredDeviceByDeviceInListOrder)
{
    auto first = addTestDevice();
    auto second = addTestDevice();
    RecordingInputListener listener;
    // Index 4 is the place of movement1 in TestDevice's table, the input the values below are sent
    // to.
    first->addInputListener (4, &listener);
    second->addInputListener (4, &listener);

    // The values are queued interleaved as 10, 1, 20, 2. The pass empties the first device before
    // it turns to the second, so order holds within a device but not between devices.
    second->setInputValueFloat (TestDevice::movement1, 10.0f);
    first->setInputValueFloat (TestDevice::movement1, 1.0f);
    second->setInputValueFloat (TestDevice::movement1, 20.0f);
    first->setInputValueFloat (TestDevice::movement1, 2.0f);
    runDeviceThread();

    EXPECT_EQ (listener.getValues(), std::vector<float> ({ 1.0f, 2.0f, 10.0f, 20.0f }));
}

namespace
{
// Notes the clock's reading at each tick and finishes after a set number of them. Returning true
// from tick ends the timer: with three ticks to go, remaining falls to 2, 1 and 0, and the third
// call returns true.
struct CountingTimer final : IntervalTimer
{
    CountingTimer (Clock& c, int interval, int ticksUntilDone)
        : IntervalTimer (interval),
          clock (c),
          remaining (ticksUntilDone)
    {
    }

    bool tick() override
    {
        times.push_back (clock.getMillisecondCounter());
        return --remaining <= 0;
    }

    Clock& clock;
    int remaining;
    std::vector<juce::uint32> times;
};
} // namespace

TEST_F (DeviceThreadLoop, IntervalTimerTicksEveryIntervalAndLeavesWhenFinished)
{
    auto timer = std::make_shared<CountingTimer> (clock, 10, 3);
    manager().addIntervalTimer (timer);
    const auto start = clock.getMillisecondCounter();

    // The pass at 0 ms comes before the first advance, so the interval counts from start. Going on
    // to 40 ms shows that no fourth tick follows the one at 30.
    for (int ms = 0; ms <= 40; ++ms)
    {
        runDeviceThread();
        clock.advance (1);
    }

    EXPECT_EQ (timer->times, std::vector<juce::uint32> ({ start + 10, start + 20, start + 30 }));
    EXPECT_TRUE (timer->isFinished());
    EXPECT_EQ (manager().getNumIntervalTimers(), 0);
}

TEST_F (DeviceThreadLoop, StoppedTimerIsRemovedAndNotTickedAgain)
{
    auto stopped = std::make_shared<CountingTimer> (clock, 5, 100);
    auto running = std::make_shared<CountingTimer> (clock, 5, 100);
    manager().addIntervalTimer (stopped);
    manager().addIntervalTimer (running);

    // This pass starts both intervals, so 5 ms later both timers would be due. Stopping one in
    // between must be enough for the next pass to take it off the list without ticking it.
    runDeviceThread();
    stopped->stop();

    clock.advance (5);
    runDeviceThread();
    EXPECT_TRUE (stopped->times.empty());
    EXPECT_EQ (running->times.size(), 1u);
    EXPECT_EQ (manager().getNumIntervalTimers(), 1);
}

TEST_F (DeviceThreadLoop, ATimerFinishingInAPassDoesNotMakeTheNextOneMissThatPass)
{
    // This timer stands first and leaves the list during the pass. If its removal shifted the list
    // under the loop, the one behind it would be skipped and have no tick.
    auto finishing = std::make_shared<CountingTimer> (clock, 5, 1);
    auto next = std::make_shared<CountingTimer> (clock, 5, 100);
    manager().addIntervalTimer (finishing);
    manager().addIntervalTimer (next);

    runDeviceThread();
    clock.advance (5);
    runDeviceThread();

    EXPECT_EQ (finishing->times.size(), 1u);
    EXPECT_EQ (next->times.size(), 1u);
    EXPECT_EQ (manager().getNumIntervalTimers(), 1);
}

//==============================================================================
TEST_F (DeviceThreadTest, RealThreadDeliversEventsFromAProducerThread)
{
    auto device = addTestDevice();
    RecordingInputListener listener;
    manager().addDeviceInputListener (device->getUniqueId(), TestDevice::movement1, &listener);
    // The registration runs as a task, so it must be done before the producer starts; otherwise
    // the first values could go by unheard.
    ASSERT_TRUE (waitForDeviceThread());

    std::thread producer (
        [&]
        {
            for (int i = 0; i < 1000; ++i)
                device->setInputValueFloat (TestDevice::movement1, (float) i);
        });
    // Joined before the wait, so that all 1000 values are queued by the time the device thread is
    // waited for.
    producer.join();
    ASSERT_TRUE (waitForDeviceThread());

    auto values = listener.getValues();
    ASSERT_EQ (values.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (values[(size_t) i], (float) i);
}

TEST_F (DeviceThreadTest, TasksFromManyThreadsAllRun)
{
    std::atomic<int> ran { 0 };
    std::vector<std::thread> posters;

    for (int t = 0; t < 4; ++t)
        posters.emplace_back (
            [&]
            {
                // Four threads post 500 tasks each. The 2000 tasks fit into the ring even if none
                // has run yet, so this is about posting at the same time and not about overflow.
                for (int i = 0; i < 500; ++i)
                    manager().callOnDeviceThread ([&ran] { ++ran; });
            });

    for (auto& p : posters)
        p.join();

    ASSERT_TRUE (waitForDeviceThread());
    EXPECT_EQ (ran.load(), 2000);
}

TEST_F (DeviceThreadTest, DestroyingTheEngineRunsTheTasksStillQueued)
{
    // Shared with the tasks, so the count can still be read after the engine has gone.
    auto ran = std::make_shared<std::atomic<int>> (0);
    manager().callOnDeviceThread (
        [ran]
        {
            // Keeps the thread busy, so that the second task is most likely still queued when the
            // engine is destroyed.
            juce::Thread::sleep (20);
            ++*ran;
        });
    manager().callOnDeviceThread ([ran] { ++*ran; });
    engine = nullptr;
    EXPECT_EQ (ran->load(), 2);
}

namespace
{
// Ticks counted for another thread to read.
struct AtomicCountingTimer final : IntervalTimer
{
    AtomicCountingTimer (int interval, int ticksUntilDone) : IntervalTimer (interval), limit (ticksUntilDone) {}

    // Returns true, which ends the timer, once the limit is reached.
    bool tick() override { return ++ticks >= limit; }

    const int limit;
    std::atomic<int> ticks { 0 };
};

// Polls about once a millisecond and gives up with false at the time-out, so a thread that does
// not act fails the test instead of hanging it. The time-out runs on real time, whatever clock the
// engine under test uses.
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}
} // namespace

TEST (DeviceThreadSleep, AnIdleThreadSleepsUntilATaskOrItsNextTimerIsDue)
{
    // Declared before the thread, as the signal is, so both outlive it.
    std::atomic<int> passes { 0 };
    DeviceEventSignal events;
    // The function handed over here runs as part of a pass, so passes shows how often the loop has
    // gone round.
    DeviceThread thread (Clock::system(), events, [&passes] { ++passes; });
    thread.start();

    auto timer = std::make_shared<AtomicCountingTimer> (20, 3);
    std::atomic<bool> added { false };
    // The timer is added from a task, so the timer list is changed on the device thread itself.
    thread.call (
        [&]
        {
            thread.addIntervalTimer (timer);
            added = true;
        });
    ASSERT_TRUE (waitUntil ([&] { return added.load(); }));

    // Due timers still tick although nothing is queued.
    ASSERT_TRUE (waitUntil ([&] { return timer->ticks.load() == 3; }));

    // With nothing queued and no timer the thread makes no passes at all; a
    // loop that woke every millisecond would make hundreds here.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    const auto before = passes.load();
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    // A small margin is allowed, as a wait can end early without an event.
    EXPECT_LE (passes.load() - before, 2);

    std::atomic<bool> ran { false };
    // The timer has finished, so only the posting of this task can wake the thread.
    thread.call ([&ran] { ran = true; });
    EXPECT_TRUE (waitUntil ([&] { return ran.load(); }));
    thread.stop();
}

using DeviceThreadOnManualClock = ManualClockDeviceThreadTest;

TEST_F (DeviceThreadOnManualClock, ATimerDueByTheEnginesClockTicksWhenTheClockIsMovedOn)
{
    auto timer = std::make_shared<AtomicCountingTimer> (60000, 1);
    // The task holds its own reference to the timer, so the timer lives until it has been added.
    manager().callOnDeviceThread ([this, timer] { manager().addIntervalTimer (timer); });
    ASSERT_TRUE (waitForDeviceThread());
    ASSERT_TRUE (waitForDeviceThread()); // one more pass: the timer has started counting

    // The thread sleeps for the clock's minute; moving the clock must end that sleep.
    clock.advance (60000);
    // The minute passes at once on the engine's clock, while this waits for at most 10 real
    // seconds. A thread that slept out its minute would miss that.
    EXPECT_TRUE (waitUntil ([&] { return timer->ticks.load() == 1; }));
}

TEST (EngineClock, EachEngineRunsItsTimersOnTheClockItWasHandedWhicheverWasMadeLast)
{
    ManualClock firstClock, secondClock;
    KorvelEngine first (Engine::Options { .runsDeviceThread = false, .clock = &firstClock });
    // Counted before the second engine exists. The first clock must keep this number afterwards,
    // and the second must reach the same one.
    const auto timersOfAnEngine = firstClock.getNumRunningTimers();
    EXPECT_GT (timersOfAnEngine, 0) << "the sweep of the first engine's deleter, at least";

    // The second engine's services keep to the second's clock.
    KorvelEngine second (Engine::Options { .runsDeviceThread = false, .clock = &secondClock });
    EXPECT_EQ (firstClock.getNumRunningTimers(), timersOfAnEngine);
    EXPECT_EQ (secondClock.getNumRunningTimers(), timersOfAnEngine);

    auto& firstDevices = first.devices();
    auto& secondDevices = second.devices();

    // A limit of ten keeps both timers running through the whole test, so neither count stands
    // still because its timer has finished.
    auto firstTimer = std::make_shared<AtomicCountingTimer> (100, 10);
    auto secondTimer = std::make_shared<AtomicCountingTimer> (100, 10);
    firstDevices.callOnDeviceThread ([&] { firstDevices.addIntervalTimer (firstTimer); });
    secondDevices.callOnDeviceThread ([&] { secondDevices.addIntervalTimer (secondTimer); });

    // Both engines get a pass each time, so a timer that does not tick is held back by its clock
    // and not by a lack of passes.
    const auto passBoth = [&]
    {
        firstDevices.runOnePass();
        secondDevices.runOnePass();
    };

    passBoth(); // the timers are added
    passBoth(); // and start counting

    secondClock.advance (100);
    passBoth();
    EXPECT_EQ (firstTimer->ticks.load(), 0);
    EXPECT_EQ (secondTimer->ticks.load(), 1);

    firstClock.advance (100);
    passBoth();
    EXPECT_EQ (firstTimer->ticks.load(), 1);
    EXPECT_EQ (secondTimer->ticks.load(), 1);
}

TEST (DeviceEventSignalTest, AQueuedEventWakesTheSleepingDeviceThreadRatherThanItsTimeOut)
{
    std::atomic<bool> done { false };
    // A plain bool is enough: the thread writes it before it ends, and the test reads it after the
    // join.
    bool woken = false;
    DeviceEventSignal events;

    std::thread deviceThread (
        [&]
        {
            // No earlier count is passed in, so an event queued before this call may not end the
            // wait.
            woken = events.waitForEvents (60000);
            done = true;
        });

    // Until the thread sleeps an event finds nobody to wake; keep queuing.
    while (! done.load())
    {
        events.eventQueued();
        std::this_thread::yield();
    }

    deviceThread.join();
    EXPECT_TRUE (woken);
}

//==============================================================================
TEST_F (DeviceThreadTest, RemovalReachesDeviceListenersOnTheMessageThreadAndInputListenersOnTheDeviceThread)
{
    // Counts removal calls by the thread they arrive on. The one deviceRemoved override answers
    // for both listener interfaces, so a single type can play either role.
    struct ThreadRecorder final : Device::Listener,
                                  DeviceInput::Listener
    {
        void deviceRemoved (int) override
        {
            // A call on some third thread is counted in neither total and would show as a missing
            // call.
            if (manager->isThisTheDeviceThread())
                ++onDeviceThread;
            else if (juce::MessageManager::existsAndIsCurrentThread())
                ++onMessageThread;
        }

        void inputValueReceived (int, const juce::Identifier&, const DeviceInputEvent&) override {}
        void deviceInputsShouldBeRebuilt() override {}

        DeviceManager* manager = nullptr;
        std::atomic<int> onDeviceThread { 0 }, onMessageThread { 0 };
    } deviceListener, inputListener;

    // Set before either object is registered, because deviceRemoved goes through this pointer.
    deviceListener.manager = inputListener.manager = &manager();

    auto device = addTestDevice();
    device->addListener (&deviceListener);
    manager().addDeviceInputListener (device->getUniqueId(), TestDevice::event1, &inputListener);
    manager().addDeviceInputListener (device->getUniqueId(), TestDevice::movement2, &inputListener);
    ASSERT_TRUE (waitForDeviceThread());

    manager().removeDeviceWithUniqueId (device->getUniqueId());
    // Lets go of the test's own reference, so that this test no longer keeps the device alive
    // while its removal is carried out.
    device.reset();
    ASSERT_TRUE (waitForDeviceThread());

    EXPECT_EQ (deviceListener.onMessageThread.load(), 1);
    EXPECT_EQ (deviceListener.onDeviceThread.load(), 0);
    EXPECT_EQ (inputListener.onDeviceThread.load(), 2) << "once for each input it listens to";
    EXPECT_EQ (inputListener.onMessageThread.load(), 0);
}

namespace
{
/**
    A device whose inputs are rebuilt on request, as a device with user-defined
    inputs does: each rebuild moves the inputs to other places in the table
    and tells their listeners to bind again.
*/
class RebuildingDevice final : public StubDevice
{
public:
    static inline const juce::Identifier type { "RebuildingTestDevice" };
    static inline const juce::Identifier moving { "Moving" }, state { "State" };

    RebuildingDevice (DeviceManager& manager, const juce::ValueTree& node) : StubDevice (manager, type, "Rebuilding")
    {
        addInputs();
        setTree (node);
    }

    // Gathers the listeners before clearing the inputs that hold them, and tells them only once
    // the new inputs exist, since they answer by looking the inputs up and binding again. A
    // listener bound to two inputs is gathered and told twice.
    void rebuildDynamicInputs() override
    {
        std::vector<DeviceInput::Listener*> bound;

        for (int i = 0; i < getNumInputs(); ++i)
            getInput (i)->listeners.call ([&] (DeviceInput::Listener& l) { bound.push_back (&l); });

        // Must change before addInputs, which takes both the names and the number of inputs from
        // it.
        ++generation;
        clearInputs();
        addInputs();

        for (auto* l : bound)
            l->deviceInputsShouldBeRebuilt();
    }

    bool hasDynamicInputs() const override { return true; }

    int generation = 0; // device thread

private:
    // The filler count is generation * 37 modulo 90, so generations 0 to 3 put 0, 37, 74 and 21
    // fillers ahead of the two named inputs. There are at most 89 fillers.
    void addInputs()
    {
        const auto group = addInputGroup ("Generation " + juce::String (generation));

        // A varying number of inputs ahead moves the two named ones about, and
        // now and then the table outgrows its room.
        for (int i = 0; i < (generation * 37) % 90; ++i)
            addInputToGroup (group, "Filler" + juce::String (i), {}, (int) DeviceInputType::Event);

        addInputOfKind (moving, "Moving " + juce::String (generation), (int) DeviceInputType::Movement);
        addInputOfKind (state, {}, (int) DeviceInputType::Qualifier);
    }
};

/** Listens to the named inputs of a RebuildingDevice and binds again after every rebuild. */
struct RebindingListener final : DeviceInput::Listener
{
    explicit RebindingListener (Device& d) : device (d) {}

    // Looks the indexes up again each time, because a rebuild moves the inputs. It runs on the
    // device thread, first as a posted task and later from the rebuild.
    void bind()
    {
        for (auto& id : { RebuildingDevice::moving, RebuildingDevice::state })
            device.addInputListener (device.getIndexOfInput (id), this);
    }

    void inputValueReceived (int, const juce::Identifier& input, const DeviceInputEvent&) override
    {
        // A value from another input would mean that the listener had been left on a place in the
        // table that now belongs to something else.
        if (input != RebuildingDevice::moving && input != RebuildingDevice::state)
            ++strangers;

        if (++received > wakeAbove.load())
        {
            // Back to the largest int, which no count can exceed, so later values do not signal
            // until a new wait sets a threshold.
            wakeAbove = std::numeric_limits<int>::max();
            heardMore.signal();
        }
    }

    void deviceRemoved (int) override {}
    void deviceInputsShouldBeRebuilt() override { bind(); }

    /** Waits until more than the given number of values has been heard. */
    bool waitForMoreThan (int count, int timeoutMs)
    {
        // The threshold is set before the count is read. The other way round, a value arriving
        // between the two steps would go without a signal.
        wakeAbove = count;
        return received.load() > count || heardMore.wait (timeoutMs);
    }

    Device& device;
    std::atomic<int> received { 0 }, strangers { 0 };

private:
    std::atomic<int> wakeAbove { std::numeric_limits<int>::max() };
    juce::WaitableEvent heardMore;
};
} // namespace

// A receive thread queues values by identifier and by index without pause
// while the device thread rebuilds the table again and again and the message
// thread reads it. Run under ThreadSanitizer, this shows that no thread ever
// reaches a freed input; in any build, that the replaced inputs are freed.
TEST_F (DeviceThreadTest, InputsRebuiltWhileAReceiveThreadQueuesValues)
{
    // The kind has to be registered first, so that createDevice can build this class from the
    // DeviceType in the node.
    engine->devices().registerDeviceKind (RebuildingDevice::type, "Rebuilding",
                                          [] (const juce::ValueTree& node, DeviceManager& manager)
                                          { return std::make_shared<RebuildingDevice> (manager, node); });
    juce::ValueTree node (IDs::DEVICE);
    node.setProperty (IDs::DeviceType, RebuildingDevice::type.toString(), nullptr);
    auto device = std::dynamic_pointer_cast<RebuildingDevice> (manager().createDevice (node));
    ASSERT_NE (device, nullptr);

    RebindingListener listener (*device);
    manager().callOnDeviceThread ([&listener] { listener.bind(); });

    std::vector<juce::Identifier> fillers;

    for (int i = 0; i < 90; ++i)
        fillers.emplace_back ("Filler" + juce::String (i));

    // Stopped and joined however the test ends.
    std::jthread receiveThread (
        [&] (std::stop_token stop)
        {
            for (int i = 0; ! stop.stop_requested(); ++i)
            {
                device->setInputValueFloat (RebuildingDevice::moving, (float) (i % 100) / 100.0f);
                device->setInputValueInt (RebuildingDevice::state, i & 1);
                // The index runs to 127 while the table holds far fewer inputs at times, and not
                // every filler name exists in each generation, so lookups that find nothing are
                // exercised too.
                device->setInputValueFloat (i % 128, 1.0f);
                device->setInputValueFloat (fillers[(size_t) (i % 90)], 1.0f);
            }
        });

    // The rebuilds start only once values are flowing: a new thread may wait
    // long for a processor, and rebuilds with no values beside them prove nothing.
    ASSERT_TRUE (listener.waitForMoreThan (0, 30000));

    constexpr int rebuilds = 200;
    std::vector<std::weak_ptr<DeviceInput>> replaced;
    // Held through all the rebuilds: an input from the first table must stay usable while someone
    // has a reference to it, and it keeps its name, "Moving 0".
    auto held = device->getInput (device->getIndexOfInput (RebuildingDevice::moving));

    for (int r = 0; r < rebuilds; ++r)
    {
        // Weak references watch the replaced inputs without keeping them alive.
        replaced.push_back (device->getInput (device->getIndexOfInput (RebuildingDevice::state)));
        device->requestRebuildOfInputs();

        // The message thread reads the table as the device thread changes it;
        // by the second call another input may stand at the index.
        const auto index = device->getIndexOfInput (RebuildingDevice::moving);

        // The table may have changed since the index was looked up, so there may be no input here,
        // or a different one. Whichever it is must agree with itself: its index is the one asked
        // for, and its name fits its identifier.
        if (auto input = device->getInput (index))
        {
            EXPECT_EQ (input->getIndex(), index);
            EXPECT_TRUE (input->getIdentifier() != RebuildingDevice::moving || input->getName().startsWith ("Moving "));
        }

        EXPECT_GE (device->getNumInputs(), 0);
        EXPECT_LE (device->getInputsInGroup (0).size(), 90);

        if (r % 20 == 0)
        {
            // Lets the device thread catch up now and then. Waiting in each round would keep the
            // two threads in step and take away the overlap this test needs.
            ASSERT_TRUE (waitForDeviceThread());
        }
    }

    ASSERT_TRUE (waitForDeviceThread());
    const auto receivedAfterRebuilds = listener.received.load();

    // A busy machine may keep the receive thread off every processor for a
    // long while: the bound is on time, not on passes of the device thread.
    EXPECT_TRUE (listener.waitForMoreThan (receivedAfterRebuilds, 30000)) << "the listener bound to the last table";

    // The sender stops before the final checks, so no values are being queued while the counts and
    // tables are looked at.
    receiveThread.request_stop();
    receiveThread.join();
    ASSERT_TRUE (waitForDeviceThread());

    EXPECT_EQ (listener.strangers.load(), 0);
    EXPECT_EQ (held->getName(), "Moving 0");
    // Replaced tables are set aside before they are freed; by now none may still be waiting.
    EXPECT_EQ (device->getNumRetiredInputTables(), 0);

    // Each of these was taken before a rebuild was requested, so even the last one has been
    // replaced and must be gone.
    for (auto& input : replaced)
        EXPECT_TRUE (input.expired());

    // The listener lives on this stack. It is unbound on the device thread, and the wait then
    // makes sure that this has happened before the test ends.
    manager().callOnDeviceThread ([&listener, device] { device->removeListenerFromAllInputs (&listener); });
    ASSERT_TRUE (waitForDeviceThread());
}

namespace
{
/** Holds the device thread inside its first delivery until the test lets it go. */
struct HoldingInputListener final : public DeviceInput::Listener
{
    void inputValueReceived (int, const juce::Identifier&, const DeviceInputEvent&) override
    {
        // Only the first delivery is held; later ones pass straight through. The wait has no
        // time-out, so a test must signal release or the device thread stays here.
        if (! held.exchange (true))
        {
            entered.signal();
            release.wait (-1);
        }
    }

    void deviceRemoved (int) override {}
    void deviceInputsShouldBeRebuilt() override {}

    std::atomic<bool> held { false };
    juce::WaitableEvent entered, release;
};
} // namespace

TEST_F (DeviceThreadTest, TheDeviceListChangesWhileTheThreadDeliversAndARemovedDeviceGetsNoMore)
{
    auto first = addTestDevice();
    HoldingInputListener holder;
    manager().addDeviceInputListener (first->getUniqueId(), TestDevice::movement1, &holder);
    ASSERT_TRUE (waitForDeviceThread());

    first->setInputValueFloat (TestDevice::movement1, 1.0f);
    // From here until release is signalled, the device thread stands inside a delivery.
    ASSERT_TRUE (holder.entered.wait (10000));

    // The thread is inside a pass over the list: adding and looking up devices does not wait for it.
    std::shared_ptr<TestDevice> second;
    juce::WaitableEvent changed;
    // The list is changed on a separate thread, so a call that blocks shows up as a time-out of
    // the wait below instead of hanging the test.
    std::thread other (
        [&]
        {
            second = std::dynamic_pointer_cast<TestDevice> (manager().createDevice (TestDevice::makeNode()));

            if (second != nullptr && manager().getDeviceWithUniqueId (second->getUniqueId()) == second &&
                manager().getDevices().size() == 2)
                changed.signal();
        });

    const bool changedWhileDelivering = changed.wait (10000);
    // Released and joined before the result is asserted. Leaving the test earlier would keep the
    // device thread held and destroy a thread that can still be joined, which ends the program.
    holder.release.signal();
    other.join();
    ASSERT_TRUE (changedWhileDelivering) << "the list waited for the device thread's pass";

    RecordingInputListener listener;
    manager().addDeviceInputListener (second->getUniqueId(), TestDevice::movement1, &listener);
    ASSERT_TRUE (waitForDeviceThread());
    second->setInputValueFloat (TestDevice::movement1, 0.25f);
    ASSERT_TRUE (waitForDeviceThread());
    EXPECT_EQ (listener.getValues(), std::vector<float> { 0.25f });

    // Once removal returns, the thread delivers from the device no more, whatever its driver still queues.
    std::atomic<bool> stop { false };
    // Queues values without pause while the device is being removed, so the removal has deliveries
    // to cut off.
    std::thread driver (
        [&]
        {
            for (int i = 0; ! stop.load(); ++i)
                second->setInputValueFloat (TestDevice::movement1, (float) (i % 100));
        });

    manager().removeDeviceWithUniqueId (second->getUniqueId());
    // Read as soon as removal returns, with the driver still queuing. The device thread is then
    // waited for twice before the count is compared, so a late delivery would show.
    const auto receivedAtRemoval = listener.getReceived().size();
    ASSERT_TRUE (waitForDeviceThread());
    stop = true;
    driver.join();
    // The test still holds the removed device, so a value can be set on it; it must not reach the
    // listener.
    second->setInputValueFloat (TestDevice::movement1, 0.5f);
    ASSERT_TRUE (waitForDeviceThread());

    EXPECT_EQ (listener.getReceived().size(), receivedAtRemoval);
    EXPECT_EQ (manager().getDevices().size(), 1u);
}
