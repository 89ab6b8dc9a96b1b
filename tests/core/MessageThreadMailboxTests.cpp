/*
 * Posts values from a second thread into a fixed-size mailbox and checks what its callbacks see
 * once the message loop runs or the mailbox is emptied by hand. Each posting thread is joined
 * before the results are read, so the callbacks and the checks share their variables on the test's
 * own thread. The cases cover order, a wake without a value, a full ring, and a mailbox destroyed
 * with a delivery pending.
 */
#include "core/MessageThreadMailbox.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
struct Received
{
    std::vector<int> values;
    int afterwards = 0;
    bool allOnMessageThread = true;

    // One call on a wrong thread leaves the flag false for good, so a single check at the end
    // covers each callback.
    void note()
    {
        allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
};
} // namespace

TEST (MessageThreadMailbox, ValuesPostedOnAnotherThreadReachTheMessageThreadInOrderWhenItWakes)
{
    Received received;
    MessageThreadMailbox<int, 8> mailbox (
        [&] (int value)
        {
            received.note();
            received.values.push_back (value);
        },
        [&]
        {
            received.note();
            ++received.afterwards;
        });

    std::thread live (
        [&]
        {
            for (int v : { 3, 1, 2 })
                mailbox.post (v);
        });
    live.join();

    // No timer and no framework message: the wake-up alone brings them.
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return received.values.size() == 3; }));
    EXPECT_EQ (received.values, (std::vector<int> { 3, 1, 2 }));
    EXPECT_GE (received.afterwards, 1);
    EXPECT_TRUE (received.allOnMessageThread);

    // A wake without a value is for what the owner keeps beside the ring.
    const auto deliveries = received.afterwards;
    std::thread waker ([&] { mailbox.wake(); });
    waker.join();
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return received.afterwards > deliveries; }));
    EXPECT_EQ (received.values.size(), 3u);
}

TEST (MessageThreadMailbox, PostingAllocatesNothingAndAFullRingDropsAndCounts)
{
    std::vector<juce::String> received;
    // Room for four: of six posts, four are accepted and two are counted as dropped. Copying a
    // juce::String shares its text, so a post need not allocate.
    MessageThreadMailbox<juce::String, 4> mailbox ([&] (juce::String& path) { received.push_back (path); });
    const juce::String path ("/tmp/a file");
    std::size_t allocations = 0;
    int accepted = 0;

    std::thread live (
        [&]
        {
            const testing_support::ScopedAllocationCounter counter;

            for (int i = 0; i < 6; ++i)
                accepted += mailbox.post (path) ? 1 : 0;

            allocations = counter.getNumAllocations();
        });
    live.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (accepted, 4);
    EXPECT_EQ (mailbox.getNumDropped(), 2);

    mailbox.deliverNow();
    EXPECT_EQ (received, std::vector<juce::String> (4, path));

    // Emptied, it takes values again.
    EXPECT_TRUE (mailbox.post (path));
}

TEST (MessageThreadMailbox, AMailboxGoneBeforeItsWakeUpDeliversNothing)
{
    int delivered = 0;

    {
        MessageThreadMailbox<int, 4> mailbox ([&] (int) { ++delivered; });
        mailbox.post (1);
    }

    // Both mailboxes count into the same variable. The second one's delivery shows that the loop
    // has run, and a total of 1 shows that the first added nothing.
    MessageThreadMailbox<int, 4> other ([&] (int) { ++delivered; });
    other.post (2);
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return delivered > 0; }));
    EXPECT_EQ (delivered, 1);
}
