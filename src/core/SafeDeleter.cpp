#include "core/SafeDeleter.h"

#include "core/ThreadChecks.h"

SafeDeleter::SafeDeleter (Engine& owner) : ClockTimer (owner.getClock()), engine (owner)
{
    startTimer (sweepIntervalMs);
}

SafeDeleter::~SafeDeleter()
{
    stopTimer();
    scheduled.clear();
}

void SafeDeleter::scheduleForDeletion (std::shared_ptr<SafelyDeleted> object)
{
    KORVEL_ASSERT_MESSAGE_THREAD;
    if (object == nullptr)
        return;

    object->prepareForDeletion();
    scheduled.push_back (object);

    engine.postToDeviceThread (
        [held = std::move (object)]() mutable
        {
            auto* raw = held.get();
            raw->releaseOnDeviceThread();

            // Let go before reporting the release: once the sweep has seen it, the
            // deleter may be the last holder, and the object must die on the
            // message thread rather than with this task. Only when the deleter
            // itself is already gone is this task the last holder.
            if (held.use_count() == 1)
                return;

            held.reset();
            raw->state.exchange (SafelyDeleted::released);
        });
}

void SafeDeleter::retire (Engine& engine, std::shared_ptr<SafelyDeleted> object)
{
    if (object == nullptr)
        return;

    // Retiring while the engine goes is expected (the scenes go then): no word on the console for it.
    auto* deleter = engine.find<SafeDeleter>();

    if (deleter != nullptr)
        return deleter->scheduleForDeletion (std::move (object));

    object->prepareForDeletion();
    engine.postToDeviceThread ([held = std::move (object)] { held->releaseOnDeviceThread(); });
}

void SafeDeleter::timerCallback()
{
    for (auto& entry : scheduled)
        if (entry->getDeletionState() == SafelyDeleted::released)
            entry.reset();

    scheduled.erase (std::remove (scheduled.begin(), scheduled.end(), nullptr), scheduled.end());
}
