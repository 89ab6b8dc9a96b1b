#pragma once

namespace sensorlib
{
/**
    Asks the system to run the calling thread round-robin in real time at the
    given priority (clamped to the system's range), as the program starts the
    threads of its live path. False where the system refuses; the thread then
    goes on as it was.
*/
bool requestRealtimeScheduling (int priority) noexcept;
} // namespace sensorlib
