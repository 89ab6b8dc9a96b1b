#include "core/DeviceThread.h"

#include "core/Clock.h"
#include "core/DeviceEventSignal.h"
#include "core/LivePathThread.h"
#include "core/ThreadChecks.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <utility>

namespace
{
// Every engine has a device thread: whether a thread may run one's code is a mark the thread carries, naming the
// device thread it works for, not a comparison with one process-wide thread.
thread_local const DeviceThread* deviceThreadWorkHere = nullptr;

struct DeviceThreadWork
{
    explicit DeviceThreadWork (const DeviceThread* thread) noexcept
        : previous (std::exchange (deviceThreadWorkHere, thread))
    {
    }

    ~DeviceThreadWork() { deviceThreadWorkHere = previous; }

    const DeviceThread* const previous;
};
} // namespace

DeviceThread::DeviceThread (const Clock& clockToRunOn, DeviceEventSignal& eventsToWaitFor,
                            std::function<void()> deliver)
    : juce::Thread ("DeviceManager"),
      clock (clockToRunOn),
      events (eventsToWaitFor),
      deliverEvents (std::move (deliver))
{
    clock.wakeOnJump (events);

    // Ramps start on the device thread: room for them up front keeps that from allocating.
    intervalTimers.reserve (intervalTimerCapacity);
    overflow.reserve (64);
}

DeviceThread::~DeviceThread()
{
    stop();
    shutdownTaskQueue();
    clock.forgetWakeOnJump (events);

    if (const auto dropped = droppedTasks.load(); dropped > 0)
        std::cerr << "Korvel: the device thread fell behind and dropped " << dropped << " request(s) in all."
                  << std::endl;
}

void DeviceThread::post (DeviceThread* thread, std::function<void()> task, Delivery delivery)
{
    if (thread != nullptr)
        thread->call (std::move (task), delivery);
    else if (delivery == Delivery::neverLost && task)
        task();
}

bool DeviceThread::isCallingThreadStopping() noexcept
{
    const auto* flag = getCallingThreadStopFlag();
    return flag != nullptr && flag->load (std::memory_order_relaxed);
}

const std::atomic<bool>* DeviceThread::getCallingThreadStopFlag() noexcept
{
    const auto* thread = deviceThreadWorkHere;
    return thread != nullptr ? &thread->stopping : nullptr;
}

bool DeviceThread::mayCallingThreadRunItsCode() const noexcept
{
    return deviceThreadWorkHere == this || ! running.load();
}

//==============================================================================
void DeviceThread::start()
{
    if (isThreadRunning())
        return;

    // Marked before it starts, so that no other thread passes for it once it runs.
    running.store (true);

    realtime.store (startLivePathThread (*this, Priority::highest));
}

void DeviceThread::stop()
{
    stopping.store (true);
    signalThreadShouldExit();
    events.wakeUp();
    waitForThreadToExit (-1);
    stopping.store (false);

    running.store (false);
}

//==============================================================================
bool DeviceThread::call (std::function<void()> task, Delivery delivery)
{
    if (! task)
        return true;

    if (! acceptingTasks.load())
    {
        if (delivery == Delivery::droppable)
        {
            reportDroppedTask();
            return false;
        }

        // The loop has ended for good: nothing can race the task any more.
        const DeviceThreadWork work (this);
        task();
        return true;
    }

    auto copy = std::make_unique<std::function<void()>> (std::move (task));

    {
        const std::lock_guard<std::mutex> lock (postLock);

        if (! overflowing.load (std::memory_order_relaxed))
        {
            const auto scope = taskFifo.write (1);

            if (scope.blockSize1 > 0)
                taskSlots[(size_t) scope.startIndex1] = std::move (copy);
            else if (scope.blockSize2 > 0)
                taskSlots[(size_t) scope.startIndex2] = std::move (copy);
        }

        if (copy != nullptr)
        {
            if (delivery == Delivery::droppable)
            {
                reportDroppedTask();
                return false;
            }

            overflow.push_back (std::move (copy));
            overflowCount.fetch_add (1);
            overflowing.store (true, std::memory_order_release);
        }
    }

    // Only now the task can be read.
    events.eventQueued();
    return true;
}

void DeviceThread::reportDroppedTask()
{
    droppedTasks.fetch_add (1);

    // Said once, and never from the device thread itself, which must not wait on the console.
    if (! isThisTheDeviceThread() && ! dropReported.exchange (true))
        std::cerr << "Korvel: the device thread is falling behind; requests that can be repeated (such as a "
                     "\"send\" button) are being dropped."
                  << std::endl;
}

bool DeviceThread::runTaskIfAny()
{
    Task task;

    // Tasks taken out of the overflow list were posted before anything now in the ring.
    if (nextInBatch < overflowBatch.size())
    {
        task = std::move (overflowBatch[nextInBatch++]);
        overflowCount.fetch_sub (1);
    }
    else
    {
        if (! overflowBatch.empty())
        {
            overflowBatch.clear();
            nextInBatch = 0;
        }

        const auto scope = taskFifo.read (1);

        if (scope.blockSize1 > 0)
            task = std::move (taskSlots[(size_t) scope.startIndex1]);
        else if (scope.blockSize2 > 0)
            task = std::move (taskSlots[(size_t) scope.startIndex2]);
        else if (overflowing.load (std::memory_order_acquire))
        {
            {
                const std::lock_guard<std::mutex> lock (postLock);

                // The ring may have taken a task while the lock was free: it came first.
                if (taskFifo.getNumReady() > 0)
                    return true;

                overflowBatch.swap (overflow);
                overflowing.store (false, std::memory_order_relaxed);
            }

            return runTaskIfAny();
        }
        else
            return false;
    }

    if (task != nullptr && *task)
        (*task)();

    return true;
}

void DeviceThread::runRemainingTasks()
{
    const DeviceThreadWork work (this);

    while (runTaskIfAny()) {}
}

void DeviceThread::shutdownTaskQueue()
{
    acceptingTasks.store (false);
    runRemainingTasks();
}

int DeviceThread::getNumQueuedTasks() const noexcept { return taskFifo.getNumReady() + overflowCount.load(); }

//==============================================================================
void DeviceThread::addIntervalTimer (std::shared_ptr<IntervalTimer> timer)
{
    KORVEL_ASSERT_DEVICE_THREAD (*this);
    // A timer stopped and started again within one pass is still listed: once is enough.
    if (timer == nullptr || std::find (intervalTimers.begin(), intervalTimers.end(), timer) != intervalTimers.end())
        return;

    intervalTimers.push_back (std::move (timer));
}

void DeviceThread::pollIntervalTimers()
{
    // Timers added during the pass wait for the next one; finished ones are
    // removed only after it, so that none is skipped.
    const auto count = intervalTimers.size();
    bool anyFinished = false;

    for (size_t i = 0; i < count; ++i)
    {
        auto& timer = *intervalTimers[i];

        if (! timer.isFinished())
            timer.update (clock);

        anyFinished = anyFinished || timer.isFinished();
    }

    if (anyFinished)
        intervalTimers.erase (std::remove_if (intervalTimers.begin(), intervalTimers.end(),
                                              [] (const auto& t) { return t->isFinished(); }),
                              intervalTimers.end());
}

int DeviceThread::getMillisecondsUntilNextTimer() const
{
    if (intervalTimers.empty())
        return WakeWord::noTimeout;

    const auto now = clock.getMillisecondCounter();
    auto soonest = std::numeric_limits<juce::uint32>::max();

    for (const auto& timer : intervalTimers)
        if (! timer->isFinished())
            soonest = std::min (soonest, timer->getMillisecondsUntilDue (now));

    if (soonest == std::numeric_limits<juce::uint32>::max())
        return 0; // finished ones are removed on the next pass

    return (int) std::min<juce::uint32> (soonest, (juce::uint32) std::numeric_limits<int>::max());
}

void DeviceThread::runOnePass()
{
    const DeviceThreadWork work (this);
    runTaskIfAny();

    if (acceptingTasks.load() && deliverEvents)
        deliverEvents();

    pollIntervalTimers();
}

void DeviceThread::run()
{
    const DeviceThreadWork work (this);

    for (;;)
    {
        // Noted before the exit flag is read: stop() sets the flag, then counts its wake-up.
        const auto numSeen = events.getNumQueued();

        if (threadShouldExit())
            break;

        runOnePass();

        // Nothing queued: sleep until something is, or the next timer is due.
        if (getNumQueuedTasks() == 0)
            if (const auto wait = getMillisecondsUntilNextTimer(); wait != 0)
                events.waitForEvents (wait, numSeen);
    }

    intervalTimers.clear();
    runRemainingTasks();
}
