#include "core/LivePathThread.h"

bool startLivePathThread (juce::Thread& thread, juce::Thread::Priority otherwise)
{
    juce::Thread::RealtimeOptions options;
    options.priority = 8;

    if (thread.startRealtimeThread (options))
        return true;

    thread.startThread (otherwise);
    return false;
}
