#pragma once

/**
    Drops every ClockTimer::callAfterDelay call not yet made, releasing what
    its function holds. At shutdown, once no other thread starts one: a call
    due after the program has stopped can only find its objects gone.
*/
void releaseWaitingCalls();
