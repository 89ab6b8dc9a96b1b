#pragma once

#include "core/Clock.h"
#include "core/Engine.h"
#include "core/SafelyDeleted.h"

#include <memory>
#include <vector>

/**
    Retires engine objects: the device thread first lets go of each one (a
    task), and a sweep on the message thread deletes it afterwards, so an
    object never disappears under the device thread.
*/
class SafeDeleter : private ClockTimer
{
public:
    static constexpr int sweepIntervalMs = 1000;

    ~SafeDeleter() override;

    KORVEL_DECLARE_SERVICE (SafeDeleter)

    /**
        Message thread. Pass a pointer that shares ownership with the whole
        object (converting a shared_ptr of the object does that), so that the
        last holder letting go destroys all of it.
    */
    void scheduleForDeletion (std::shared_ptr<SafelyDeleted> object);

    /**
        Message thread. Hands the object to the engine's deleter; once the
        deleter is gone for good (after shutdown) the object is released on
        the engine's device thread, or at once when that has stopped, and dies
        with its last holder.
    */
    static void retire (Engine& engine, std::shared_ptr<SafelyDeleted> object);

    /** The sweep: drops the objects the device thread has released. */
    void timerCallback() override;

    int getNumScheduled() const noexcept { return (int) scheduled.size(); }

private:
    explicit SafeDeleter (Engine& engine);

    Engine& engine;
    std::vector<std::shared_ptr<SafelyDeleted>> scheduled;

    JUCE_DECLARE_NON_COPYABLE (SafeDeleter)
};
