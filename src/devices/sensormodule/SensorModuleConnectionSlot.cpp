#include "devices/sensormodule/SensorModuleConnectionSlot.h"

#include "core/ThreadChecks.h"

SensorModuleConnectionSlot::~SensorModuleConnectionSlot() { releaseAll(); }

void SensorModuleConnectionSlot::releaseAll()
{
    KORVEL_ASSERT_MESSAGE_THREAD;
    stopTimer();
    replace (nullptr);

    // With no reader left each pass frees a batch; the reclaimer frees anything left when it goes.
    for (int pass = 0; pass < 4 && ! reclaim(); ++pass) {}

    stopTimer();
}

void SensorModuleConnectionSlot::replace (std::shared_ptr<sensorlink::SensorModuleConnection> newConnection)
{
    KORVEL_ASSERT_MESSAGE_THREAD;
    if (newConnection == owned)
        return;

    auto previous = std::exchange (owned, std::move (newConnection));
    current.store (owned.get(), std::memory_order_release);

    if (previous == nullptr)
        return;

    previous->close();
    reclaimer.retire (std::move (previous));

    if (! reclaim())
        startTimer (reclaimIntervalMs);
}

bool SensorModuleConnectionSlot::reclaim()
{
    // Two calls move the epoch on past every section open at the first.
    reclaimer.reclaim();
    return reclaimer.reclaim();
}

void SensorModuleConnectionSlot::timerCallback()
{
    if (reclaim())
        stopTimer();
}
