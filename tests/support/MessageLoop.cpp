/*
 * Runs JUCE's message queue by hand, so a test can wait on its own thread: runMessageLoopUntil()
 * alternates between testing the condition and pumping messages.
 */
#include "support/MessageLoop.h"

#include "platform/RuleChecks.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <juce_events/juce_events.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace testing_support
{
int pumpMessages()
{
    // What the program does in its messages is checked as in the program: no file work on this thread.
    const ThreadChecks::MessageThreadFileWork::Dispatching dispatching;
    int count = 0;

    // Messages posted by the ones running are dispatched and counted too, so the queue is empty on
    // return.
    while (juce::dispatchNextMessageOnSystemQueue (true))
        ++count;

    return count;
}

int scaledTimeout (int milliseconds)
{
    static const double scale = []
    {
        const auto* text = std::getenv ("KORVEL_TEST_TIMEOUT_SCALE");
        const auto value = text != nullptr ? std::atof (text) : 1.0;
        // Text that is no number reads as 0 and gives 1, so time-outs are never shortened. With
        // 2.5, 5000 ms become 12500.
        return value >= 1.0 ? value : 1.0;
    }();

    return (int) std::min (milliseconds * scale, (double) std::numeric_limits<int>::max());
}

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) scaledTimeout (timeoutMs);

    while (! condition())
    {
        // One last test, since the condition may have come true during the last pump or sleep.
        if (juce::Time::getMillisecondCounter() > end)
            return condition();

        if (pumpMessages() == 0)
            juce::Thread::sleep (1);
    }

    return true;
}
} // namespace testing_support
