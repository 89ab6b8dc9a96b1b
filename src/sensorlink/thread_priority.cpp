#include "sensorlink/thread_priority.h"

#include <algorithm>
#include <pthread.h>
#include <sched.h>

namespace sensorlib
{
bool requestRealtimeScheduling (int priority) noexcept
{
    sched_param parameters {};
    parameters.sched_priority =
        std::clamp (priority, sched_get_priority_min (SCHED_RR), sched_get_priority_max (SCHED_RR));
    return pthread_setschedparam (pthread_self(), SCHED_RR, &parameters) == 0;
}
} // namespace sensorlib
