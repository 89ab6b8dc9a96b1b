/*
 * Each due poll plays one event; with three, the tick for index 2 finishes the item.
 */
#include "core/EventSequenceTimer.h"

EventSequenceTimer::EventSequenceTimer (int numEventsToPlay, int intervalMilliseconds) noexcept
    : IntervalTimer (intervalMilliseconds),
      numEvents (numEventsToPlay)
{
}

bool EventSequenceTimer::tick()
{
    if (onEvent)
        onEvent (eventIndex);

    ++eventIndex;
    return eventIndex >= numEvents;
}
