#pragma once

#include <functional>

class Clock;

/**
    ClockTimer::callAfterDelay for an owner (an engine): the owner's end drops
    the call if it is still waiting.
*/
void callAfterDelayFor (const void* owner, Clock& clock, int delayMs, std::function<void()> function);

/**
    Drops every ClockTimer::callAfterDelay call not yet made that was made for
    the owner or for no owner, releasing what its function holds. At the
    owner's end, once no other thread starts one for it: a call due after it
    has stopped can only find its objects gone.
*/
void releaseWaitingCalls (const void* owner);
