#include "core/DeviceEventSignal.h"
#include "core/DeviceThread.h"
#include "core/UniqueIds.h"
#include "model/SceneNode.h"
#include "support/AllocationCounter.h"
#include "support/LayeredPatchSizes.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
/** Every value a node receives, in arrival order across all nodes. */
struct Arrival
{
    std::string node;
    int port;
    float value;

    bool operator== (const Arrival& other) const
    {
        return node == other.node && port == other.port && value == other.value;
    }
};

std::ostream& operator<< (std::ostream& os, const Arrival& a)
{
    return os << a.node << ":" << a.port << "=" << a.value;
}

struct Activity
{
    int port;
    bool active;
    juce::int64 time;
};

/** A node that records what reaches it and, like a processor, may pass values on out of every send port. */
class TestNode final : public SceneNode
{
public:
    TestNode (Clock& clockToUse, UniqueIds& ids, std::string nameToUse, int numReceive, int numSend,
              std::vector<Arrival>* logToUse, bool forwards = false)
        : clock (clockToUse),
          name (std::move (nameToUse)),
          log (logToUse),
          forwardsValues (forwards),
          id (ids.next())
    {
        createPorts (clockToUse, numReceive, numSend);
    }

    juce::int64 getUniqueId() const override { return id; }

    void processInputValue (int port, float value) override
    {
        if (log != nullptr)
            log->push_back ({ name, port, value });

        if (forwardsValues)
            for (int i = 0; i < getNumSendPorts(); ++i)
                sendOutputValue (i, value);
    }

    void outputActivityChanged (int port, bool active) override
    {
        activity.push_back ({ port, active, clock.currentTimeMillis() });
    }

    void deliveryCut() noexcept override { ++cuts; }

    /** Connects send port `from` of this node to receive port `to` of another. */
    void cord (int from, TestNode& other, int to = 0) { connectSendPort (from, other.getReceivePort (to)); }

    Clock& clock;
    const std::string name;
    std::vector<Arrival>* log;
    const bool forwardsValues;
    const juce::int64 id;
    std::vector<Activity> activity;
    int cuts = 0; // values this node sent that were cut short on their way
};

class SceneNodeTest : public ::testing::Test
{
protected:
    void TearDown() override { testing_support::pumpMessages(); }

    std::unique_ptr<TestNode> source (std::string name = "src", int sendPorts = 1)
    {
        return std::make_unique<TestNode> (clock, ids, std::move (name), 0, sendPorts, &log);
    }

    std::unique_ptr<TestNode> sink (std::string name, int receivePorts = 1)
    {
        return std::make_unique<TestNode> (clock, ids, std::move (name), receivePorts, 0, &log);
    }

    std::unique_ptr<TestNode> processor (std::string name, int receivePorts = 1, int sendPorts = 1)
    {
        return std::make_unique<TestNode> (clock, ids, std::move (name), receivePorts, sendPorts, &log, true);
    }

    /**
        Layers of two processors, each feeding both processors of the next
        layer, between a source and a sink: a value reaches the last layer
        along a number of paths that doubles with every layer.
    */
    struct LayeredPatch
    {
        std::unique_ptr<TestNode> in, out;
        std::vector<std::unique_ptr<TestNode>> processors;
    };

    LayeredPatch layeredPatch (int layers)
    {
        LayeredPatch patch { source(), sink ("out"), {} };

        for (int i = 0; i < 2 * layers; ++i)
            patch.processors.push_back (processor ("p" + std::to_string (i)));

        for (size_t i = 0; i < 2; ++i)
            patch.in->cord (0, *patch.processors[i]);

        for (size_t layer = 0; layer + 1 < (size_t) layers; ++layer)
            for (size_t from = 0; from < 2; ++from)
                for (size_t to = 0; to < 2; ++to)
                    patch.processors[2 * layer + from]->cord (0, *patch.processors[2 * (layer + 1) + to]);

        for (size_t i = patch.processors.size() - 2; i < patch.processors.size(); ++i)
            patch.processors[i]->cord (0, *patch.out);

        return patch;
    }

    size_t arrivalsAt (const std::string& node) const
    {
        return (size_t) std::count_if (log.begin(), log.end(), [&] (const Arrival& a) { return a.node == node; });
    }

    ManualClock clock;
    UniqueIds ids { clock };
    std::vector<Arrival> log;
};
} // namespace

TEST_F (SceneNodeTest, ValuesTravelOnlyAlongTheCordsOfTheirPort)
{
    auto in = source ("in", 2);
    auto main = sink ("main"), alt = sink ("alt", 3);
    in->cord (0, *main);
    in->cord (1, *alt, 2);

    in->sendOutputValue (1, 0.5f);
    in->sendOutputValue (0, 0.25f);
    EXPECT_EQ (log, (std::vector<Arrival> { { "alt", 2, 0.5f }, { "main", 0, 0.25f } }));

    log.clear();
    in->sendOutputValue (2, 1.0f);
    in->sendOutputValue (-1, 1.0f);
    in->connectSendPort (5, main->getReceivePort (0));
    in->connectSendPort (0, alt->getReceivePort (3)); // no such receive port: an empty cord
    in->sendOutputValue (0, 0.75f);
    EXPECT_EQ (log, (std::vector<Arrival> { { "main", 0, 0.75f } }));
    EXPECT_EQ (main->getReceivePort (1), nullptr);
    EXPECT_EQ (main->getReceivePort (-1), nullptr);
}

TEST_F (SceneNodeTest, ConnectingTwiceDeliversOnceAndOneDisconnectRemovesTheCord)
{
    auto in = source();
    auto out = sink ("out");
    in->cord (0, *out);
    in->cord (0, *out);
    EXPECT_EQ (in->getSendPort (0)->getNumConnections(), 1);

    in->sendOutputValue (0, 1.0f);
    EXPECT_EQ (log.size(), 1u);

    in->disconnectSendPort (0, out->getReceivePort (0));
    in->sendOutputValue (0, 2.0f);
    EXPECT_EQ (log.size(), 1u);
}

TEST_F (SceneNodeTest, DeliveryRunsDepthFirstInConnectionOrder)
{
    auto in = source();
    auto first = processor ("first"), second = processor ("second");
    auto outA = sink ("outA"), outB = sink ("outB");
    in->cord (0, *first);
    in->cord (0, *outB);
    first->cord (0, *second);
    second->cord (0, *outA);

    in->sendOutputValue (0, 0.5f);
    EXPECT_EQ (log, (std::vector<Arrival> {
                        { "first", 0, 0.5f }, { "second", 0, 0.5f }, { "outA", 0, 0.5f }, { "outB", 0, 0.5f } }));
}

TEST_F (SceneNodeTest, DisconnectAllSendPortsEmptiesEveryPort)
{
    auto in = source ("in", 2);
    auto out = sink ("out");
    in->cord (0, *out);
    in->cord (1, *out);
    in->disconnectAllSendPorts();

    in->sendOutputValue (0, 1.0f);
    in->sendOutputValue (1, 1.0f);
    EXPECT_TRUE (log.empty());
}

// A loop of cords must end: a delivery reaching a node already on its path is dropped there.
TEST_F (SceneNodeTest, ALoopOfCordsDeliversOnceToEachNodeOnIt)
{
    struct Case
    {
        const char* loop;
        int loopLength; // processors on the loop; the last one's output goes back to the first
    };

    for (auto c : { Case { "onto itself", 1 }, Case { "two nodes", 2 }, Case { "three nodes", 3 } })
    {
        SCOPED_TRACE (c.loop);
        log.clear();
        auto in = source();
        auto out = sink ("out");
        std::vector<std::unique_ptr<TestNode>> ring;

        for (int i = 0; i < c.loopLength; ++i)
            ring.push_back (processor ("p" + std::to_string (i), 1, 2));

        for (int i = 0; i < c.loopLength; ++i)
            ring[(size_t) i]->cord (0, *ring[(size_t) (i + 1) % ring.size()]);

        ring.back()->cord (1, *out);
        in->cord (0, *ring.front());

        in->sendOutputValue (0, 0.5f);

        std::vector<Arrival> expected;
        for (int i = 0; i < c.loopLength; ++i)
            expected.push_back ({ "p" + std::to_string (i), 0, 0.5f });
        expected.push_back ({ "out", 0, 0.5f });
        EXPECT_EQ (log, expected);

        // The next value goes round again: nothing is left marked as on the path.
        log.clear();
        in->sendOutputValue (0, 0.25f);
        EXPECT_EQ (log.size(), expected.size());
    }
}

TEST_F (SceneNodeTest, ALoopBackToTheSendingNodeEndsBeforeReachingIt)
{
    auto a = processor ("a"), b = processor ("b");
    a->cord (0, *b);
    b->cord (0, *a);

    a->sendOutputValue (0, 1.0f);
    EXPECT_EQ (log, (std::vector<Arrival> { { "b", 0, 1.0f } }));
}

TEST_F (SceneNodeTest, ANodeReachedAlongTwoBranchesGetsTheValueTwice)
{
    auto in = source();
    auto left = processor ("left"), right = processor ("right");
    auto join = sink ("join", 2);
    in->cord (0, *left);
    in->cord (0, *right);
    left->cord (0, *join, 0);
    right->cord (0, *join, 1);

    in->sendOutputValue (0, 0.5f);
    EXPECT_EQ (log, (std::vector<Arrival> {
                        { "left", 0, 0.5f }, { "join", 0, 0.5f }, { "right", 0, 0.5f }, { "join", 1, 0.5f } }));
}

TEST_F (SceneNodeTest, AChainDeeperThanTheLimitEndsWithoutReachingItsEnd)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer follows at most 64 locks held at once, and every node of the chain holds one";
#endif

    auto in = source();
    std::vector<std::unique_ptr<TestNode>> chain;

    for (int i = 0; i < SceneNode::maxDeliveryDepth + 4; ++i)
        chain.push_back (processor ("p" + std::to_string (i)));

    in->cord (0, *chain.front());
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i]->cord (0, *chain[i + 1]);

    in->sendOutputValue (0, 1.0f);
    ASSERT_FALSE (log.empty());
    EXPECT_EQ (log.front().node, "p0");
    EXPECT_LT (log.size(), chain.size());
    EXPECT_EQ (in->cuts, 1) << "the sender is told that its value did not get all the way";
}

// Ten layers of cross-wired pairs already multiply a value 1,024 times; forty would keep the device thread busy for
// ever. One value must cost a bounded amount of work, whatever the wiring, and its sender is told once per value.
TEST_F (SceneNodeTest, AValueAlongPathsThatDoubleWithEveryLayerCostsBoundedWork)
{
    for (const int layers : layeredPatchSizes)
    {
        SCOPED_TRACE (std::to_string (layers) + " layers");
        log.clear();
        auto patch = layeredPatch (layers);

        patch.in->sendOutputValue (0, 1.0f);

        // Uncut, ten layers alone make 2,046 arrivals at the processors and 2,048 at the sink.
        EXPECT_LT (log.size(), 2048u);
        EXPECT_GT (arrivalsAt ("out"), 0u) << "the value still gets through along its first paths";
        EXPECT_EQ (patch.in->cuts, 1);

        // The next value has the whole allowance again, and is cut again.
        const auto firstValue = log.size();
        patch.in->sendOutputValue (0, 2.0f);
        EXPECT_EQ (log.size(), 2 * firstValue);
        EXPECT_EQ (patch.in->cuts, 2);
    }
}

// What a real scene sends must not change: fan-out to many outputs, several paths joining, values from two sources.
TEST_F (SceneNodeTest, OrdinaryFanOutAndFanInSendEveryValueAndCutNothing)
{
    // One input to three outputs; a two-input node fed by two inputs.
    auto a = source ("a"), b = source ("b");
    auto out1 = sink ("out1"), out2 = sink ("out2"), out3 = sink ("out3"), both = sink ("both", 2);
    a->cord (0, *out1);
    a->cord (0, *out2);
    a->cord (0, *out3);
    a->cord (0, *both, 0);
    b->cord (0, *both, 1);

    a->sendOutputValue (0, 0.5f);
    b->sendOutputValue (0, 0.25f);
    EXPECT_EQ (log, (std::vector<Arrival> { { "out1", 0, 0.5f },
                                            { "out2", 0, 0.5f },
                                            { "out3", 0, 0.5f },
                                            { "both", 0, 0.5f },
                                            { "both", 1, 0.25f } }));

    // A large scene: one input through eight processors, each feeding the same sixty-four outputs.
    log.clear();
    auto in = source();
    std::vector<std::unique_ptr<TestNode>> processors, outputs;

    for (int i = 0; i < 64; ++i)
        outputs.push_back (sink ("o" + std::to_string (i)));

    for (int i = 0; i < 8; ++i)
    {
        processors.push_back (processor ("p" + std::to_string (i)));
        in->cord (0, *processors.back());

        for (auto& output : outputs)
            processors.back()->cord (0, *output);
    }

    in->sendOutputValue (0, 1.0f);
    EXPECT_EQ (log.size(), 8u + 8u * 64u);
    EXPECT_EQ (arrivalsAt ("o63"), 8u);

    EXPECT_EQ (a->cuts + b->cuts + in->cuts, 0);
}

// The engine stopping its device thread must not wait for a delivery: what is left of it is dropped, not reported.
TEST_F (SceneNodeTest, ADeliveryOnADeviceThreadBeingStoppedEndsThere)
{
    /** A processor that holds the value until its device thread is being stopped, then passes it on. */
    class HoldingNode final : public SceneNode
    {
    public:
        explicit HoldingNode (Clock& clock) { createPorts (clock, 1, 1); }
        juce::int64 getUniqueId() const override { return 1; }

        void processInputValue (int, float value) override
        {
            if (! holds)
            {
                sendOutputValue (0, value);
                return;
            }

            holding = true;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);

            while (! DeviceThread::isCallingThreadStopping() && std::chrono::steady_clock::now() < end)
                std::this_thread::yield();

            sawStop = DeviceThread::isCallingThreadStopping();
            sendOutputValue (0, value);
        }

        bool holds = true;
        std::atomic<bool> holding { false };
        bool sawStop = false;
    };

    auto in = source();
    HoldingNode holder (clock);
    auto out = sink ("out");
    in->connectSendPort (0, holder.getReceivePort (0));
    holder.connectSendPort (0, out->getReceivePort (0));

    DeviceEventSignal events;
    DeviceThread thread (Clock::system(), events, {});
    thread.start();
    thread.call ([&] { in->sendOutputValue (0, 1.0f); });

    while (! holder.holding.load())
        std::this_thread::yield();

    thread.stop();
    EXPECT_TRUE (holder.sawStop);
    EXPECT_TRUE (log.empty()) << "the value went on past the stop";
    EXPECT_EQ (in->cuts, 0);
    EXPECT_FALSE (DeviceThread::isCallingThreadStopping());

    // Stopped, the same patch delivers again on the thread that runs the engine's work now.
    holder.holds = false;
    thread.shutdownTaskQueue();
    thread.call ([&] { in->sendOutputValue (0, 1.0f); });
    EXPECT_EQ (log.size(), 1u);
}

TEST_F (SceneNodeTest, DeliveryAllocatesNothingOnceThePortsAreActive)
{
    auto in = source();
    auto a = processor ("a"), b = processor ("b", 1, 2);
    auto out = std::make_unique<TestNode> (clock, ids, "out", 1, 0, nullptr);
    in->cord (0, *a);
    a->cord (0, *b);
    b->cord (0, *a); // a loop, dropped on the way
    b->cord (1, *out);

    in->sendOutputValue (0, 0.0f); // the first send of a burst posts the activity report

    log.clear();
    log.reserve (2000);

    {
        const testing_support::ScopedAllocationCounter probe;
        int* volatile allocated = new int (1);
        delete allocated;
        ASSERT_EQ (probe.getNumAllocations(), 1u); // the counter does see allocations
    }

    const testing_support::ScopedAllocationCounter counter;

    for (int i = 0; i < 1000; ++i)
        in->sendOutputValue (0, (float) i);

    EXPECT_EQ (counter.getNumAllocations(), 0u);
    EXPECT_EQ (log.size(), 2000u); // a and b once each: the loop back into a is dropped
}

TEST_F (SceneNodeTest, AReceivePortOutlivingItsNodeTakesValuesWithoutEffect)
{
    auto in = source();
    auto out = sink ("out");
    const auto port = out->getReceivePort (0);
    in->cord (0, *out);
    out.reset();

    in->sendOutputValue (0, 1.0f);
    EXPECT_TRUE (log.empty());
    EXPECT_EQ (in->getSendPort (0)->getNumConnections(), 1);
}

TEST_F (SceneNodeTest, ADetachedNodeGetsNothingFromCordsStillConnected)
{
    auto in = source();
    auto out = sink ("out");
    in->cord (0, *out);

    out->detachReceivePorts();
    in->sendOutputValue (0, 1.0f);
    EXPECT_TRUE (log.empty());
}

//==============================================================================
TEST_F (SceneNodeTest, APortWithoutCordsTurnsActiveOnSendAndIdleAfterTheHold)
{
    auto in = source();
    const auto sentAt = clock.currentTimeMillis();
    in->sendOutputValue (0, 1.0f);
    EXPECT_TRUE (in->getSendPort (0)->isActive());
    EXPECT_TRUE (in->activity.empty()); // reported on the message thread

    testing_support::pumpMessages();
    ASSERT_EQ (in->activity.size(), 1u);
    EXPECT_TRUE (in->activity[0].active);

    for (int i = 0; i < 100 && in->activity.size() < 2; ++i)
    {
        clock.advance (10);
        testing_support::pumpMessages();
    }

    ASSERT_EQ (in->activity.size(), 2u);
    EXPECT_FALSE (in->activity[1].active);
    EXPECT_GT (in->activity[1].time - sentAt, SendPort::activityHoldMs);
    EXPECT_LE (in->activity[1].time - sentAt, SendPort::activityHoldMs + SendPort::activityCheckIntervalMs);
    EXPECT_FALSE (in->getSendPort (0)->isActive());
}

TEST_F (SceneNodeTest, ASteadyStreamReportsOneActiveAndOneIdlePerBurst)
{
    auto in = source ("in", 2);

    for (int burst = 0; burst < 2; ++burst)
    {
        for (int i = 0; i < 10; ++i)
        {
            in->sendOutputValue (1, 0.5f);
            clock.advance (100);
            testing_support::pumpMessages();
        }

        clock.advance (600);
        testing_support::pumpMessages();
    }

    ASSERT_EQ (in->activity.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (in->activity[i].port, 1);
        EXPECT_EQ (in->activity[i].active, i % 2 == 0);
    }
}

TEST_F (SceneNodeTest, ALateActiveReportNeverLeavesTheLampOnAfterIdle)
{
    auto in = source();
    in->sendOutputValue (0, 1.0f);
    clock.advance (600); // the hold runs out before the message thread gets to the report
    testing_support::pumpMessages();
    clock.advance (600);

    EXPECT_FALSE (in->getSendPort (0)->isActive());
    EXPECT_TRUE (in->activity.empty() || ! in->activity.back().active);
}

TEST_F (SceneNodeTest, AnActivityReportForAPortAlreadyGoneIsDropped)
{
    {
        auto in = source();
        in->sendOutputValue (0, 1.0f);
    }

    EXPECT_GE (testing_support::pumpMessages(), 1);
}

TEST_F (SceneNodeTest, NodesCreatedInTheSameMillisecondGetDifferentIds)
{
    auto a = source ("a"), b = source ("b"), c = source ("c");
    EXPECT_LT (a->getUniqueId(), b->getUniqueId());
    EXPECT_LT (b->getUniqueId(), c->getUniqueId());

    clock.advance (5000);
    EXPECT_GE (ids.next(), clock.currentTimeMillis());
}

TEST_F (SceneNodeTest, ClearedActivityReportsIdleAtTheNextCheckAndActiveAgainOnTheNextSend)
{
    auto in = source ("in", 2);
    in->sendOutputValue (1, 1.0f);
    testing_support::pumpMessages();
    ASSERT_EQ (in->activity.size(), 1u);

    in->clearSendPortActivity();
    EXPECT_FALSE (in->getSendPort (1)->isActive());
    clock.advance (SendPort::activityCheckIntervalMs); // well within the hold
    testing_support::pumpMessages();
    ASSERT_EQ (in->activity.size(), 2u);
    EXPECT_FALSE (in->activity[1].active);

    in->sendOutputValue (1, 1.0f);
    testing_support::pumpMessages();
    ASSERT_EQ (in->activity.size(), 3u);
    EXPECT_TRUE (in->activity[2].active);
}

// A scene of 100,000 nodes kept a timer running for each port, and every tick of the message thread's timers went
// through all of them: only a lit lamp needs one, until it goes out.
TEST_F (SceneNodeTest, OnlyAPortThatHasSentKeepsATimerAndOnlyUntilItsLampGoesOut)
{
    const auto before = clock.getNumRunningTimers();
    std::vector<std::unique_ptr<TestNode>> idle;

    for (int i = 0; i < 100; ++i)
        idle.push_back (source ("idle " + std::to_string (i), 2));

    EXPECT_EQ (clock.getNumRunningTimers(), before) << "ports that never sent keep timers running";

    auto in = source ("in");
    in->sendOutputValue (0, 1.0f);
    testing_support::pumpMessages();
    ASSERT_EQ (in->activity.size(), 1u);
    EXPECT_EQ (clock.getNumRunningTimers(), before + 1);

    clock.advance (SendPort::activityHoldMs + 2 * SendPort::activityCheckIntervalMs);
    testing_support::pumpMessages();
    ASSERT_EQ (in->activity.size(), 2u);
    EXPECT_FALSE (in->activity[1].active);
    EXPECT_EQ (clock.getNumRunningTimers(), before) << "the lamp is out, its timer still runs";

    in->sendOutputValue (0, 1.0f);
    testing_support::pumpMessages();
    ASSERT_EQ (in->activity.size(), 3u);
    EXPECT_TRUE (in->activity[2].active);
}
