/*
 * Checks timers told apart by an integer id on a ManualClock, whose advance runs the callbacks
 * that fall due.
 */
#include "core/ClockMultiTimer.h"

#include <gtest/gtest.h>

namespace
{
/** Records "id@ms" for each callback; each timer stops itself, as one-shot users do. */
struct OneShots final : ClockMultiTimer
{
    explicit OneShots (ManualClock& c) : ClockMultiTimer (c), clock (c), origin (c.getMillisecondCounter()) {}

    void timerCallback (int id) override
    {
        // Without this the timer would repeat, and id 1 would fire again at 60.
        stopTimer (id);
        fired.add (juce::String (id) + "@" + juce::String ((int) (clock.getMillisecondCounter() - origin)));
    }

    ManualClock& clock;
    juce::uint32 origin;
    juce::StringArray fired;
};
} // namespace

TEST (ClockMultiTimer, TimersOfEachIdRunApartAndRestartFromTheirLastStart)
{
    ManualClock clock;
    OneShots timers (clock);

    timers.startTimer (-1, 100);
    timers.startTimer (0, 100);
    timers.startTimer (1, 30);
    clock.advance (60);
    timers.startTimer (0, 100); // restarted: now due at 160
    timers.startTimer (2, 10);
    timers.stopTimer (2);
    EXPECT_TRUE (timers.isTimerRunning (0));
    EXPECT_EQ (timers.getTimerInterval (0), 100);
    EXPECT_FALSE (timers.isTimerRunning (2));
    EXPECT_FALSE (timers.isTimerRunning (7));

    // Runs from 60 to 260, so id -1 fires at 100 and the restarted id 0 at 160.
    clock.advance (200);
    EXPECT_EQ (timers.fired, juce::StringArray ({ "1@30", "-1@100", "0@160" }));
}

TEST (ClockMultiTimer, DestroyedTimersNeverFire)
{
    ManualClock clock;
    {
        OneShots timers (clock);
        timers.prepareTimer (3);
        timers.startTimer (3, 10);
        timers.startTimer (4, 10);
    }
    // Checked before the clock moves, so the destructor removed the timers; they did not fire and
    // stop themselves.
    EXPECT_EQ (clock.getNumRunningTimers(), 0);
    clock.advance (50);
}
