#pragma once

#include "core/Clock.h"

/**
    A set of message-thread timers told apart by an integer id, in the manner of
    juce::MultiTimer, driven by the clock it is handed so that tests step it
    with ManualClock. Timers may be started and stopped from any thread; the
    callbacks run on the message thread.
*/
class ClockMultiTimer
{
public:
    /** Timers on the clock it is handed, which must outlive them. */
    explicit ClockMultiTimer (Clock& clockToRunOn);
    virtual ~ClockMultiTimer();

    virtual void timerCallback (int timerId) = 0;

    /** Starts or restarts the timer with this id. */
    void startTimer (int timerId, int intervalMs);
    void stopTimer (int timerId);
    void stopAllTimers();

    bool isTimerRunning (int timerId) const;
    int getTimerInterval (int timerId) const;

    /** Makes the timer with this id exist, so that starting it later allocates nothing. */
    void prepareTimer (int timerId);

private:
    struct Slot;

    Slot* findSlot (int timerId) const;
    Slot& getOrCreateSlot (int timerId);

    Clock& clock;
    juce::SpinLock lock;
    juce::OwnedArray<Slot> slots;

    JUCE_DECLARE_NON_COPYABLE (ClockMultiTimer)
};
