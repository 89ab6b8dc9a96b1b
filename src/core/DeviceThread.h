#pragma once

#include "core/IntervalTimer.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class Clock;
class DeviceEventSignal;

/**
    The engine's thread: runs the tasks posted to it, hands each pass to its
    owner to deliver the devices' queued events, and polls the interval timers.
    Between passes it sleeps until something is queued or a timer falls due.
    Each engine's device manager owns one; the layers below it reach it
    through their engine.

    Tasks come in two kinds. A task that must never be lost (registering and
    removing listeners, retiring objects, shutdown work) waits in an overflow
    list when the ring is full; a droppable one (a send the user asked for) is
    dropped then, counted, and reported once. Either way tasks run in the order
    they were posted. Once the thread has stopped, a task that must not be lost
    runs at once on the posting thread: nothing else runs engine code by then.
*/
class DeviceThread : private juce::Thread
{
public:
    static constexpr int taskQueueSlots = 4096;
    static constexpr int intervalTimerCapacity = 256;

    enum class Delivery
    {
        neverLost,
        droppable
    };

    /**
        deliverEvents runs on every pass while the thread accepts tasks; the
        timers run on the clock, and the thread sleeps until the signal says
        something was queued. Both must outlive the thread.
    */
    DeviceThread (const Clock& clock, DeviceEventSignal& events, std::function<void()> deliverEvents);

    /** Stops the thread and runs what is still queued. */
    ~DeviceThread() override;

    /** Posts to the thread; without one a task that must not be lost runs at once. Any thread. */
    static void post (DeviceThread* thread, std::function<void()> task, Delivery delivery = Delivery::neverLost);

    /**
        Whether the calling thread may run this device thread's code: the
        thread itself (or a thread stepping its loop, or running its work once
        it has stopped), or any thread while it does not run. Another engine's
        device thread may not.
    */
    bool mayCallingThreadRunItsCode() const noexcept;

    /**
        Whether the device thread that the calling thread works for is being
        stopped: work that may end early (a value on its way along patch
        cords) ends, so that the stop never waits on it. Any thread; never waits.
    */
    static bool isCallingThreadStopping() noexcept;

    /**
        The flag behind isCallingThreadStopping, for work that asks it often:
        taken once, it is read with one load. Null on a thread that works for
        no device thread.
    */
    static const std::atomic<bool>* getCallingThreadStopFlag() noexcept;

    /** Starts the system thread; tests that step the loop never call it. */
    void start();

    /**
        Ends the loop and waits for it, which runs what is still queued before
        it ends; work that may end early is cut short meanwhile.
    */
    void stop();

    /** Queues a task. Returns false when a droppable task was dropped. Any thread. */
    bool call (std::function<void()> task, Delivery delivery = Delivery::neverLost);

    /** Closes the queue for good and runs what is still queued on the calling thread; later tasks run at once. */
    void shutdownTaskQueue();
    bool isAcceptingTasks() const noexcept { return acceptingTasks.load(); }

    int getNumQueuedTasks() const noexcept;
    int getNumDroppedTasks() const noexcept { return droppedTasks.load(); }

    /** Device thread only. A timer that finishes is removed after the pass that finished it. */
    void addIntervalTimer (std::shared_ptr<IntervalTimer> timer);
    int getNumIntervalTimers() const noexcept { return (int) intervalTimers.size(); }

    /** One pass of the loop, without its idle wait. For tests that step the loop. */
    void runOnePass();

    bool isRunning() const { return isThreadRunning(); }
    bool isThisTheDeviceThread() const noexcept { return juce::Thread::getCurrentThreadId() == getThreadId(); }

    /** Whether the system granted the thread real-time scheduling when it started. */
    bool hasRealtimePriority() const noexcept { return realtime.load(); }

private:
    void run() override;
    bool runTaskIfAny();
    void pollIntervalTimers();
    int getMillisecondsUntilNextTimer() const;
    void runRemainingTasks();
    void reportDroppedTask();

    using Task = std::unique_ptr<std::function<void()>>;

    const Clock& clock;
    DeviceEventSignal& events;
    std::function<void()> deliverEvents;

    juce::AbstractFifo taskFifo { taskQueueSlots };
    std::array<Task, taskQueueSlots> taskSlots;

    // Posting threads take turns on the ring's one write end; the overflow list
    // shares the lock so that a task never overtakes one posted before it.
    std::mutex postLock;
    std::vector<Task> overflow;
    std::atomic<bool> overflowing { false };
    std::atomic<int> overflowCount { 0 }; // in the list and in the batch still to run
    std::vector<Task> overflowBatch;      // device thread: overflow tasks taken out, still to run
    size_t nextInBatch = 0;

    std::atomic<bool> acceptingTasks { true };
    std::atomic<bool> stopping { false }; // from the stop's start until the loop has ended
    std::atomic<int> droppedTasks { 0 };
    std::atomic<bool> dropReported { false };
    std::atomic<bool> realtime { false };
    std::atomic<bool> running { false }; // from before the system thread starts until it has ended

    std::vector<std::shared_ptr<IntervalTimer>> intervalTimers;

    JUCE_DECLARE_NON_COPYABLE (DeviceThread)
};
