/*
 * Calls tick() once the interval has passed, and has the DeviceManager clean up its timers when
 * the timer finishes or is stopped.
 */
#include "model/IntervalTimer.h"

#include "devices/DeviceManager.h"
#include "model/Clock.h"

void IntervalTimer::update()
{
    auto& clock = Clock::get();

    // Zero marks a timer not yet started: its first update only begins the interval.
    if (lastTime == 0)
        lastTime = clock.getMillisecondCounter();

    const auto now = clock.getMillisecondCounter();
    auto elapsed = now - lastTime;

    if (now < lastTime)
        --elapsed; // the counter wrapped around

    if ((int) elapsed < intervalMs)
        return;

    lastTime = clock.getMillisecondCounter();
    finished = tick();

    if (finished)
        if (auto* manager = DeviceManager::getInstanceWithoutCreating())
            manager->cleanUpTimers();
}

void IntervalTimer::stop()
{
    finished = true;

    if (auto* manager = DeviceManager::getInstanceWithoutCreating())
        manager->cleanUpTimers();
}
