#include "core/LivePathThread.h"

#include <sched.h>

namespace
{
// On the framework's scale of 0 to 10.
constexpr int livePathPriority = 8;
} // namespace

bool startLivePathThread (juce::Thread& thread, juce::Thread::Priority otherwise)
{
    juce::Thread::RealtimeOptions options;
    options.priority = livePathPriority;

    if (thread.startRealtimeThread (options))
        return true;

    thread.startThread (otherwise);
    return false;
}

int getLivePathRealtimePriority()
{
    // The framework's own mapping of its scale onto the system's round-robin range.
    const auto lowest = juce::jmax (0, sched_get_priority_min (SCHED_RR));
    const auto highest = juce::jmax (1, sched_get_priority_max (SCHED_RR));
    return juce::jmap (livePathPriority, 0, 10, lowest, highest);
}
