/*
 * Retires objects through a deleter and follows each one through three steps: prepared when it is
 * scheduled, released by a task on the device thread, deleted by a later sweep on the message
 * thread. Each object writes its steps into a shared journal together with the thread they ran on.
 * Most tests move the clock and run the device thread's tasks by hand to fix the order; the last
 * ones use real device threads and check which thread did what. Two cases cover what happens when
 * no task can be queued or no deleter exists.
 */
#include "core/SafeDeleter.h"
#include "engine/KorvelEngine.h"
#include "support/EngineTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
/** What happened to the retired objects, in order, and on which thread. */
struct DeletionJournal
{
    // The thread is kept beside the event because the tests with real threads check where a step
    // ran as well as when.
    struct Entry
    {
        std::string what;
        juce::Thread::ThreadID thread;
    };

    void note (std::string what)
    {
        // With a real device thread, releases are noted there while the test's thread notes
        // preparations and deletions.
        const std::lock_guard<std::mutex> lock (mutex);
        entries.push_back ({ std::move (what), juce::Thread::getCurrentThreadId() });
    }

    std::vector<std::string> events()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<std::string> result;
        for (auto& e : entries)
            result.push_back (e.what);
        return result;
    }

    std::mutex mutex;
    std::vector<Entry> entries;
};

// Shares ownership of the journal, because its destructor still writes to it and may run after the
// test has let go of its own pointer.
class Retiree final : public SafelyDeleted
{
public:
    Retiree (std::string nameToUse, std::shared_ptr<DeletionJournal> journalToUse)
        : name (std::move (nameToUse)),
          journal (std::move (journalToUse))
    {
    }

    ~Retiree() override { journal->note (name + " deleted"); }

    void prepareForDeletion() override
    {
        // The override replaces the base's step, so it has to call it before noting its own.
        SafelyDeleted::prepareForDeletion();
        journal->note (name + " prepared");
    }

    void releaseOnDeviceThread() override { journal->note (name + " released"); }

    const std::string name;
    std::shared_ptr<DeletionJournal> journal;
};

class SafeDeleterTest : public EngineTest
{
protected:
    // Returns a weak pointer, and the local shared one ends with the call. What keeps the object
    // alive from then on is the deleter, so expired() tells when the deleter has let it go.
    std::weak_ptr<Retiree> retire (const std::string& name)
    {
        auto object = std::make_shared<Retiree> (name, journal);
        engine->deleter().scheduleForDeletion (object);
        return object;
    }

    std::shared_ptr<DeletionJournal> journal = std::make_shared<DeletionJournal>();
};
} // namespace

TEST_F (SafeDeleterTest, AnObjectIsDeletedOnlyAtTheFirstSweepAfterItsReleaseTaskRan)
{
    auto object = retire ("a");
    EXPECT_EQ (object.lock()->getDeletionState(), SafelyDeleted::scheduled);

    // The release task is queued but has not run, so no sweep in this time may delete the object,
    // however many there are.
    advance (3000); // sweeps while the device thread is busy elsewhere
    ASSERT_FALSE (object.expired());
    EXPECT_EQ (journal->events(), std::vector<std::string> { "a prepared" });

    // The release alone does not delete: the object stays until the next sweep finds it released.
    drainDeviceThread();
    ASSERT_FALSE (object.expired());
    EXPECT_EQ (object.lock()->getDeletionState(), SafelyDeleted::released);

    advance (SafeDeleter::sweepIntervalMs);
    EXPECT_TRUE (object.expired());
    EXPECT_EQ (journal->events(), (std::vector<std::string> { "a prepared", "a released", "a deleted" }));
    EXPECT_EQ (engine->deleter().getNumScheduled(), 0);
}

TEST_F (SafeDeleterTest, ObjectsAreReleasedInSchedulingOrderAndSweptTogether)
{
    // Declarators in one declaration are initialised from left to right, so the objects are
    // scheduled as a, b, c.
    auto a = retire ("a"), b = retire ("b"), c = retire ("c");
    drainDeviceThread();
    advance (SafeDeleter::sweepIntervalMs);

    EXPECT_EQ (journal->events(),
               (std::vector<std::string> { "a prepared", "b prepared", "c prepared", "a released", "b released",
                                           "c released", "a deleted", "b deleted", "c deleted" }));
}

TEST_F (SafeDeleterTest, AnObjectHeldElsewhereDiesWithItsLastHolder)
{
    auto tile = std::make_shared<Retiree> ("a", journal);
    engine->deleter().scheduleForDeletion (tile);
    drainDeviceThread();
    advance (SafeDeleter::sweepIntervalMs);

    // The sweep gives up the deleter's share whether or not others remain. The two events are the
    // preparation and the release; the deletion waits for the test's own pointer.
    EXPECT_EQ (engine->deleter().getNumScheduled(), 0);
    EXPECT_EQ (journal->events().size(), 2u);

    tile.reset();
    EXPECT_EQ (journal->events().back(), "a deleted");
}

TEST_F (SafeDeleterTest, AfterTheDeviceThreadStoppedAnObjectIsReleasedAtOnceAndDeletedByTheSweep)
{
    // With the queue shut down, scheduling runs the release itself instead of posting it. The
    // deletion is still left to the sweep.
    manager().shutdownTaskQueue();
    auto object = retire ("a");
    EXPECT_EQ (journal->events(), std::vector<std::string> ({ "a prepared", "a released" }));
    ASSERT_FALSE (object.expired());

    advance (SafeDeleter::sweepIntervalMs);
    EXPECT_TRUE (object.expired());
    EXPECT_EQ (engine->deleter().getNumScheduled(), 0);
}

// An engine made without a deleter (the core alone) and with no device thread: nothing is left to retire to.
TEST (SafeDeleterOfACoreEngine, AnObjectRetiredWithoutADeleterIsReleasedAndDeletedAtOnce)
{
    Engine core;
    ASSERT_EQ (core.find<SafeDeleter>(), nullptr);
    auto journal = std::make_shared<DeletionJournal>();

    // The only pointer is a temporary that ends with this statement, so the deletion is in the
    // journal by the next line if nothing else has kept the object.
    SafeDeleter::retire (core, std::make_shared<Retiree> ("a", journal));
    EXPECT_EQ (journal->events(), std::vector<std::string> ({ "a prepared", "a released", "a deleted" }));
}

TEST_F (SafeDeleterTest, SchedulingNothingIsHarmless)
{
    engine->deleter().scheduleForDeletion (nullptr);
    drainDeviceThread();
    EXPECT_EQ (engine->deleter().getNumScheduled(), 0);
}

//==============================================================================
class SafeDeleterOnDeviceThreadTest : public DeviceThreadTest
{
};

// Sweeps race the real device thread's release tasks: whichever way they
// meet, an object is released there and deleted here.
TEST_F (SafeDeleterOnDeviceThreadTest, ObjectsAreReleasedOnTheDeviceThreadAndDeletedOnTheMessageThread)
{
    auto journal = std::make_shared<DeletionJournal>();
    auto& deleter = engine->deleter();
    constexpr int count = 300;

    for (int i = 0; i < count; ++i)
        deleter.scheduleForDeletion (std::make_shared<Retiree> (std::to_string (i), journal));

    // Sweep as fast as possible while the device thread works through the tasks.
    while (deleter.getNumScheduled() > 0)
        deleter.timerCallback();

    // Taken on the thread that ran the sweeps above, which is where each deletion has to be noted.
    const auto messageThread = juce::Thread::getCurrentThreadId();
    int released = 0, deleted = 0;

    for (auto& e : journal->entries)
    {
        if (e.what.ends_with (" released"))
        {
            ++released;
            EXPECT_NE (e.thread, messageThread) << e.what;
        }
        else if (e.what.ends_with (" deleted"))
        {
            ++deleted;
            EXPECT_EQ (e.thread, messageThread) << e.what;
        }
    }

    EXPECT_EQ (released, count);
    EXPECT_EQ (deleted, count);
}

TEST (SafeDeleterOfTwoEngines, AnObjectIsReleasedOnTheDeviceThreadOfTheEngineThatRetiredIt)
{
    auto journal = std::make_shared<DeletionJournal>();
    KorvelEngine first (Engine::Options { .runsDeviceThread = true });
    // Both engines live at once. A release sent to the engine made last, rather than to the one
    // named in the call, would put "a" on the wrong thread.
    KorvelEngine second (Engine::Options { .runsDeviceThread = true }); // made last
    const std::pair<Engine*, std::string> retiring[] = { { &first, "a" }, { &second, "b" } };
    std::map<std::string, juce::Thread::ThreadID> threadOfEngine;

    for (const auto& [engine, name] : retiring)
    {
        ASSERT_NE (engine->find<DeviceManager>(), nullptr);
        SafeDeleter::retire (*engine, std::make_shared<Retiree> (name, journal));

        // Tasks run in order: once this one has run, so has the release.
        auto done = std::make_shared<juce::WaitableEvent>();
        // The map entry is made on this thread before the task is posted, and std::map keeps
        // references to its entries good as more are added. The event is shared with the task, and
        // waiting for it makes the thread id written there readable here.
        engine->postToDeviceThread (
            [done, &thread = threadOfEngine[name]]
            {
                thread = juce::Thread::getCurrentThreadId();
                done->signal();
            });
        ASSERT_TRUE (done->wait (5000));
    }

    EXPECT_NE (threadOfEngine["a"], threadOfEngine["b"]);
    // Only the releases are certain by now. Preparations are in the journal as well, and deletions
    // depend on whether a sweep has come by, so other events are allowed.
    EXPECT_THAT (journal->events(), testing::IsSupersetOf ({ "a released", "b released" }));

    // Taken after events() has returned, since that call locks the same mutex and a std::mutex
    // cannot be locked twice by one thread. The engines are still running and may add entries.
    const std::lock_guard<std::mutex> lock (journal->mutex);

    for (const auto& entry : journal->entries)
        if (entry.what.ends_with (" released"))
        {
            // The first character of the event is the object's name, and so the key of its engine:
            // "a released" gives "a".
            EXPECT_EQ (entry.thread, threadOfEngine[entry.what.substr (0, 1)]) << entry.what;
        }
}
