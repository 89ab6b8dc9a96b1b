#include "core/Clock.h"
#include "core/DeviceEventSignal.h"
#include "core/WaitingCalls.h"

#include <algorithm>
#include <utility>
#include <vector>

Clock& Clock::system() noexcept
{
    // Not any engine's: a timer may be stopped after its engine has gone.
    static SystemClock systemClock;
    return systemClock;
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
// One-shot calls not yet made, each with the engine it was made for (or none):
// a manual clock that goes away with some still waiting deletes them, since
// they can no longer fire, and so does the end of their engine. The device
// thread may start one too, so the list has a (briefly held) lock.
juce::SpinLock waitingLock;

struct WaitingCall
{
    ClockTimer* timer;
    const void* owner;
};

std::vector<WaitingCall>& waitingOneShots()
{
    static std::vector<WaitingCall> waiting;
    return waiting;
}

void rememberOneShot (ClockTimer* timer, const void* owner)
{
    const juce::SpinLock::ScopedLockType lock (waitingLock);
    waitingOneShots().push_back ({ timer, owner });
}

bool forgetOneShot (ClockTimer* timer)
{
    const juce::SpinLock::ScopedLockType lock (waitingLock);
    auto& waiting = waitingOneShots();
    const auto found =
        std::find_if (waiting.begin(), waiting.end(), [timer] (const WaitingCall& w) { return w.timer == timer; });

    if (found == waiting.end())
        return false;

    waiting.erase (found);
    return true;
}

struct OneShot final : public ClockTimer
{
    OneShot (Clock& c, std::function<void()> f) : ClockTimer (c), fn (std::move (f)) {}

    void timerCallback() override
    {
        stopTimer();
        forgetOneShot (this);
        auto f = std::move (fn);
        delete this;

        if (f)
            f();
    }

    std::function<void()> fn;
};
} // namespace

ManualClock::~ManualClock()
{
    std::vector<Entry> left;

    {
        const std::lock_guard<std::mutex> l (lock);
        left = std::exchange (entries, {});
    }

    for (auto& e : left)
    {
        e.timer->scheduledOn = nullptr;
        e.timer->intervalMs = 0;

        if (forgetOneShot (e.timer))
            delete e.timer;
    }
}

juce::uint32 ManualClock::getMillisecondCounter() const { return counter.load(); }
double ManualClock::getMillisecondCounterHiRes() const { return (double) counter.load(); }
juce::int64 ManualClock::currentTimeMillis() const { return wallClock.load(); }

void ManualClock::setMillisecondCounter (juce::uint32 newValue)
{
    counter.store (newValue);
    DeviceEventSignal::wakeUp();
}

int ManualClock::getNumRunningTimers() const
{
    const std::lock_guard<std::mutex> l (lock);
    return (int) entries.size();
}

bool ManualClock::scheduleTimer (ClockTimer& timer, int interval)
{
    const std::lock_guard<std::mutex> l (lock);
    cancelLocked (timer);
    entries.push_back ({ &timer, now + interval, interval, nextOrder++ });
    return true;
}

void ManualClock::cancelTimer (ClockTimer& timer)
{
    const std::lock_guard<std::mutex> l (lock);
    cancelLocked (timer);
}

void ManualClock::cancelLocked (ClockTimer& timer)
{
    entries.erase (std::remove_if (entries.begin(), entries.end(), [&] (const Entry& e) { return e.timer == &timer; }),
                   entries.end());
}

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
            auto next = std::min_element (entries.begin(), entries.end(),
                                          [] (const Entry& a, const Entry& b)
                                          { return a.due != b.due ? a.due < b.due : a.order < b.order; });

            if (next == entries.end() || next->due > target)
                break;

            const auto step = next->due - now;
            now = next->due;
            counter.fetch_add ((juce::uint32) step);
            wallClock.fetch_add (step);

            // Like the framework's timers, the next call is one interval after this one.
            timer = next->timer;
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

    // The device thread sleeps until its next timer by this clock: it looks again.
    DeviceEventSignal::wakeUp();
}

//==============================================================================
ClockTimer::~ClockTimer() { stopTimer(); }

void ClockTimer::startTimer (int newIntervalMs)
{
    stopTimer();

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
    if (auto* scheduled = scheduledOn.exchange (nullptr))
        scheduled->cancelTimer (*this);

    frameworkTimer.stopTimer();
    intervalMs = 0;
}

void ClockTimer::callAfterDelay (Clock& clock, int delayMs, std::function<void()> function)
{
    callAfterDelayFor (nullptr, clock, delayMs, std::move (function));
}

void callAfterDelayFor (const void* owner, Clock& clock, int delayMs, std::function<void()> function)
{
    auto* oneShot = new OneShot (clock, std::move (function));
    rememberOneShot (oneShot, owner);
    oneShot->startTimer (std::max (1, delayMs));
}

void releaseWaitingCalls (const void* owner)
{
    std::vector<ClockTimer*> released;

    {
        const juce::SpinLock::ScopedLockType lock (waitingLock);
        auto& waiting = waitingOneShots();

        for (auto w = waiting.begin(); w != waiting.end();)
        {
            if (w->owner == owner || w->owner == nullptr)
            {
                released.push_back (w->timer);
                w = waiting.erase (w);
            }
            else
            {
                ++w;
            }
        }
    }

    for (auto* timer : released)
        delete timer;
}
