#include "platform/TerminationRequests.h"
#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <csignal>

namespace
{
bool handledByDefault (int signal)
{
    struct sigaction current
    {
    };
    sigaction (signal, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}
} // namespace

TEST (TerminationRequests, EachSignalBecomesACallOnTheMessageThreadAndTheNextOfAnyKindEndsTheProgram)
{
    // SIGHUP: the terminal the program was started from has closed.
    const int requests[] = { SIGTERM, SIGINT, SIGHUP };

    for (const auto signal : requests)
    {
        int calls = 0;
        bool onMessageThread = false;

        {
            TerminationRequests taken (
                [&]
                {
                    ++calls;
                    onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
                });

            for (const auto other : requests)
                EXPECT_FALSE (handledByDefault (other)) << other;

            ASSERT_EQ (std::raise (signal), 0);
            ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return calls > 0; })) << signal;
            testing_support::pumpMessages();
            EXPECT_EQ (calls, 1) << signal;
            EXPECT_TRUE (onMessageThread) << signal;

            // Ctrl+C after SIGTERM, say, while the program is still closing.
            for (const auto next : requests)
                EXPECT_TRUE (handledByDefault (next))
                    << "after " << signal << ", " << next << " ends the program at once";
        }

        for (const auto other : requests)
            EXPECT_TRUE (handledByDefault (other)) << other;
    }
}

TEST (TerminationRequests, ASignalStartedIgnoredStaysIgnored)
{
    const auto previous = std::signal (SIGINT, SIG_IGN);

    {
        int calls = 0;
        TerminationRequests requests ([&] { ++calls; });
        ASSERT_EQ (std::raise (SIGINT), 0);
        testing_support::pumpMessages();
        EXPECT_EQ (calls, 0);
        EXPECT_FALSE (handledByDefault (SIGTERM)) << "the other is taken";
    }

    struct sigaction current
    {
    };
    sigaction (SIGINT, nullptr, &current);
    EXPECT_EQ (current.sa_handler, SIG_IGN);
    std::signal (SIGINT, previous);
}
