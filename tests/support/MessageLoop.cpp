#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace testing_support
{
int pumpMessages()
{
    int count = 0;

    while (juce::dispatchNextMessageOnSystemQueue (true))
        ++count;

    return count;
}

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return condition();

        if (pumpMessages() == 0)
            juce::Thread::sleep (1);
    }

    return true;
}
} // namespace testing_support
