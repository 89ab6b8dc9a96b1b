#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

class Clock;
class ClockTimer;

/**
    The one-shot delayed calls of one owner (an engine) not yet made: the
    owner's end drops those still waiting, releasing what their functions
    hold, and so does the end of the manual clock one waits on. Any thread may
    make one (the device thread among them), so the list has a briefly held
    lock, its owner's alone.
*/
class WaitingCalls
{
public:
    WaitingCalls() = default;

    /** Drops the calls still waiting. */
    ~WaitingCalls();

    WaitingCalls (const WaitingCalls&) = delete;
    WaitingCalls& operator= (const WaitingCalls&) = delete;

    /** Calls the function once after the delay by the clock, on the message thread, unless dropped first. Any thread.
     */
    void callAfterDelay (Clock& clock, int delayMs, std::function<void()> function);

    /**
        Drops every call not yet made, releasing what its function holds. At
        the owner's end, once no other thread makes one for it: a call due
        after it has stopped can only find its objects gone.
    */
    void releaseAll();

    /** Takes the call off the list; false when it was no longer on it. */
    bool forget (ClockTimer* call);

private:
    juce::SpinLock lock;
    std::vector<ClockTimer*> waiting;
};
