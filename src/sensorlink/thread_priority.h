#pragma once

#include <pthread.h>

namespace sensorlib
{
/**
    A mutex whose holder runs at the priority of the highest thread waiting
    for it, so that a real-time receive thread never waits behind an
    ordinary thread that the scheduler has put aside while it held the lock.
*/
class PriorityInheritingMutex
{
public:
    PriorityInheritingMutex() noexcept;
    ~PriorityInheritingMutex();

    void lock() noexcept;
    bool try_lock() noexcept;
    void unlock() noexcept;

private:
    pthread_mutex_t mutex;

    PriorityInheritingMutex (const PriorityInheritingMutex&) = delete;
    PriorityInheritingMutex& operator= (const PriorityInheritingMutex&) = delete;
};

/**
    Asks the system to run the calling thread round-robin in real time at the
    given priority (clamped to the system's range), as the program starts the
    threads of its live path. False where the system refuses; the thread then
    goes on as it was.
*/
bool requestRealtimeScheduling (int priority) noexcept;
} // namespace sensorlib
