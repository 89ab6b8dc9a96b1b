/*
 * Runs timers and delayed calls on either the system's time or a clock moved by hand. ClockTimer
 * offers itself to its clock first and falls back on a framework timer when the clock declines.
 * ManualClock accepts, keeps one entry per timer and fires them from advance. WaitingCalls builds
 * one-shot calls on top of this: a waiting call belongs to its list, and whoever takes it off the
 * list must delete it. Locks are released before timer callbacks run or calls are deleted, since
 * both can come back for the same locks.
 */
#include "core/Clock.h"
#include "core/DeviceEventSignal.h"
#include "core/WaitingCalls.h"

#include <algorithm>
#include <utility>
#include <vector>

Clock& Clock::system() noexcept
{
    // Not any engine's: a timer may be stopped after its engine has gone.
    static SystemClock systemOwn;
    return systemOwn;
}

//==============================================================================
juce::uint32 SystemClock::getMillisecondCounter() const { return juce::Time::getMillisecondCounter(); }
double SystemClock::getMillisecondCounterHiRes() const { return juce::Time::getMillisecondCounterHiRes(); }
juce::int64 SystemClock::currentTimeMillis() const { return juce::Time::currentTimeMillis(); }

//==============================================================================
ManualClock::ManualClock (juce::uint32 startCounter, juce::int64 startWallClock)
    : counter (startCounter),
      wallClock (startWallClock)
{
}

namespace
{
// A call of a WaitingCalls list: it takes itself off the list when it fires.
struct OneShot final : public ClockTimer
{
    OneShot (Clock& c, WaitingCalls& list, std::function<void()> f) : ClockTimer (c), owner (list), fn (std::move (f))
    {
    }

    void timerCallback() override
    {
        // A ClockTimer repeats, so it is stopped before anything else.
        stopTimer();
        owner.forget (this);
        // The function is moved to a local because deleting this destroys fn. It runs last,
        // touching no member, so it may queue another call or destroy the list itself.
        auto f = std::move (fn);
        delete this;

        if (f)
            f();
    }

    WaitingCalls& owner;
    std::function<void()> fn;
};
} // namespace

ManualClock::~ManualClock()
{
    std::vector<Entry> left;

    {
        const std::lock_guard<std::mutex> l (lock);
        // Emptied under the lock but worked through outside it.
        left = std::exchange (entries, {});
    }

    for (auto& e : left)
    {
        // With this cleared, a later stopTimer or the timer's destructor won't call into the
        // destroyed clock.
        e.timer->scheduledOn = nullptr;
        e.timer->intervalMs = 0;

        // A call waiting on this clock can no longer fire: its list lets go of it, and so does this.
        if (auto* oneShot = dynamic_cast<OneShot*> (e.timer); oneShot != nullptr && oneShot->owner.forget (oneShot))
            delete oneShot;
    }
}

juce::uint32 ManualClock::getMillisecondCounter() const { return counter.load(); }
double ManualClock::getMillisecondCounterHiRes() const { return (double) counter.load(); }
juce::int64 ManualClock::currentTimeMillis() const { return wallClock.load(); }

void ManualClock::setMillisecondCounter (juce::uint32 newValue)
{
    // Timers are due by now, not by this counter, so setting it neither brings them closer nor
    // delays them.
    counter.store (newValue);
    wakeSleepers();
}

void ManualClock::wakeOnJump (DeviceEventSignal& signal) const
{
    const std::lock_guard<std::mutex> l (lock);
    jumpSleepers.push_back (&signal);
}

void ManualClock::forgetWakeOnJump (DeviceEventSignal& signal) const
{
    const std::lock_guard<std::mutex> l (lock);
    // Removes every entry for the signal, even if it was registered more than once.
    jumpSleepers.erase (std::remove (jumpSleepers.begin(), jumpSleepers.end(), &signal), jumpSleepers.end());
}

void ManualClock::wakeSleepers() const
{
    // Under the lock: a signal forgotten meanwhile may be gone right after.
    const std::lock_guard<std::mutex> l (lock);

    // wakeUp runs with the lock held, so it must not call back into a method of this clock that
    // takes it.
    for (auto* signal : jumpSleepers)
        signal->wakeUp();
}

int ManualClock::getNumRunningTimers() const
{
    const std::lock_guard<std::mutex> l (lock);
    return (int) entries.size();
}

bool ManualClock::scheduleTimer (ClockTimer& timer, int interval)
{
    const std::lock_guard<std::mutex> l (lock);
    // Restarting replaces the old entry, so a timer never fires on two schedules.
    cancelLocked (timer);
    entries.push_back ({ &timer, now + interval, interval, nextOrder++ });
    return true;
}

void ManualClock::cancelTimer (ClockTimer& timer)
{
    const std::lock_guard<std::mutex> l (lock);
    cancelLocked (timer);
}

// The caller must hold the lock, which is not recursive. A timer without an entry is no error.
void ManualClock::cancelLocked (ClockTimer& timer)
{
    entries.erase (std::remove_if (entries.begin(), entries.end(), [&] (const Entry& e) { return e.timer == &timer; }),
                   entries.end());
}

// From 0, advance (100) with a 30 ms timer fires at 30, 60 and 90, then moves the last 10 ms; the
// next call is due at 120.
void ManualClock::advance (int milliseconds)
{
    juce::int64 target = 0;

    {
        const std::lock_guard<std::mutex> l (lock);
        target = now + milliseconds;
    }

    for (;;)
    {
        ClockTimer* timer = nullptr;

        {
            const std::lock_guard<std::mutex> l (lock);
            // Searched afresh each round, since a callback may have changed the list. Timers due
            // at the same moment fire in the order they were scheduled.
            auto next = std::min_element (entries.begin(), entries.end(),
                                          [] (const Entry& a, const Entry& b)
                                          { return a.due != b.due ? a.due < b.due : a.order < b.order; });

            // A timer due exactly at the target still fires, as does one started by a callback if
            // it falls due by then.
            if (next == entries.end() || next->due > target)
                break;

            const auto step = next->due - now;
            // Time moves before the callback, which therefore reads its own due time and not the
            // target.
            now = next->due;
            counter.fetch_add ((juce::uint32) step);
            wallClock.fetch_add (step);

            // Like the framework's timers, the next call is one interval after this one.
            timer = next->timer;
            // Rescheduled before the callback, so that a stopTimer inside it removes this entry.
            // The timer isn't touched after its callback, which may have deleted it.
            next->due = now + next->interval;
            next->order = nextOrder++;
        }

        // Unlocked: the callback may start and stop timers, and so may other threads meanwhile.
        timer->timerCallback();
    }

    {
        const std::lock_guard<std::mutex> l (lock);
        const auto step = target - now;
        now = target;
        counter.fetch_add ((juce::uint32) step);
        wallClock.fetch_add (step);
    }

    // The device threads sleep until their next timer by this clock: they look again.
    wakeSleepers();
}

//==============================================================================
ClockTimer::~ClockTimer() { stopTimer(); }

void ClockTimer::startTimer (int newIntervalMs)
{
    stopTimer();

    // Zero or less leaves the timer stopped.
    if (newIntervalMs <= 0)
        return;

    intervalMs = newIntervalMs;

    if (clock.scheduleTimer (*this, newIntervalMs))
        scheduledOn = &clock;
    else
        frameworkTimer.startTimer (newIntervalMs);
}

void ClockTimer::stopTimer()
{
    // The exchange lets only one of two simultaneous stops cancel the entry.
    if (auto* scheduled = scheduledOn.exchange (nullptr))
        scheduled->cancelTimer (*this);

    frameworkTimer.stopTimer();
    intervalMs = 0;
}

//==============================================================================
WaitingCalls::~WaitingCalls() { releaseAll(); }

void WaitingCalls::callAfterDelay (Clock& clock, int delayMs, std::function<void()> function)
{
    auto* oneShot = new OneShot (clock, *this, std::move (function));

    {
        const juce::SpinLock::ScopedLockType l (lock);
        // Listed before its timer starts, so that forget finds it however soon it fires.
        waiting.push_back (oneShot);
    }

    // startTimer ignores 0, so without the minimum a call with no delay would never run.
    oneShot->startTimer (std::max (1, delayMs));
}

// True means the call was still listed and the caller has taken it over; ManualClock's destructor
// deletes only on that answer.
bool WaitingCalls::forget (ClockTimer* call)
{
    const juce::SpinLock::ScopedLockType l (lock);
    const auto found = std::find (waiting.begin(), waiting.end(), call);

    if (found == waiting.end())
        return false;

    waiting.erase (found);
    return true;
}

void WaitingCalls::releaseAll()
{
    std::vector<ClockTimer*> released;

    {
        const juce::SpinLock::ScopedLockType l (lock);
        // The swap leaves the list empty, so a second release finds nothing to delete. Released
        // calls are dropped without running their functions.
        released.swap (waiting);
    }

    for (auto* call : released)
        delete call;
}
