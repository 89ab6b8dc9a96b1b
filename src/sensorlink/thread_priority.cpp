/*
 * Wraps a pthread mutex that asks for priority inheritance, and moves the calling thread to
 * SCHED_RR. The two belong together: inheritance matters once a real-time thread can wait for an
 * ordinary one.
 */
#include "sensorlink/thread_priority.h"

#include <algorithm>
#include <pthread.h>
#include <sched.h>

namespace sensorlib
{
PriorityInheritingMutex::PriorityInheritingMutex() noexcept
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init (&attributes);
    (void) pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_INHERIT); // refused: an ordinary mutex
    pthread_mutex_init (&mutex, &attributes);
    pthread_mutexattr_destroy (&attributes);
}

PriorityInheritingMutex::~PriorityInheritingMutex() { pthread_mutex_destroy (&mutex); }

void PriorityInheritingMutex::lock() noexcept { pthread_mutex_lock (&mutex); }

bool PriorityInheritingMutex::try_lock() noexcept { return pthread_mutex_trylock (&mutex) == 0; }

void PriorityInheritingMutex::unlock() noexcept { pthread_mutex_unlock (&mutex); }

bool requestRealtimeScheduling (int priority) noexcept
{
    sched_param parameters {};
    // With a system range of 1 to 99, 150 becomes 99 and 0 becomes 1, so a caller that wants no
    // real-time priority must not call at all.
    parameters.sched_priority =
        std::clamp (priority, sched_get_priority_min (SCHED_RR), sched_get_priority_max (SCHED_RR));
    return pthread_setschedparam (pthread_self(), SCHED_RR, &parameters) == 0;
}
} // namespace sensorlib
