/*
 * Runs the ring discoverer inside an engine built on a fake Bluetooth stack and a manual clock,
 * then checks what it lists, announces and asks of the radio. An advertisement put into the stack
 * becomes a node in the adapter's tree, and the discoverer turns a matching node into a listed
 * device, a listener call and a change message. Part of that work arrives through the message
 * loop, so the tests settle after each stimulus before they check anything. The engine holds
 * pointers to the clock and stack and has to be destroyed before them.
 */
#include "engine/KorvelEngine.h"
#include "support/ChangeCounter.h"
#include "support/FakeBleStack.h"
#include "support/MessageLoop.h"

#include "core/Engine.h"
#include "devices/ring/BleIDs.h"
#include "devices/ring/HaloRingDiscoverer.h"

#include <gtest/gtest.h>

#include <thread>

namespace ids = halo::BleIDs;

namespace
{
/** What a ring device would hear. */
struct RingListener final : public HaloRingDiscoverer::Listener
{
    void ringDeviceFound (const juce::String& address) override { calls.add ("found " + address); }
    void ringDeviceLost (const juce::String& address) override { calls.add ("lost " + address); }

    juce::StringArray calls;
};

/** The SCAN requests sent to the adapter, as "start" and "stop". */
struct ScanLog final : public juce::ValueTree::Listener
{
    // The log keeps its own ValueTree handle because JUCE registers listeners on the handle, not
    // on the shared data. Listening through a temporary would end with that temporary.
    explicit ScanLog (juce::ValueTree t) : tree (t) { tree.addListener (this); }
    ~ScanLog() override { tree.removeListener (this); }

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override
    {
        // Device nodes are added to the same tree, so other types are skipped. A missing
        // should_start reads as false and logs "stop".
        if (child.hasType (ids::SCAN))
            requests.add ((bool) child[ids::should_start] ? "start" : "stop");
    }

    juce::ValueTree tree;
    juce::StringArray requests;
};
} // namespace

/** The discoverer over the stack's double, its clock stopped, in an engine that goes before the stack. */
class HaloRingDiscovererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlatformSeams seams;
        seams.set<BleStack> (&stack);
        engine = std::make_unique<KorvelEngine> (Engine::Options { .clock = &clock }, seams);
        discoverer = engine->find<HaloRingDiscoverer>();
        ASSERT_NE (discoverer, nullptr);
        discoverer->start();
        discoverer->addListener (&listener);
        discoverer->addChangeListener (&changes);
        settle();
    }

    void TearDown() override
    {
        // A failed assertion in SetUp still leads here, with no discoverer found. Some tests
        // destroy the engine themselves, which leaves the discoverer pointer dangling, so the
        // engine is tested first.
        if (engine != nullptr && engine->find<HaloRingDiscoverer>() != nullptr)
        {
            discoverer->removeChangeListener (&changes);
            discoverer->removeListener (&listener);
        }

        engine = nullptr;
        settle();
    }

    // Stack work can post messages, and handling those can give the stack new work. The loop
    // therefore ends only after a pass in which the stack went idle and no message was pumped.
    void settle()
    {
        do
            stack.waitUntilIdle();
        while (testing_support::pumpMessages() > 0);
    }

    void advertise (std::uint64_t address, const juce::String& name)
    {
        stack.advertise ({ address, -50, name, {} });
        settle();
    }

    juce::ValueTree& adapterTree() { return discoverer->getAdapter().tree; }

    juce::StringArray listedNames()
    {
        juce::StringArray names;

        for (auto& d : discoverer->getDevices ({}, DiscoveredDevice::any))
            names.add (d->name);

        return names;
    }

    ManualClock clock;
    FakeBleStack stack;
    // Declared after the clock and stack, so it would be destroyed before them by default. The
    // listeners below it would go earlier still, which is why TearDown detaches them and resets
    // the engine explicitly.
    std::unique_ptr<Engine> engine;
    HaloRingDiscoverer* discoverer = nullptr;
    RingListener listener;
    ChangeCounter changes;
};

TEST_F (HaloRingDiscovererTest, DevicesWhoseNameHoldsHaloAreListedAndAnnouncedOthersAreNot)
{
    EXPECT_EQ (stack.getScannerStarts(), 1) << "the radio is on from the start";

    // The match is case-sensitive and may fall anywhere in the name: "My Halo" counts, "halo" does
    // not.
    const struct
    {
        std::uint64_t address;
        const char* name;
        bool ring;
    } cases[] = {
        { 0x0000000000a1, "Halo Ring", true },  { 0x0000000000a2, "Halo 7F", true },
        { 0x0000000000a3, "wave ring", false }, { 0x0000000000a4, "WAVE", false },
        { 0x0000000000a5, "halo", false },      { 0x0000000000a6, "My Halo", true },
    };

    for (const auto& c : cases)
        advertise (c.address, c.name);

    EXPECT_EQ (listedNames(), juce::StringArray ({ "Halo Ring", "Halo 7F", "My Halo" }));
    // Addresses are written lowest byte first, so 0xa1 becomes a1-00-00-00-00-00.
    EXPECT_EQ (listener.calls,
               juce::StringArray ({ "found a1-00-00-00-00-00", "found a2-00-00-00-00-00", "found a6-00-00-00-00-00" }));

    const auto entry = discoverer->getDevice ("a2-00-00-00-00-00", DiscoveredDevice::bluetooth);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->connectionKind, 6);
    // The manual clock has not moved since the advertisement, so the times can be compared
    // exactly.
    EXPECT_EQ (entry->timeStamp, clock.currentTimeMillis());
    auto* bluetooth = dynamic_cast<BluetoothDiscoveredDevice*> (entry.get());
    ASSERT_NE (bluetooth, nullptr);
    EXPECT_EQ (bluetooth->connectionInfo, "bluetooth");
}

TEST_F (HaloRingDiscovererTest, TheSameRingsNodeAddedTwiceIsListedOnceAndAnnouncedTwice)
{
    advertise (0x7f, "Halo 7F");
    const auto first = changes.changes;

    // The adapter found it again (the test plays the adapter here).
    juce::ValueTree again (ids::BLUETOOTH_DEVICE);
    // Name and address are set before the node is appended, because the discoverer reads the name
    // at the moment of adding.
    again.setProperty (ids::name, "Halo 7F", nullptr);
    again.setProperty (ids::address, "7f-00-00-00-00-00", nullptr);
    adapterTree().appendChild (again, nullptr);
    settle();

    EXPECT_EQ (discoverer->getNumDevices ({}), 1);
    EXPECT_EQ (first, 1);
    EXPECT_EQ (changes.changes, 2);
    EXPECT_EQ (listener.calls, juce::StringArray ({ "found 7f-00-00-00-00-00", "found 7f-00-00-00-00-00" }));
}

TEST_F (HaloRingDiscovererTest, ScanningFollowsTheRadio)
{
    ScanLog scans (adapterTree());

    stack.setRadioState (BleStack::RadioState::off);
    settle();
    stack.setRadioState (BleStack::RadioState::on);
    settle();
    stack.setRadioState (BleStack::RadioState::on);
    settle();
    stack.setRadioState (BleStack::RadioState::other);
    settle();

    // The log was attached after SetUp, so it misses the first start. Off gives "stop", on gives
    // "start", the repeated on gives nothing, and other gives "stop". The stack's own count
    // includes the first start, hence 1 + 1 = 2.
    EXPECT_EQ (scans.requests, juce::StringArray ({ "stop", "start", "stop" }));
    EXPECT_EQ (stack.getScannerStarts(), 2);
    EXPECT_EQ (stack.getScannerStops(), 2);
}

TEST_F (HaloRingDiscovererTest, ARingStaysListedWhileHeardAndLeavesWithItsNode)
{
    advertise (0x7f, "Halo 7F");
    const auto firstSeen = discoverer->getDevice ("7f-00-00-00-00-00", 6)->timeStamp;

    // Each advertisement keeps the entry fresh, without a change message.
    clock.advance (4000);
    // Only 4000 ms have passed, under the five-second limit, so the node survives and its silence
    // is counted afresh from here.
    advertise (0x7f, "Halo 7F");
    EXPECT_EQ (discoverer->getDevice ("7f-00-00-00-00-00", 6)->timeStamp, firstSeen + 4000);
    EXPECT_EQ (changes.changes, 1);

    // Silent for more than five seconds, the adapter drops the node, and the ring is lost.
    clock.advance (5600);
    settle();
    EXPECT_EQ (discoverer->getNumDevices ({}), 0);
    EXPECT_EQ (changes.changes, 2);
    EXPECT_EQ (listener.calls, juce::StringArray ({ "found 7f-00-00-00-00-00", "lost 7f-00-00-00-00-00" }));

    // Its next advertisement lists it again.
    advertise (0x7f, "Halo 7F");
    EXPECT_EQ (discoverer->getNumDevices ({}), 1);
}

// The empty name creates the node, and the later name only updates it, so nothing is listed. Once
// 5600 ms of silence have removed the node, the next advertisement adds a new one that is judged
// by its new name.
TEST_F (HaloRingDiscovererTest, ANameIsLookedAtOnlyWhenItsNodeIsAdded)
{
    advertise (0x7f, "");
    advertise (0x7f, "Halo 7F");
    EXPECT_EQ (discoverer->getNumDevices ({}), 0);
    EXPECT_TRUE (listener.calls.isEmpty());

    clock.advance (5600);
    settle();
    advertise (0x7f, "Halo 7F");
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Halo 7F" }));
}

TEST_F (HaloRingDiscovererTest, ListenersAreKeptOnceAndLeaveWhenRemoved)
{
    RingListener other;
    // Registered twice, yet it must hear one "found". It is removed before the ring expires, so
    // only the fixture's listener hears "lost".
    discoverer->addListener (&other);
    discoverer->addListener (&other);
    discoverer->addListener (nullptr);

    advertise (0x7f, "Halo 7F");
    discoverer->removeListener (&other);
    discoverer->removeListener (nullptr);
    clock.advance (5600);
    settle();

    EXPECT_EQ (other.calls, juce::StringArray ({ "found 7f-00-00-00-00-00" }));
    EXPECT_EQ (listener.calls, juce::StringArray ({ "found 7f-00-00-00-00-00", "lost 7f-00-00-00-00-00" }));
}

// Built without the fixture, whose SetUp already calls start().
TEST (HaloRingDiscovererStartTest, MadeItScansNothingUntilStartedOnce)
{
    ManualClock clock;
    FakeBleStack stack;
    const auto settle = [&]
    {
        do
            stack.waitUntilIdle();
        while (testing_support::pumpMessages() > 0);
    };

    {
        KorvelEngine engine (Engine::Options { .clock = &clock }, PlatformSeams().set<BleStack> (&stack));
        auto& discoverer = engine.service<HaloRingDiscoverer>();
        // Sent before any scan is running, so it is missed; the same ring has to advertise again
        // after start() to be listed.
        stack.advertise ({ 0x7f, -50, "Halo 7F", {} });
        settle();
        EXPECT_EQ (stack.getScannerStarts(), 0);
        EXPECT_EQ (discoverer.getNumDevices ({}), 0);

        discoverer.start();
        settle();
        EXPECT_EQ (stack.getScannerStarts(), 1) << "the radio is on";
        // Kept to show that a second start() reuses the adapter instead of making another.
        auto* adapter = &discoverer.getAdapter();

        discoverer.start();
        settle();
        stack.advertise ({ 0x7f, -50, "Halo 7F", {} });
        settle();
        EXPECT_EQ (stack.getScannerStarts(), 1);
        EXPECT_EQ (&discoverer.getAdapter(), adapter);
        EXPECT_EQ (discoverer.getNumDevices ({}), 1);
    }

    // The engine is gone by now, and leftover messages are pumped while the clock and stack still
    // exist.
    settle();
}

TEST_F (HaloRingDiscovererTest, TheDiscovererStopsScanningWhileTheAdapterIsStillThere)
{
    // Detached by hand because TearDown skips this once the engine is null.
    discoverer->removeChangeListener (&changes);
    discoverer->removeListener (&listener);

    // The log's handle shares ownership of the tree data, so it can still record the request made
    // while the engine is being destroyed.
    ScanLog scans (adapterTree());
    engine = nullptr;
    EXPECT_EQ (scans.requests, juce::StringArray ({ "stop" })) << "a stop goes out while the adapter is still there";
}

TEST_F (HaloRingDiscovererTest, TheDiscovererGoesSafelyWhileTheStackReportsDevices)
{
    std::atomic<bool> stop { false };
    std::thread advertiser (
        [&]
        {
            for (std::uint64_t n = 1; ! stop.load(); ++n)
            {
                // Cycles through 16 addresses, 0x1000 to 0x100f. The clock stands still, so no
                // ring expires and the list can reach four.
                stack.advertise ({ 0x1000 + (n % 16), -50, "Halo " + juce::String ((int) (n % 16)), {} });
                stack.waitUntilIdle();
            }
        });

    // An EXPECT rather than an ASSERT, since returning early would destroy a joinable thread and
    // terminate the program.
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return discoverer->getNumDevices ({}) >= 4; }, 20000));

    discoverer->removeChangeListener (&changes);
    discoverer->removeListener (&listener);
    engine = nullptr;
    // The condition is never true, so the loop runs for its whole time limit, handling messages
    // after the discoverer has gone while advertisements keep coming.
    testing_support::runMessageLoopUntil ([] { return false; }, 50);

    stop = true;
    // Joined before settling, because an advertiser still running could keep giving the stack
    // work.
    advertiser.join();
    settle();
}
