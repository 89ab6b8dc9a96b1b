/*
 * Runs the adapter on the BlueZ stack while text commands to a mock BlueZ play the part of the
 * radio and the ring. What the mock does comes back over the bus at its own pace, so the tests run
 * the message loop until the tree or the client's log shows the result, or the wait ends. A shared
 * helper takes the connection from the scan to enabled notifications, and the tests for traffic
 * and for a lost link start from there.
 */
#include "devices/ring/RingTestValues.h"
#include "support/MessageLoop.h"
#include "support/MockBluez.h"

#include "devices/ring/BleAdapter.h"
#include "devices/ring/BleIDs.h"
#include "platform/BluezBleStack.h"

#include <gtest/gtest.h>

namespace ids = halo::BleIDs;
using testing_support::runMessageLoopUntil;

namespace
{
using namespace ring_test;

/** Counts the events announced below a node. */
struct EventCounter final : public juce::ValueTree::Listener
{
    // A listener belongs to the ValueTree object it was added to, not to the shared node, so the
    // copy kept here has to live as long as the counter.
    explicit EventCounter (juce::ValueTree t) : tree (t) { tree.addListener (this); }
    ~EventCounter() override { tree.removeListener (this); }

    // Event nodes are removed again soon after they are added, so looking at the children later
    // could miss them. The call also comes for nodes deeper down, which is how an event below a
    // characteristic is counted from the device's node.
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override
    {
        if (child.hasType (ids::SERVICES_DISCOVERED))
            ++servicesDiscovered;
        else if (child.hasType (ids::NOTIFICATIONS_ARE_ENABLED))
            ++notificationsEnabled;
    }

    juce::ValueTree tree;
    int servicesDiscovered = 0, notificationsEnabled = 0;
};

struct ApiClientLog
{
    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> values;
    std::vector<bool> writes;

    halo::BleDevice::Callbacks callbacks()
    {
        return { [this] (const juce::Uuid& uuid, std::span<const std::byte> value)
                 {
                     // Values of other characteristics are left out of the count, while write
                     // results are kept whatever their characteristic.
                     if (uuid != apiCharacteristic)
                         return;

                     std::lock_guard lock (mutex);
                     // The span only borrows its bytes, so they are copied.
                     values.emplace_back ((const std::uint8_t*) value.data(),
                                          (const std::uint8_t*) value.data() + value.size());
                 },
                 [this] (const juce::Uuid&, bool success)
                 {
                     std::lock_guard lock (mutex);
                     writes.push_back (success);
                 } };
    }

    size_t numValues()
    {
        std::lock_guard lock (mutex);
        return values.size();
    }

    size_t numWrites()
    {
        std::lock_guard lock (mutex);
        return writes.size();
    }
};
} // namespace

/** The adapter over the program's BlueZ stack, against a mock BlueZ on a private bus. */
class BleAdapterOnBluezTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // When this fails, the test body is skipped but TearDown still runs, with both pointers
        // null.
        ASSERT_TRUE (bluez.isReady()) << "dbus-daemon and python3-dbusmock are needed";
        stack = std::make_unique<BluezBleStack>();
        adapter = std::make_unique<halo::BleAdapter> (*stack, Clock::system());
    }

    void TearDown() override
    {
        // The adapter holds a reference to the stack, so it goes first. Messages that either of
        // them left in the queue are then run before the next test.
        adapter = nullptr;
        stack = nullptr;
        testing_support::pumpMessages();
    }

    juce::ValueTree ring() { return adapter->tree.getChildWithProperty (ids::address, ringAddressText); }

    // The adapter sees a request as a child being added. Taking it away at once keeps it out of
    // the child counts checked later.
    static void request (juce::ValueTree target, const juce::Identifier& type)
    {
        juce::ValueTree r (type);
        target.appendChild (r, nullptr);
        target.removeChild (r, nullptr);
    }

    /** Scans, connects and sets the API characteristic up for notifications, as the ring's client does. */
    juce::ValueTree connectAndEnableNotifications (ApiClientLog& client)
    {
        // Scanning waits until the radio is reported as on. The checks in this helper are EXPECTs
        // because a fatal ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return (int) adapter->tree[ids::status] == 2; }, busWaitMs));
        adapter->setScanning (true, {});
        EXPECT_TRUE (runMessageLoopUntil ([&] { return ring().isValid(); }, busWaitMs));

        auto node = ring();
        EXPECT_EQ (node[ids::name].toString(), "Halo 12");
        EXPECT_FALSE ((bool) node[ids::is_connected]);

        adapter->connect (node, client.callbacks());
        EXPECT_TRUE (runMessageLoopUntil ([&] { return (bool) node[ids::is_connected]; }, busWaitMs));
        EXPECT_TRUE (runMessageLoopUntil ([&] { return node.hasProperty (ids::max_pdu_size); }, busWaitMs));
        // An MTU of 23 less the 3 bytes of a write's header leaves 20.
        EXPECT_EQ ((int) node[ids::max_pdu_size], 20);

        // Made before the request, so that the answer cannot slip past it.
        EventCounter events (node);
        request (node, ids::DISCOVER_SERVICES);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return events.servicesDiscovered == 1; }, busWaitMs));
        EXPECT_EQ (node.getNumChildren(), 2);
        EXPECT_EQ (node.getChild (0)[ids::uuid].toString(), "0000180f-0000-1000-8000-00805f9b34fb");
        EXPECT_EQ (node.getChild (1)[ids::uuid].toString(), "65e9296c-8dfb-11ea-bc55-0242ac130003");

        auto service = node.getChild (1);
        request (service, ids::DISCOVER_CHARACTERISTICS);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return service.getNumChildren() == 1; }, busWaitMs));
        auto characteristic = service.getChild (0);
        EXPECT_EQ (characteristic[ids::uuid].toString(), "65e92bb1-8dfb-11ea-bc55-0242ac130003");
        EXPECT_TRUE ((bool) characteristic[ids::can_write_with_response]);
        EXPECT_FALSE ((bool) characteristic[ids::can_write_without_response]);

        request (characteristic, ids::ENABLE_NOTIFICATIONS);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return events.notificationsEnabled == 1; }, busWaitMs));
        // The event only shows the adapter's view; this asks the mock whether notifications were
        // really switched on.
        EXPECT_EQ (bluez.command ("notifying"), std::vector<std::string> ({ "notifying yes" }));
        return node;
    }

    void write (const juce::ValueTree& node, std::vector<std::uint8_t> bytes)
    {
        adapter->write (node, apiCharacteristic, std::as_bytes (std::span<const std::uint8_t> (bytes)));
    }

    // Built before SetUp makes the stack and destroyed after TearDown has dropped it, so the mock
    // outlives its user.
    MockBluez bluez;
    std::unique_ptr<BluezBleStack> stack;
    std::unique_ptr<halo::BleAdapter> adapter;
};

TEST_F (BleAdapterOnBluezTest, RadioStatusFollowsTheAdapterPower)
{
    // A missing status reads as 0, so this also waits for the search for the radio to end.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) adapter->tree[ids::status] == 2; }, busWaitMs));

    bluez.command ("power off");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return (int) adapter->tree[ids::status] == 1; }, busWaitMs));

    bluez.command ("power on");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return (int) adapter->tree[ids::status] == 2; }, busWaitMs));
}

TEST_F (BleAdapterOnBluezTest, ScanConnectDiscoverNotifyAndWrite)
{
    ApiClientLog client;
    auto node = connectAndEnableNotifications (client);

    bluez.command ("notify 030102");
    bluez.command ("notify 010100");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return client.numValues() == 2; }, busWaitMs));
    EXPECT_EQ (client.values[0], std::vector<std::uint8_t> ({ 0x03, 0x01, 0x02 }));
    EXPECT_EQ (client.values[1], std::vector<std::uint8_t> ({ 0x01, 0x01, 0x00 }));

    write (node, { 0x02, 0x01, 0x05 });
    write (node, { 0x07 });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return client.numWrites() == 2; }, busWaitMs));
    EXPECT_EQ (client.writes, std::vector<bool> ({ true, true }));
    EXPECT_EQ (bluez.command ("writes"), std::vector<std::string> ({ "write 020105", "write 07", "end" }));

    // A refused write is told, and the next one still goes.
    bluez.command ("fail-writes on");
    write (node, { 0x11 });
    // The refusal must have arrived before the mock accepts writes again, or this write might be
    // handled late and succeed.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return client.numWrites() == 3; }, busWaitMs));
    bluez.command ("fail-writes off");
    write (node, { 0x12 });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return client.numWrites() == 4; }, busWaitMs));
    EXPECT_EQ (client.writes, std::vector<bool> ({ true, true, false, true }));

    bluez.command ("mtu 247");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return (int) node[ids::max_pdu_size] == 244; }, busWaitMs));
}

TEST_F (BleAdapterOnBluezTest, LostLinkClearsConnectedAndRemovesTheNode)
{
    ApiClientLog client;
    auto node = connectAndEnableNotifications (client);

    bluez.command ("drop");
    // The local handle keeps the node readable after it has left the tree, so the flag can still
    // be checked below.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! node.getParent().isValid(); }, busWaitMs));
    EXPECT_FALSE ((bool) node[ids::is_connected]);
}
