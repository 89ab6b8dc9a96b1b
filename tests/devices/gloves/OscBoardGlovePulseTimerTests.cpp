/*
 * Checks the thread that sends vibration pulses to an OscBoard, over a loopback UDP connection. A
 * subclass replaces the timed pause after each pulse by one that records the requested length and
 * blocks until the test releases it. A test therefore starts a run, waits for the nth pause,
 * changes something while the thread stands still, and then lets it go on.
 */
#include "core/Engine.h"
#include "devices/gloves/OscBoard.h"
#include "devices/gloves/OscBoardGlovePulseTimer.h"
#include "engine/KorvelEngine.h"
#include "support/LoopbackOscBoard.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace
{
/** Pauses only as long as the test lets it, and records how long it was asked to. */
class SteppedPulseTimer final : public OscBoardGlovePulseTimer
{
public:
    using OscBoardGlovePulseTimer::OscBoardGlovePulseTimer;
    // The thread may be blocked in the override below, which uses this class's members, so it has
    // to be released and stopped before they are destroyed.
    ~SteppedPulseTimer() override
    {
        release (1000);
        stop();
    }

    /** Lets the thread through this many more pauses. */
    void release (int pauses)
    {
        {
            const std::lock_guard<std::mutex> l (lock);
            allowed += pauses;
        }

        changed.notify_all();
    }

    /** Waits until the thread is in its nth pause. */
    bool waitForPause (int n)
    {
        std::unique_lock<std::mutex> l (lock);
        // Counts the pauses entered since the timer was made, over all runs, and gives up with
        // false after five seconds.
        return changed.wait_for (l, std::chrono::seconds (5), [&] { return (int) pauses.size() >= n; });
    }

    std::vector<int> getPauses()
    {
        const std::lock_guard<std::mutex> l (lock);
        return pauses;
    }

private:
    void pauseAfterPulse (int milliseconds) override
    {
        // The pause is recorded before the wait, so the test can see the thread standing in it.
        // Both sides wait on the same condition variable, hence notify_all. Each pause uses up one
        // release.
        std::unique_lock<std::mutex> l (lock);
        pauses.push_back (milliseconds);
        changed.notify_all();
        changed.wait (l, [&] { return allowed > 0; });
        --allowed;
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> pauses;
    int allowed = 0;
};

class PulseTimerTest : public ::testing::Test
{
protected:
    PulseTimerTest() { EXPECT_TRUE (board.connect ("127.0.0.1", peer.getListenPort(), receivePort)); }

    std::vector<std::string> addressesReceived()
    {
        std::vector<std::string> addresses;

        for (auto& m : peer.getReceived())
        {
            addresses.push_back (m.getAddress());
            EXPECT_EQ (m.getArgument (0).getInt32(), 250);
        }

        return addresses;
    }

    int receivePort = LoopbackOscBoard::findFreeUdpPort();
    LoopbackOscBoard peer;
    KorvelEngine engine;
    OscBoard board { engine };
    // Declared last and so destroyed first, while the board it sends through still exists.
    SteppedPulseTimer timer { board };
};

const std::string out8 = "/outputs/pulse/width/8", out9 = "/outputs/pulse/width/9";
} // namespace

TEST_F (PulseTimerTest, ThreePulsesGoToOutputsEightAndNineWithAPauseOf500AfterEach)
{
    timer.startPulses (3);

    ASSERT_TRUE (timer.waitForPause (1));
    ASSERT_TRUE (peer.waitForAddress (out9, 1));
    EXPECT_EQ (addressesReceived(), (std::vector<std::string> { out8, out9 })) << "the first pulse at once";

    // Covers the pause the thread is in and the two still to come.
    timer.release (3);
    ASSERT_TRUE (peer.waitForAddress (out9, 3));
    ASSERT_TRUE (timer.waitForPause (3));
    timer.stop();

    EXPECT_EQ (addressesReceived(), (std::vector<std::string> { out8, out9, out8, out9, out8, out9 }));
    EXPECT_EQ (timer.getPauses(), (std::vector<int> { 500, 500, 500 }));
    EXPECT_EQ (timer.getPulsesRemaining(), 0);
}

TEST_F (PulseTimerTest, StoppingEndsTheRunBeforeTheNextPulse)
{
    timer.startPulses (3);
    ASSERT_TRUE (timer.waitForPause (1));

    // The exit signal must come before the release, or the thread could wake and send another
    // pulse. One of three pulses is out, so two remain.
    timer.signalThreadShouldExit();
    timer.release (1);
    ASSERT_TRUE (timer.waitForThreadToExit (5000));

    ASSERT_TRUE (peer.waitForAddress (out9, 1));
    EXPECT_EQ (addressesReceived().size(), 2u);
    EXPECT_EQ (timer.getPulsesRemaining(), 2);
}

TEST_F (PulseTimerTest, NewRequestWhileRunningReplacesTheCountAndOneAfterARunStartsAnother)
{
    timer.startPulses (5);
    ASSERT_TRUE (timer.waitForPause (1));
    // Replaces the four still due by one: two pulses in all, each to two outputs, make the four
    // messages counted below.
    timer.startPulses (1); // the thread goes on with one more
    timer.release (2);
    ASSERT_TRUE (timer.waitForPause (2));
    ASSERT_TRUE (timer.waitForThreadToExit (5000));
    ASSERT_TRUE (peer.waitForAddress (out9, 2));
    EXPECT_EQ (addressesReceived().size(), 4u);

    timer.startPulses (1);
    // The third pause overall is the first of this run.
    ASSERT_TRUE (timer.waitForPause (3));
    timer.release (1);
    ASSERT_TRUE (timer.waitForThreadToExit (5000));
    ASSERT_TRUE (peer.waitForAddress (out9, 3));
    EXPECT_EQ (addressesReceived().size(), 6u);
}

TEST_F (PulseTimerTest, NothingIsSentWhileTheBoardIsDisconnected)
{
    board.disconnect();
    timer.startPulses (1);
    // The run still goes through its pause; only the sending is left out.
    ASSERT_TRUE (timer.waitForPause (1));
    timer.release (1);
    ASSERT_TRUE (timer.waitForThreadToExit (5000));

    EXPECT_TRUE (peer.getReceived().empty());
}
