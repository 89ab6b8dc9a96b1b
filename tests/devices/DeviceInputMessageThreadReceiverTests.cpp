/*
 * Checks how input events cross from the device thread to receivers on the message thread. A test
 * sets values on a device, runs the device thread's work so that the events land in the receiver's
 * queue, then advances a manual clock to the 41 ms tick that drains the queue into the callbacks.
 * Joining and leaving the inputs are tasks of the device thread as well, so they take effect only
 * once it has run. The last test lets a real device thread and a producer run against receivers
 * that come and go.
 */
#include "devices/DeviceInputMessageThreadReceiver.h"
#include "support/EngineTest.h"

#include <thread>

namespace
{
/** What reached a receiver, kept outside it so that calls after its end would show. */
struct CallLog
{
    struct Call
    {
        juce::String callback;
        juce::Identifier input;
        float value;

        // Floats are compared exactly, since an event has to arrive with the very value that was
        // set or with a small whole number.
        bool operator== (const Call& other) const
        {
            return callback == other.callback && input == other.input && value == other.value;
        }
    };

    std::vector<Call> calls;
    int resets = 0;
    int callsOffMessageThread = 0;
};

// Lets GoogleTest print a readable call when two logs differ; it is found because it shares the
// namespace of CallLog.
std::ostream& operator<< (std::ostream& os, const CallLog::Call& c)
{
    return os << c.callback << "(" << c.input.toString() << ", " << c.value << ")";
}

class LoggingReceiver final : public DeviceInputMessageThreadReceiver
{
public:
    LoggingReceiver (Device& d, CallLog& l) : DeviceInputMessageThreadReceiver (d), log (l) {}

    void movementUpdate (const juce::Identifier& i, float v) override { record ("movement", i, v); }
    void eventUpdate (const juce::Identifier& i, float v) override { record ("event", i, v); }
    // Qualifiers are stored as floats so that one record type holds all four callbacks; small
    // whole numbers survive the cast unchanged.
    void qualifierUpdate (const juce::Identifier& i, int v) override { record ("qualifier", i, (float) v); }
    void qualifierSetUpdate (const juce::Identifier& i, int v) override { record ("set", i, (float) v); }
    void inputListenersWereReset() override { ++log.resets; }

private:
    void record (const char* callback, const juce::Identifier& input, float value)
    {
        // Counted rather than asserted, so that the call is still logged. With no message manager
        // at all, the call counts as off the thread too.
        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++log.callsOffMessageThread;

        log.calls.push_back ({ callback, input, value });
    }

    CallLog& log;
};

// The input must be one the device has, because the index is used unchecked. Call this after the
// device thread has been drained, as listeners join and leave there.
int numListenersOf (Device& device, const juce::Identifier& input)
{
    return device.getInput (device.getIndexOfInput (input))->listeners.size();
}
} // namespace

class DeviceEventsOnMessageThread : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        device = addTestDevice();
        timersOfTheEngine = clock.getNumRunningTimers();
        receiver = std::make_unique<LoggingReceiver> (*device, log);
    }

    void TearDown() override
    {
        receiver.reset();
        // A receiver's end leaves a task that takes its client off the inputs; draining runs it
        // while the device and its manager still exist.
        drainDeviceThread();
        EngineTest::TearDown();
    }

    void subscribe (std::initializer_list<juce::Identifier> inputs)
    {
        for (auto& i : inputs)
            receiver->addInputListener (i);

        // addInputListener only posts the registration. Draining here makes it count, so that the
        // first event a test sets is already heard.
        drainDeviceThread();
    }

    std::shared_ptr<TestDevice> device;
    CallLog log;
    std::unique_ptr<LoggingReceiver> receiver;
    int timersOfTheEngine = 0; // its own, before the receiver's
};

TEST_F (DeviceEventsOnMessageThread, EventsArriveTypedAndInOrderAtTheDrainTick)
{
    subscribe ({ TestDevice::qualifier1, TestDevice::movement1, TestDevice::event1, TestDevice::set1,
                 TestDevice::qualifier2 });
    receiver->startReceiving();

    device->setInputValueFloat (TestDevice::qualifier1, 1.0f);
    device->setInputValueFloat (TestDevice::movement1, 0.25f);
    device->setInputValueFloat (TestDevice::event1, 0.5f);
    device->setInputValueFloat (TestDevice::set1, 2.0f);
    device->setInputValueFloat (TestDevice::qualifier2, -1.7f); // truncated toward zero
    device->setInputValueFloat (TestDevice::movement1, 0.75f);
    runDeviceThread();

    advance (40);
    EXPECT_TRUE (log.calls.empty()) << "nothing before the 41 ms tick";

    advance (1);
    // Comparing the whole list checks the order across different inputs too, and that the two
    // movement1 values stay two calls instead of the later replacing the earlier. The -1.7 arrives
    // as -1, where rounding would give -2.
    const std::vector<CallLog::Call> expected {
        { "qualifier", TestDevice::qualifier1, 1.0f },  { "movement", TestDevice::movement1, 0.25f },
        { "event", TestDevice::event1, 0.5f },          { "set", TestDevice::set1, 2.0f },
        { "qualifier", TestDevice::qualifier2, -1.0f }, { "movement", TestDevice::movement1, 0.75f },
    };
    EXPECT_EQ (log.calls, expected);
    EXPECT_EQ (log.callsOffMessageThread, 0);

    advance (41);
    EXPECT_EQ (log.calls.size(), expected.size()) << "each event is delivered once";
}

TEST_F (DeviceEventsOnMessageThread, NothingArrivesWhileNotReceivingOrForUnsubscribedInputs)
{
    // A name the device does not have is accepted and must not disturb the valid subscription
    // beside it.
    subscribe ({ TestDevice::movement1, "NoSuchInput" });

    device->setInputValueFloat (TestDevice::movement2, 0.5f);
    device->setInputValueFloat (TestDevice::movement1, 0.25f);
    runDeviceThread();
    advance (200);
    EXPECT_TRUE (log.calls.empty()) << "the timer was never started";

    receiver->startReceiving();
    // The movement1 value was queued while the timer stood still and is kept for the first tick
    // after the start. The movement2 value never reached the queue, as nobody subscribed to it.
    advance (41);
    EXPECT_EQ (log.calls, (std::vector<CallLog::Call> { { "movement", TestDevice::movement1, 0.25f } }));

    receiver->stopReceiving();
    device->setInputValueFloat (TestDevice::movement1, 0.5f);
    runDeviceThread();
    advance (200);
    EXPECT_EQ (log.calls.size(), 1u);
}

TEST_F (DeviceEventsOnMessageThread, EventsBeforeTheRegistrationRanAreNotDelivered)
{
    receiver->addInputListener (TestDevice::movement1);
    receiver->startReceiving();

    device->setInputValueFloat (TestDevice::movement1, 0.1f);
    runDeviceThread(); // runs the registration task, then delivers to the new listener
    device->setInputValueFloat (TestDevice::movement1, 0.2f);
    runDeviceThread();
    advance (41);

    // The first pass ran the task before draining, so both values arrive.
    EXPECT_EQ (log.calls.size(), 2u);

    // Declared before the receiver that holds a reference to it, so it is destroyed after it.
    CallLog otherLog;
    LoggingReceiver other (*device, otherLog);
    other.startReceiving();
    device->setInputValueFloat (TestDevice::movement1, 0.3f);
    other.addInputListener (TestDevice::movement1); // posted after the event was queued...
    // This drains events without running posted tasks, whereas a full pass runs the tasks first.
    // An event goes to the listeners present when it is drained, so 0.3 misses the new one.
    device->processQueuedEvents();                  // ...which is drained before the task runs
    drainDeviceThread();
    advance (41);
    EXPECT_TRUE (otherLog.calls.empty());
}

TEST_F (DeviceEventsOnMessageThread, DestroyedReceiverIsNeverCalledAndItsClientLeavesTheInputs)
{
    subscribe ({ TestDevice::movement1, TestDevice::qualifier1 });
    receiver->startReceiving();
    EXPECT_EQ (numListenersOf (*device, TestDevice::movement1), 1);

    device->setInputValueFloat (TestDevice::movement1, 0.25f);
    runDeviceThread();
    receiver.reset(); // with an event queued for it

    advance (100);
    EXPECT_TRUE (log.calls.empty());

    // The client leaves the inputs on the device thread, so the counts are read only after that
    // thread has run.
    drainDeviceThread();
    EXPECT_EQ (numListenersOf (*device, TestDevice::movement1), 0);
    EXPECT_EQ (numListenersOf (*device, TestDevice::qualifier1), 0);
    EXPECT_EQ (clock.getNumRunningTimers(), timersOfTheEngine);
}

TEST_F (DeviceEventsOnMessageThread, AReceiverDestroyedWhenItsDeviceIsRemovedLeavesTheInputsOfTheDeviceStillHeld)
{
    subscribe ({ TestDevice::movement1 });
    receiver->startReceiving();

    // A window that keeps the device while it closes, as a tool window does, outlives the manager's list.
    const auto keptDevice = device;
    manager().removeDeviceWithUniqueId (device->getUniqueId());
    // The manager no longer lists the device, so the unsubscription has to reach the inputs
    // without looking the device up by its id.
    receiver.reset();
    drainDeviceThread();

    EXPECT_EQ (numListenersOf (*keptDevice, TestDevice::movement1), 0);

    keptDevice->setInputValueFloat (TestDevice::movement1, 0.25f);
    runDeviceThread();
    advance (100);
    EXPECT_TRUE (log.calls.empty());
}

TEST_F (DeviceEventsOnMessageThread, ReceiverDestroyedByItsOwnCallbackGetsNoFurtherCalls)
{
    struct SelfDestroying final : public DeviceInputMessageThreadReceiver
    {
        SelfDestroying (Device& d, std::unique_ptr<SelfDestroying>& o, int& c)
            : DeviceInputMessageThreadReceiver (d),
              owner (o),
              calls (c)
        {
        }
        void movementUpdate (const juce::Identifier&, float) override
        {
            // Counted before the reset, because resetting the owner deletes this object and no
            // member may be touched afterwards. Both references lead to variables of the test,
            // which outlive it.
            ++calls;
            owner.reset();
        }
        void eventUpdate (const juce::Identifier&, float) override {}
        void qualifierUpdate (const juce::Identifier&, int) override {}
        std::unique_ptr<SelfDestroying>& owner;
        int& calls;
    };

    int calls = 0;
    // The empty pointer has to exist first, so that the object put into it can hold a reference to
    // its own owner.
    std::unique_ptr<SelfDestroying> r;
    r = std::make_unique<SelfDestroying> (*device, r, calls);
    r->addInputListener (TestDevice::movement1);
    drainDeviceThread();
    r->startReceiving();

    // All three values wait in one queue for the same tick; the drain has to stop after the first,
    // when its receiver is gone.
    for (auto v : { 0.1f, 0.2f, 0.3f })
        device->setInputValueFloat (TestDevice::movement1, v);

    runDeviceThread();
    advance (41);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (r, nullptr);

    drainDeviceThread();
    EXPECT_EQ (numListenersOf (*device, TestDevice::movement1), 0);
}

TEST_F (DeviceEventsOnMessageThread, ResetUnsubscribesThenTellsTheReceiverOnce)
{
    subscribe ({ TestDevice::movement1, TestDevice::event1 });
    receiver->startReceiving();

    device->setInputValueFloat (TestDevice::movement1, 0.25f);
    runDeviceThread(); // queued in the client before the reset

    receiver->requestResetOfListeners();
    // Asking only posts a task. The device thread first unsubscribes the inputs and then has the
    // receiver told on the message thread.
    EXPECT_EQ (log.resets, 0);
    drainDeviceThread();
    EXPECT_EQ (numListenersOf (*device, TestDevice::movement1), 0);
    EXPECT_EQ (numListenersOf (*device, TestDevice::event1), 0);

    device->setInputValueFloat (TestDevice::movement1, 0.5f);
    runDeviceThread();
    advance (41);

    EXPECT_EQ (log.resets, 1);
    // The 0.25 was in the queue before the reset and is still delivered; the 0.5 was set after the
    // inputs had let go of the client.
    EXPECT_EQ (log.calls, (std::vector<CallLog::Call> { { "movement", TestDevice::movement1, 0.25f } }));
}

TEST_F (DeviceEventsOnMessageThread, ResetOfAReceiverDestroyedMeanwhileCallsNothing)
{
    subscribe ({ TestDevice::movement1 });

    // Gone after the device thread posted the call back, and gone before the task ran.
    receiver->requestResetOfListeners();
    drainDeviceThread();
    receiver.reset();
    testing_support::pumpMessages();

    // A second receiver on the same log, so that the one count at the end covers both orders of
    // events.
    receiver = std::make_unique<LoggingReceiver> (*device, log);
    receiver->requestResetOfListeners();
    receiver.reset();
    drainDeviceThread();
    testing_support::pumpMessages();

    EXPECT_EQ (log.resets, 0);
}

TEST_F (DeviceEventsOnMessageThread, ResetForADeviceThatNoLongerExistsDoesNothing)
{
    subscribe ({ TestDevice::movement1 });
    manager().removeDeviceWithUniqueId (device->getUniqueId());
    // Dropping the fixture's hold as well lets the device go while its receiver lives on, so the
    // reset finds nothing to unsubscribe from and tells nobody.
    device.reset();

    receiver->requestResetOfListeners();
    drainDeviceThread();
    testing_support::pumpMessages();
    EXPECT_EQ (log.resets, 0);
}

TEST_F (DeviceEventsOnMessageThread, ADrainTickTakesOnlyWhatWasQueuedWhenItBegan)
{
    // Every update makes the device deliver one more event to the receiver's
    // queue at once, as a device streaming as fast as the drain does.
    struct Streaming final : public DeviceInputMessageThreadReceiver
    {
        Streaming (TestDevice& d, DeviceManager& m) : DeviceInputMessageThreadReceiver (d), device (d), manager (m) {}

        void movementUpdate (const juce::Identifier&, float) override
        {
            // Bounded, so that a drain that never ends fails rather than hangs.
            if (++calls < 1000)
            {
                // Setting the value and running a pass inside the callback puts the next event
                // into the queue before the drain looks at it again.
                device.setInputValueFloat (TestDevice::movement1, (float) calls);
                manager.runOnePass();
            }
        }

        void eventUpdate (const juce::Identifier&, float) override {}
        void qualifierUpdate (const juce::Identifier&, int) override {}

        TestDevice& device;
        DeviceManager& manager;
        int calls = 0;
    };

    Streaming streaming (*device, manager());
    streaming.addInputListener (TestDevice::movement1);
    drainDeviceThread();
    streaming.startReceiving();

    for (auto v : { 0.1f, 0.2f, 0.3f })
        device->setInputValueFloat (TestDevice::movement1, v);

    runDeviceThread();
    advance (41);
    // A drain that ran until the queue was empty would go on to the 1000th call here, since each
    // call adds an event. Taking only the three found at the start leaves three new ones for the
    // next tick.
    EXPECT_EQ (streaming.calls, 3);

    advance (41);
    EXPECT_EQ (streaming.calls, 6) << "the three queued during the first tick";
}

//==============================================================================
using DeviceEventsOnMessageThreadLive = ManualClockDeviceThreadTest;

// Makes, feeds and destroys forty receivers in turn while the producer keeps setting values, so
// that registration, delivery and removal overlap on real threads. Only the clock is still moved
// by hand, which keeps the drains on this thread.
TEST_F (DeviceEventsOnMessageThreadLive, ReceiversComeAndGoWhileTheDeviceThreadDelivers)
{
    auto device = addTestDevice();
    std::atomic<bool> stop { false };

    std::thread producer (
        [&]
        {
            for (int i = 0; ! stop.load(); ++i)
            {
                device->setInputValueFloat (TestDevice::movement1, (float) (i % 100) / 100.0f);
                device->setInputValueFloat (TestDevice::qualifier1, (float) (i & 1));

                // Gives way at i = 0, 64, 128 and so on, so that the other threads get their turn
                // on a busy machine.
                if ((i & 63) == 0)
                    std::this_thread::yield();
            }
        });

    for (int round = 0; round < 40; ++round)
    {
        // The log and the probe live outside the inner block, so they outlast the receiver and a
        // call made after its end would still be recorded.
        CallLog log;
        RecordingInputListener probe;
        {
            LoggingReceiver receiver (*device, log);
            receiver.addInputListener (TestDevice::movement1);
            receiver.addInputListener (TestDevice::qualifier1);

            // Registered after the receiver: an event the probe has seen reached the receiver's queue too.
            manager().addDeviceInputListener (device->getUniqueId(), TestDevice::movement1, &probe);
            receiver.startReceiving();

            // Gives the device thread up to 5000 tries, each with a sleep of 1 ms, to deliver the
            // probe's first event.
            for (int tries = 0; probe.getReceived().empty(); ++tries)
            {
                ASSERT_LT (tries, 5000) << "the producer never ran";
                ASSERT_TRUE (waitForDeviceThread());
                juce::Thread::sleep (1);
            }

            manager().removeDeviceInputListener (device->getUniqueId(), TestDevice::movement1, &probe);
            // The probe ends with this round, so its removal must have run on the device thread
            // before then. The tick that follows finds at least one event in the receiver's queue,
            // the one the probe saw.
            ASSERT_TRUE (waitForDeviceThread());
            clock.advance (41);
        }
        // The receiver is gone by now; a timer it had left running would fire during this step.
        clock.advance (41);
        EXPECT_FALSE (log.calls.empty()) << "round " << round;
        EXPECT_EQ (log.callsOffMessageThread, 0);
    }

    stop = true;
    producer.join();
    // With the producer joined no new events come, and this wait lets the device thread finish
    // unsubscribing the last receiver before its list is read.
    ASSERT_TRUE (waitForDeviceThread());

    EXPECT_EQ (numListenersOf (*device, TestDevice::movement1), 0);
}
