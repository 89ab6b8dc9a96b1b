#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class ClockTimer;
class DeviceEventSignal;

/**
    The time source of the engine and of its message-thread timers.

    Everything that waits, times out or is stepped in time reads its engine's
    clock (Engine::getClock) instead of the system, so that tests can hand
    their engine a ManualClock and move time forward without sleeping.
*/
class Clock
{
public:
    virtual ~Clock() = default;

    /** Milliseconds since start-up, as juce::Time::getMillisecondCounter. */
    virtual juce::uint32 getMillisecondCounter() const = 0;

    /** The same counter with sub-millisecond resolution. */
    virtual double getMillisecondCounterHiRes() const = 0;

    /** Wall-clock time in milliseconds since 1970. */
    virtual juce::int64 currentTimeMillis() const = 0;

    /** The system's clock, which no engine owns. */
    static Clock& system() noexcept;

    /**
        Wakes the signal's sleepers whenever this clock's time jumps, until
        forgotten: a device thread sleeps until its next timer by this clock.
        The system's clock never jumps. Any thread.
    */
    virtual void wakeOnJump (DeviceEventSignal&) const {}
    virtual void forgetWakeOnJump (DeviceEventSignal&) const {}

protected:
    friend class ClockTimer;

    /** Starts or restarts a message-thread timer; returns false when this clock leaves timers to the framework. */
    virtual bool scheduleTimer (ClockTimer&, int /*intervalMs*/) { return false; }
    virtual void cancelTimer (ClockTimer&) {}
};

/** The system's clock: JUCE's counters and timers. */
class SystemClock final : public Clock
{
public:
    juce::uint32 getMillisecondCounter() const override;
    double getMillisecondCounterHiRes() const override;
    juce::int64 currentTimeMillis() const override;
};

/**
    A clock that only moves when told to. Timers started on it fire
    synchronously inside advance(), on the calling thread, in time order.
    Timers may be started and stopped from any thread (the device thread starts
    some); the list is locked, but never across a timer's callback.
*/
class ManualClock final : public Clock
{
public:
    explicit ManualClock (juce::uint32 startCounter = 1000, juce::int64 startWallClock = 1700000000000);
    ~ManualClock() override;

    juce::uint32 getMillisecondCounter() const override;
    double getMillisecondCounterHiRes() const override;
    juce::int64 currentTimeMillis() const override;

    /** Moves time forward, firing every timer that falls due on the way. */
    void advance (int milliseconds);

    /** Sets the counter directly (for wrap-around tests); fires nothing. */
    void setMillisecondCounter (juce::uint32 newValue);

    int getNumRunningTimers() const;

    void wakeOnJump (DeviceEventSignal&) const override;
    void forgetWakeOnJump (DeviceEventSignal&) const override;

private:
    bool scheduleTimer (ClockTimer&, int intervalMs) override;
    void cancelTimer (ClockTimer&) override;

    struct Entry
    {
        ClockTimer* timer;
        juce::int64 due;
        int interval;
        juce::uint64 order;
    };

    void cancelLocked (ClockTimer&);
    void wakeSleepers() const;

    std::atomic<juce::uint32> counter;
    std::atomic<juce::int64> wallClock;

    mutable std::mutex lock;
    juce::int64 now = 0;
    juce::uint64 nextOrder = 0;
    std::vector<Entry> entries;
    mutable std::vector<DeviceEventSignal*> jumpSleepers;
};

/**
    A message-thread timer in the manner of juce::Timer, driven by a Clock:
    the framework's timer thread in the product, ManualClock::advance in
    tests.
*/
class ClockTimer
{
public:
    /** A timer on the clock it is handed, which must outlive it. */
    explicit ClockTimer (Clock& clockToRunOn) noexcept : clock (clockToRunOn) {}

    virtual ~ClockTimer();

    virtual void timerCallback() = 0;

    void startTimer (int intervalMs);
    void stopTimer();
    bool isTimerRunning() const noexcept { return intervalMs > 0; }
    int getTimerInterval() const noexcept { return intervalMs; }

private:
    friend class ManualClock;

    struct FrameworkTimer final : public juce::Timer
    {
        explicit FrameworkTimer (ClockTimer& o) : owner (o) {}
        void timerCallback() override { owner.timerCallback(); }
        ClockTimer& owner;
    };

    // Atomic because the engine may start a timer from the device thread while
    // the message thread stops it in a callback.
    FrameworkTimer frameworkTimer { *this };
    Clock& clock;
    std::atomic<Clock*> scheduledOn { nullptr };
    std::atomic<int> intervalMs { 0 };

    JUCE_DECLARE_NON_COPYABLE (ClockTimer)
};
