/*
 * Tests deferred freeing: objects that are retired stay alive until the read sections open at that
 * time have closed, and a later reclaim call then frees them. The first tests step through this on
 * one thread, using a flag set by a deleter to see the moment of freeing. The last runs readers, a
 * writer and a reclaiming thread together, and checks that no reader meets an object already
 * marked as freed.
 */
#include "core/GracePeriodReclaimer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
/** An object whose freeing shows in a flag that outlives it. */
std::shared_ptr<const void> tracked (std::shared_ptr<bool> freed)
{
    // The deleter holds its own share of the flag, so the flag can be written and read whenever
    // the object goes.
    return std::shared_ptr<const int> (new int (0),
                                       [freed] (const int* p)
                                       {
                                           *freed = true;
                                           delete p;
                                       });
}
} // namespace

TEST (GracePeriodReclaimer, FreesWhatWasRetiredOnlyOnceTheSectionsOpenAtThatTimeHaveEnded)
{
    GracePeriodReclaimer reclaimer;
    auto freed = std::make_shared<bool> (false);

    {
        const GracePeriodReclaimer::ReadSection reader (reclaimer);
        reclaimer.retire (tracked (freed));

        // Called twice because repeated calls must not wear down the wait: the reader is still
        // open, so the object stays however often this is tried. False means that something is
        // still retired.
        EXPECT_FALSE (reclaimer.reclaim());
        EXPECT_FALSE (reclaimer.reclaim());
        EXPECT_FALSE (*freed);
        EXPECT_EQ (reclaimer.getNumRetired(), 1);
    }

    EXPECT_TRUE (reclaimer.reclaim());
    EXPECT_TRUE (*freed);
    EXPECT_EQ (reclaimer.getNumRetired(), 0);
}

TEST (GracePeriodReclaimer, WithoutReadersOneCallFrees)
{
    GracePeriodReclaimer reclaimer;
    auto freed = std::make_shared<bool> (false);
    reclaimer.retire (tracked (freed));
    // Retiring null is allowed and leaves nothing behind, as the true result of the next call
    // shows.
    reclaimer.retire (nullptr);

    EXPECT_TRUE (reclaimer.reclaim());
    EXPECT_TRUE (*freed);
}

TEST (GracePeriodReclaimer, ReadersWhoCameLaterNeverHoldBackAnEarlierBatch)
{
    GracePeriodReclaimer reclaimer;
    auto first = std::make_shared<bool> (false);
    auto second = std::make_shared<bool> (false);

    auto early = std::make_unique<GracePeriodReclaimer::ReadSection> (reclaimer);
    reclaimer.retire (tracked (first));
    reclaimer.reclaim(); // the first batch now waits for the early reader only

    reclaimer.retire (tracked (second));
    auto late = std::make_unique<GracePeriodReclaimer::ReadSection> (reclaimer);

    early.reset();
    // False because the second batch still waits for the late reader, though this same call frees
    // the first batch.
    EXPECT_FALSE (reclaimer.reclaim());
    EXPECT_TRUE (*first);
    EXPECT_FALSE (*second) << "retired before the late reader ended";

    late.reset();
    EXPECT_TRUE (reclaimer.reclaim());
    EXPECT_TRUE (*second);
}

TEST (GracePeriodReclaimer, DestructionFreesWhatIsStillRetired)
{
    auto freed = std::make_shared<bool> (false);

    {
        GracePeriodReclaimer reclaimer;
        reclaimer.retire (tracked (freed));
    }

    EXPECT_TRUE (*freed);
}

// Readers follow a published pointer while a writer replaces it and the
// reclaimer frees the old ones. A freed object is marked rather than returned
// to the heap, so a reader that reaches one fails the test in any build.
TEST (GracePeriodReclaimer, NoReaderEverSeesAFreedObject)
{
    struct Slot
    {
        std::atomic<bool> freed { false };
        std::atomic<int> value { 0 };
    };

    constexpr int numVersions = 2000;
    std::vector<Slot> slots ((size_t) numVersions);
    GracePeriodReclaimer reclaimer;
    std::atomic<Slot*> published { &slots[0] };
    std::atomic<bool> writing { true };
    std::atomic<int> freedSeen { 0 };
    std::atomic<long> reads { 0 };

    std::vector<std::thread> readers;

    for (int r = 0; r < 3; ++r)
        readers.emplace_back (
            [&]
            {
                while (writing.load())
                {
                    // The section opens before the pointer is loaded. In the other order, the slot
                    // could be retired and freed between the load and the opening.
                    const GracePeriodReclaimer::ReadSection section (reclaimer);
                    auto* slot = published.load (std::memory_order_acquire);

                    // Looks at the slot several times within one section, to give a premature
                    // freeing time to show. The value must equal the slot's index, which also
                    // catches a slot published before it was filled.
                    for (int i = 0; i < 8; ++i)
                        if (slot->freed.load() || slot->value.load() != (int) (slot - slots.data()))
                            ++freedSeen;

                    ++reads;
                }
            });

    std::thread reclaiming (
        [&]
        {
            while (writing.load())
            {
                reclaimer.reclaim();
                std::this_thread::yield();
            }
        });

    // Readers read throughout, and however busy they are the reclaimer keeps
    // up: every few versions the writer waits for more reads and for the
    // retired versions to be freed.
    long readsBefore = 0;
    bool stalled = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    // Gives up at the shared deadline, so a stall fails the test instead of hanging it; the
    // condition is tried once more at the end to give the result.
    const auto waitFor = [&] (auto condition)
    {
        while (! condition() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();

        return condition();
    };

    for (int v = 1; v < numVersions; ++v)
    {
        // True for versions 1, 17, 33 and so on. With fewer than 32 retired at a check and 16 more
        // before the next, at most 47 are ever waiting.
        if ((v & 15) == 1)
        {
            if (! waitFor ([&] { return reads.load() > readsBefore && reclaimer.getNumRetired() < 32; }))
            {
                stalled = true;
                break;
            }

            readsBefore = reads.load();
        }

        auto& next = slots[(size_t) v];
        // Stored before the exchange, whose release pairs with the readers' acquire, so whoever
        // sees the new pointer sees its value too.
        next.value.store (v);
        auto* old = published.exchange (&next, std::memory_order_acq_rel);
        // The vector owns the slots, so this deleter marks the slot and releases no memory.
        reclaimer.retire (std::shared_ptr<const void> (old, [] (const void* p)
                                                       { static_cast<Slot*> (const_cast<void*> (p))->freed = true; }));
    }

    // Ends both kinds of loop, and must come before the joins; it is reached after a stall as
    // well, so the threads are joined before the assertion can leave the test.
    writing = false;

    for (auto& t : readers)
        t.join();

    reclaiming.join();

    ASSERT_FALSE (stalled) << "the readers or the reclaimer stopped";
    EXPECT_EQ (freedSeen.load(), 0);
    // With the readers joined no section is open, so a single call frees what is left.
    EXPECT_TRUE (reclaimer.reclaim());
    // Slot 1998 was the last to be replaced and retired, while slot 1999 is still published and so
    // was never retired.
    EXPECT_TRUE (slots[(size_t) numVersions - 2].freed.load());
    EXPECT_FALSE (slots[(size_t) numVersions - 1].freed.load());
}
