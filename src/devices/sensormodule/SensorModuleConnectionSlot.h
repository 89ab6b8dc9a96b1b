#pragma once

#include "core/Clock.h"
#include "core/GracePeriodReclaimer.h"
#include "devices/sensormodule/SensorModuleConnection.h"

#include <atomic>
#include <memory>

/**
    A device's current sensor-module connection. The message thread replaces
    it; the device thread (feedback) and the library's threads may use it at
    the same time through a Reader, which takes no lock and allocates
    nothing. A replaced connection is closed at once but freed only once no
    Reader can still hold it, and always on the message thread: freeing a
    connection waits for its dispatcher thread, which must never happen on
    the live path or on that dispatcher thread itself.
*/
class SensorModuleConnectionSlot : private ClockTimer
{
public:
    static constexpr int reclaimIntervalMs = 100;

    /** Reclaims on the clock's timer; the clock must outlive the slot. */
    explicit SensorModuleConnectionSlot (Clock& clock) : ClockTimer (clock) {}

    /** Frees every connection: no Reader may be left by then. Message thread. */
    ~SensorModuleConnectionSlot() override;

    /** Keeps the connection it found from being freed while it lives. Any thread. */
    class Reader
    {
    public:
        explicit Reader (const SensorModuleConnectionSlot& slot) noexcept
            : section (slot.reclaimer),
              connection (slot.current.load (std::memory_order_acquire))
        {
        }

        sensorlink::SensorModuleConnection* get() const noexcept { return connection; }
        sensorlink::SensorModuleConnection* operator->() const noexcept { return connection; }
        explicit operator bool() const noexcept { return connection != nullptr; }

    private:
        GracePeriodReclaimer::ReadSection section;
        sensorlink::SensorModuleConnection* connection;
    };

    /** Publishes a new connection (or none); the previous one is closed and retired. Message thread. */
    void replace (std::shared_ptr<sensorlink::SensorModuleConnection> newConnection);

    /** The current connection. Message thread. */
    const std::shared_ptr<sensorlink::SensorModuleConnection>& get() const noexcept { return owned; }

    /** Replaced connections not yet freed. */
    int getNumRetired() const noexcept { return reclaimer.getNumRetired(); }

    /** Closes and frees every connection; no Reader may be left. Message thread. */
    void releaseAll();

    /** Frees what no Reader can still see; the slot also does this on its own timer. Message thread. */
    bool reclaim();

private:
    void timerCallback() override;

    GracePeriodReclaimer reclaimer;
    std::atomic<sensorlink::SensorModuleConnection*> current { nullptr };
    std::shared_ptr<sensorlink::SensorModuleConnection> owned;

    JUCE_DECLARE_NON_COPYABLE (SensorModuleConnectionSlot)
};
