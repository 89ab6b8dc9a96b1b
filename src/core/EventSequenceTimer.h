#pragma once

#include "core/IntervalTimer.h"

#include <functional>

/** Plays a numbered sequence of events at a fixed interval on the device thread. */
class EventSequenceTimer : public IntervalTimer
{
public:
    EventSequenceTimer (int numEventsToPlay, int intervalMilliseconds) noexcept;

    /** Called on the device thread with the index of each event, from 0. */
    std::function<void (int)> onEvent;

    bool tick() override;

    int getNumEvents() const noexcept { return numEvents; }
    int getEventIndex() const noexcept { return eventIndex; }

private:
    int numEvents;
    int eventIndex = 0;
};
