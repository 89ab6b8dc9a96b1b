/*
 * Exercises the dispatcher, which queues the items given to send and hands them to the registered
 * callbacks on a thread of its own. Callbacks write to a Log, and the test thread waits there for
 * the expected number of lines. Delivery keeps the order of sending, so a test shows that a
 * callback was not called by sending a later item and waiting for that one. Where the state during
 * a delivery matters, promises hold a callback open until the test has looked.
 */
#include "ItemRecorder.h"
#include "Waiting.h"
#include "sensorlink/dispatcher.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

using namespace sensorlib;
using namespace sensorlink_test;

namespace
{
/** Collects strings from callbacks on the dispatcher thread and the id of the thread that ran them. */
struct Log
{
    // Guards lines and threads, which callbacks write while the test thread waits.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
    // Being a set, it has a size of 1 exactly when one thread ran all the callbacks logged so far.
    std::set<std::thread::id> threads;

    void add (std::string line)
    {
        // Notified under the lock: the test may destroy the log as soon as it sees the line.
        std::lock_guard lock (mutex);
        lines.push_back (std::move (line));
        threads.insert (std::this_thread::get_id());
        changed.notify_all();
    }

    // Returns a copy made under the lock as soon as at least count lines are there. After 10
    // seconds it records a failure and returns what has come, so the caller's comparison shows
    // what is missing. Lines added later are not in the copy.
    std::vector<std::string> waitFor (std::size_t count)
    {
        std::unique_lock lock (mutex);
        EXPECT_TRUE (changed.wait_for (lock, std::chrono::seconds (10), [&] { return lines.size() >= count; }));
        return lines;
    }
};
} // namespace

TEST (Dispatcher, IdsStartAtZeroWhateverTheKind)
{
    Dispatcher dispatcher;
    // One counter serves all kinds of callback, so an id alone is enough for removeCallback.
    EXPECT_EQ (dispatcher.addBatteryCallback ([] (auto&) {}), 0u);
    EXPECT_EQ (dispatcher.addMuxCallback ([] (auto, auto) {}), 1u);
    EXPECT_EQ (dispatcher.addInertialCallback ([] (auto&) {}), 2u);
    EXPECT_EQ (dispatcher.nextCallbackId(), 3u);

    // The counter belongs to the dispatcher: an id means nothing to another one.
    Dispatcher other;
    EXPECT_EQ (other.addCommandResponseCallback ([] (auto) {}), 0u);
}

TEST (Dispatcher, DeliversInOrderOnItsOwnThreadToEachListInOrder)
{
    Log log;
    Dispatcher dispatcher;
    dispatcher.addInertialCallback ([&] (auto& m) { log.add ("A" + std::to_string (m.timestamp)); });
    dispatcher.addInertialCallback ([&] (auto& m) { log.add ("B" + std::to_string (m.timestamp)); });
    dispatcher.addBatteryCallback ([&] (auto& m) { log.add ("battery" + std::to_string (m.timestamp)); });
    dispatcher.addErrorCallback ([&] (auto& m) { log.add ("error" + std::to_string (m.timestamp)); });

    // The battery goes first although its callback was added third: the order of sending decides
    // between items, the order of adding only between callbacks for the same item.
    dispatcher.send (SENSORLINK_BatteryMessage { 1, 0, 0, 0 });
    dispatcher.send (SENSORLINK_InertialMessage { 2, 0, 0, 0, 0, 0, 0 });
    dispatcher.send (SENSORLINK_QuaternionMessage { 3, 0, 0, 0, 0 }); // nobody listens: dropped
    SENSORLINK_ErrorMessage error {};
    error.timestamp = 4;
    dispatcher.send (error);

    EXPECT_EQ (log.waitFor (4), (std::vector<std::string> { "battery1", "A2", "B2", "error4" }));
    EXPECT_EQ (log.threads.size(), 1u);
    EXPECT_EQ (log.threads.count (std::this_thread::get_id()), 0u);
}

TEST (Dispatcher, RemovingKeepsTheOthersInOrder)
{
    Log log;
    Dispatcher dispatcher;

    for (int i = 0; i < 3; ++i)
        dispatcher.addRecordCallback<SENSORLINK_TemperatureMessage> ([&, i] (auto&) { log.add (std::to_string (i)); });

    // Removing an id a second time, or one that was never given out, has no effect on the others.
    dispatcher.removeCallback (1);
    dispatcher.removeCallback (1);
    dispatcher.removeCallback (99);
    dispatcher.send (SENSORLINK_TemperatureMessage { 1, 0 });
    EXPECT_EQ (log.waitFor (2), (std::vector<std::string> { "0", "2" }));
}

TEST (Dispatcher, EachCallbackGetsItsOwnCopy)
{
    Log log;
    Dispatcher dispatcher;
    // The payload is overwritten after it is logged. If the two callbacks shared one, the second
    // would log "3:zzz".
    auto mutate = [&] (std::uint8_t channel, std::vector<std::uint8_t> payload)
    {
        log.add (std::to_string (channel) + ":" + std::string (payload.begin(), payload.end()));
        payload.assign (3, 'z');
    };
    dispatcher.addMuxCallback (mutate);
    dispatcher.addMuxCallback (mutate);
    dispatcher.addCommandResponseCallback (
        [&] (CommandMessage m)
        {
            log.add (m.key);
            // With a shared message the next callback would log "changed" instead of "k".
            m.key = "changed";
        });
    dispatcher.addCommandResponseCallback ([&] (CommandMessage m) { log.add (m.key); });
    dispatcher.send (MuxData { 3, { 'a', 'b' } });
    dispatcher.send (CommandMessage { "{\"k\":1}", "k", "1", std::nullopt });
    EXPECT_EQ (log.waitFor (4), (std::vector<std::string> { "3:ab", "3:ab", "k", "k" }));
}

TEST (Dispatcher, EveryDataMessageCallbackSeesTheTypeFreeView)
{
    Log log;
    Dispatcher dispatcher;
    // This callback is given no record type; it receives each message as a DataMessage that it
    // owns and can ask for its file name and row.
    dispatcher.addDataMessageCallback ([&] (std::unique_ptr<DataMessage> m)
                                       { log.add (m->csvFileName() + m->csvRow()); });
    dispatcher.addBatteryCallback ([&] (auto&) { log.add ("battery"); });
    dispatcher.send (SENSORLINK_BatteryMessage { 5, 50, 3.7f, 1 });
    EXPECT_EQ (log.waitFor (2), (std::vector<std::string> { "Battery.csv5,50.000000,3.700000,1.000000\n", "battery" }));
}

TEST (Dispatcher, CallbacksMayAddAndRemoveCallbacks)
{
    Log log;
    Dispatcher dispatcher;
    // The callback captures this variable by reference, before the id is known. That works because
    // nothing is sent until the assignment is done.
    std::uint64_t self = 0;
    self = dispatcher.addRecordCallback<SENSORLINK_TemperatureMessage> (
        [&] (auto& m)
        {
            log.add ("t" + std::to_string (m.timestamp));
            dispatcher.removeCallback (self); // from within itself: returns at once
            dispatcher.addBatteryCallback ([&] (auto&) { log.add ("added"); });
        });
    // The second temperature finds the callback removed and logs nothing. The battery behind it
    // reaches the callback added during the first delivery, which gives "t1", "added".
    dispatcher.send (SENSORLINK_TemperatureMessage { 1, 0 });
    dispatcher.send (SENSORLINK_TemperatureMessage { 2, 0 });
    dispatcher.send (SENSORLINK_BatteryMessage { 3, 0, 0, 0 });
    EXPECT_EQ (log.waitFor (2), (std::vector<std::string> { "t1", "added" }));
}

TEST (Dispatcher, RemovingWaitsForARunningCallAndNoneStartsAfterIt)
{
    // How far the test lets a removal that does not wait run ahead before it lets the call end. A loaded
    // machine can only make the removal look slower, never make one that waits look early.
    constexpr auto lead = std::chrono::milliseconds (500);

    // Removal has to wait in both cases: for a call on the dispatcher's thread and for one made by
    // deliverOnThisThread on the thread of its caller.
    for (const bool onReceivingThread : { false, true })
    {
        SCOPED_TRACE (onReceivingThread ? "delivered on a receiving thread" : "delivered on the dispatcher thread");
        Log log;
        Dispatcher dispatcher;
        // The callback sets entered once it is running and then waits for release, so the removal
        // is certain to meet a call in progress.
        std::promise<void> entered;
        std::promise<void> release;
        // A shared_future can be copied, so the lambda that captures it stays copyable; with a
        // plain future it would not be.
        auto released = release.get_future().share();
        std::atomic<bool> finished { false };
        std::atomic<int> calls { 0 };
        const auto id = dispatcher.addRecordCallback<SENSORLINK_TemperatureMessage> (
            [&, released] (auto&)
            {
                // A second set_value on the same promise would throw, so a later call is only
                // counted.
                if (calls++ > 0)
                    return;

                entered.set_value();
                released.wait();
                // Set as the last step, so a remover that reads true after removeCallback knows
                // that the callback's work was done.
                finished = true;
            });
        std::thread receiving;

        if (onReceivingThread)
            receiving = std::thread ([&] { dispatcher.deliverOnThisThread (SENSORLINK_TemperatureMessage { 1, 0 }); });
        else
            dispatcher.send (SENSORLINK_TemperatureMessage { 1, 0 });

        entered.get_future().wait();
        std::promise<bool> removed;
        auto removal = removed.get_future();
        // The removal needs its own thread, since it blocks until the release that the test thread
        // gives further down.
        std::thread remover (
            [&]
            {
                dispatcher.removeCallback (id);
                removed.set_value (finished.load());
            });

        // The result is stored and checked after the release, so the callback is let go whatever
        // the outcome.
        const bool returnedEarly = removal.wait_for (lead) == std::future_status::ready;
        release.set_value();
        EXPECT_FALSE (returnedEarly);
        EXPECT_TRUE (removal.get()) << "the removal returned while the callback was running";
        remover.join();

        if (receiving.joinable())
            receiving.join();

        // Items are delivered in order: once the battery has come, the temperature sent before it has passed.
        dispatcher.addBatteryCallback ([&] (auto&) { log.add ("battery"); });
        dispatcher.send (SENSORLINK_TemperatureMessage { 2, 0 });
        dispatcher.send (SENSORLINK_BatteryMessage { 3, 0, 0, 0 });
        log.waitFor (1);
        // A count of 2 would mean that the removed callback was still given the second
        // temperature.
        EXPECT_EQ (calls, 1);
    }
}

TEST (Dispatcher, AStalledDeliveryBoundsTheQueueAndCountsWhatItDrops)
{
    Dispatcher dispatcher;
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<int> delivered { 0 };
    dispatcher.addRecordCallback<SENSORLINK_TemperatureMessage> (
        [&, released] (auto&)
        {
            // Only the first call blocks; the later ones just count, so the queue empties quickly
            // after the release.
            if (delivered++ == 0)
            {
                entered.set_value();
                released.wait();
            }
        });

    // The delivery thread is held in the first item's callback before the flood, so how many
    // items it took in one batch does not depend on when it woke.
    dispatcher.send (SENSORLINK_TemperatureMessage { 0, 0 });
    entered.get_future().wait();

    constexpr int flood = 20000;
    constexpr int sent = flood + 1;

    for (int i = 1; i <= flood; ++i)
        dispatcher.send (SENSORLINK_TemperatureMessage { (std::uint64_t) i, 0 });

    // Behind the stalled callback the queue is full and the rest was dropped.
    const auto queued = dispatcher.getQueuedItems();
    const auto dropped = dispatcher.getDroppedItems();
    // The item held in the callback no longer counts as queued. Of the 20000 sent behind it,
    // queueCapacity items wait and the rest are dropped.
    EXPECT_EQ (queued, Dispatcher::queueCapacity);
    EXPECT_EQ (dropped, (std::uint64_t) flood - Dispatcher::queueCapacity);

    release.set_value();
    // An item is either delivered or dropped, so the two counts must add up to 20001, the held
    // item included.
    EXPECT_TRUE (eventually ([&] { return delivered + (int) dropped == sent; }));
    EXPECT_EQ (dispatcher.getQueuedItems(), 0u);
}

TEST (Dispatcher, ReceiveErrorsNobodyListensToAreNotQueued)
{
    Dispatcher dispatcher;
    std::promise<void> release;
    auto released = release.get_future().share();
    // Blocks the delivery thread, so an error that did enter the queue would stay there and show
    // in the count.
    dispatcher.addRecordCallback<SENSORLINK_TemperatureMessage> ([released] (auto&) { released.wait(); });
    dispatcher.send (SENSORLINK_TemperatureMessage { 1, 0 });

    for (int i = 0; i < 10000; ++i)
        EXPECT_FALSE (dispatcher.send (ReceiveError::InvalidIdentifier));

    // The one item allowed is the temperature, which the delivery thread may not have taken yet,
    // as the test does not wait for its callback to start.
    EXPECT_LE (dispatcher.getQueuedItems(), 1u);
    EXPECT_EQ (dispatcher.getDroppedItems(), 0u);

    // Once someone listens, they are queued.
    Log log;
    dispatcher.addReceiveErrorCallback ([&] (ReceiveError) { log.add ("error"); });
    EXPECT_TRUE (dispatcher.send (ReceiveError::InvalidIdentifier));
    // The error is queued behind the stalled temperature and can arrive only after this release.
    release.set_value();
    EXPECT_EQ (log.waitFor (1), (std::vector<std::string> { "error" }));
}
