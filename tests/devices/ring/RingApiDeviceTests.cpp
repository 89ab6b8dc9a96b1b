#include "devices/ring/RingTestValues.h"
#include "support/FakeBleStack.h"
#include "support/MessageLoop.h"
#include "support/SimulatedRing.h"

#include "devices/ring/BleIDs.h"
#include "devices/ring/RingApiDevice.h"

#include <gtest/gtest.h>

#include <thread>

namespace ids = halo::BleIDs;
using Bytes = std::vector<std::uint8_t>;
using halo::RingApi::Query;

namespace
{
using namespace ring_test;

/** The requests and events added anywhere in the tree, in the order the tree reports them, as "TYPE on PARENT". */
struct RequestLog final : public juce::ValueTree::Listener
{
    explicit RequestLog (juce::ValueTree t) : tree (t) { tree.addListener (this); }
    ~RequestLog() override { tree.removeListener (this); }

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override
    {
        if (child.getNumProperties() == 0 && child.getNumChildren() == 0)
            lines.add (child.getType().toString() + " on " + parent.getType().toString());
    }

    juce::ValueTree tree;
    juce::StringArray lines;
};

/** What the owner of the API device heard, on the stack's threads. */
struct MessageLog
{
    halo::RingApiDevice::MessageCallback callback()
    {
        return [this] (Query query, std::span<const std::byte> payload)
        {
            const auto* data = reinterpret_cast<const std::uint8_t*> (payload.data());
            std::lock_guard lock (mutex);
            messages.push_back ({ query, Bytes (data, data + payload.size()) });
        };
    }

    std::vector<std::pair<Query, Bytes>> get()
    {
        std::lock_guard lock (mutex);
        return messages;
    }

    size_t size()
    {
        std::lock_guard lock (mutex);
        return messages.size();
    }

    std::mutex mutex;
    std::vector<std::pair<Query, Bytes>> messages;
};

} // namespace

/** An API device over the adapter and the stack's double, with a simulated ring at the other end. */
class RingApiDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        adapter = std::make_unique<halo::BleAdapter> (stack, clock);
        settle();
        adapter->setScanning (true, {});
        ring.advertise();
        settle();
        ASSERT_TRUE (ringNode().isValid());
    }

    void TearDown() override
    {
        api = nullptr;
        adapter = nullptr;
        settle();
    }

    void settle()
    {
        do
            stack.waitUntilIdle();
        while (testing_support::pumpMessages() > 0);
    }

    juce::ValueTree ringNode() { return adapter->tree.getChildWithProperty (ids::address, ring.getAddressText()); }

    std::unique_ptr<halo::RingApiDevice> makeApiDevice (const juce::String& address)
    {
        return std::make_unique<halo::RingApiDevice> (clock, std::make_unique<halo::BleTransport> (*adapter, address),
                                                      log.callback());
    }

    void connect()
    {
        api = makeApiDevice (ring.getAddressText());
        settle();
    }

    static void announce (juce::ValueTree node, const juce::Identifier& type)
    {
        juce::ValueTree event (type);
        node.appendChild (event, nullptr);
        node.removeChild (event, nullptr);
    }

    ManualClock clock;
    FakeBleStack stack;
    SimulatedRing ring { stack };
    std::unique_ptr<halo::BleAdapter> adapter;
    MessageLog log;
    std::unique_ptr<halo::RingApiDevice> api;
};

TEST_F (RingApiDeviceTest, SetUpFollowsTheAdapterStepByStepAndMessagesFlowBothWays)
{
    RequestLog requests (adapter->tree);
    connect();

    // The API device asks from inside the event's notification, which reaches the log after it.
    EXPECT_EQ (requests.lines,
               juce::StringArray ({ "DISCOVER_SERVICES on BLUETOOTH_DEVICE", "DISCOVER_CHARACTERISTICS on SERVICE",
                                    "SERVICES_DISCOVERED on BLUETOOTH_DEVICE", "ENABLE_NOTIFICATIONS on CHARACTERISTIC",
                                    "NOTIFICATIONS_ARE_ENABLED on CHARACTERISTIC" }))
        << requests.lines.joinIntoString (" | ");
    EXPECT_EQ (stack.getConfigurationWrites(),
               std::vector<BleStack::ClientConfiguration> ({ BleStack::ClientConfiguration::notify }));

    // A data-stream record of 105 bytes, notified in pieces of 20.
    ring.streamData (0.25f, -0.5f, 1.0f, true, 0.75f);
    settle();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log.get()[0].first, (Query { 2, 1, 105 }));
    EXPECT_EQ (log.get()[0].second.size(), 105u);

    // The battery request goes out framed as the ring expects, and its answer comes back.
    EXPECT_TRUE (api->sendQuery ({ 1, 2, 0 }));
    settle();
    EXPECT_EQ (ring.getChunks(), std::vector<Bytes> ({ hex ("03 01 02 01 01 00") }));
    EXPECT_EQ (ring.getMessages (2), std::vector<Bytes> ({ hex ("01 02 00 00") }));
    ASSERT_EQ (log.size(), 2u);
    EXPECT_EQ (log.get()[1].first.id, 2);
    EXPECT_EQ (log.get()[1].second.size(), 12u);
    EXPECT_EQ (api->getPacketStream().getTransmitState(), halo::PacketStream::TransmitState::Idle);
}

TEST_F (RingApiDeviceTest, APayloadSizeChangeDropsWhatWaitsAndFinishesTheFrameBegun)
{
    connect();
    ASSERT_EQ (api->getPacketStream().getChunkSize(), 20u);

    // Answers held: three displays fill the eight chunks in flight, a fourth and fifth wait whole.
    stack.writeAnswer = FakeBleStack::WriteAnswer::hold;

    for (std::uint8_t i = 0; i < 5; ++i)
        EXPECT_TRUE (api->sendQueryWithPayload ({ 1, 8, 45 }, litLeds));

    settle();
    ASSERT_EQ (api->getPacketStream().getTransmitState(), halo::PacketStream::TransmitState::Paused);

    ring.setMaxPduSize (103);
    settle();
    EXPECT_EQ (api->getPacketStream().getChunkSize(), 100u);

    stack.writeAnswer = FakeBleStack::WriteAnswer::succeed;
    stack.releaseHeldWrites (true);
    settle();

    // Three whole displays reached the ring; the two that waited were dropped.
    EXPECT_EQ (ring.getMessages (8).size(), 3u);
    EXPECT_EQ (ring.getMessages().size(), 3u);
    EXPECT_EQ (api->getPacketStream().getTransmitState(), halo::PacketStream::TransmitState::Idle);

    // Later ones go in chunks of up to 100 bytes: a display in one.
    EXPECT_TRUE (api->sendQueryWithPayload ({ 1, 8, 45 }, litLeds));
    settle();
    EXPECT_EQ (ring.getChunks().back().size(), 51u);
    EXPECT_EQ (ring.getMessages (8).size(), 4u);
}

TEST_F (RingApiDeviceTest, TheCharacteristicIsKnownByItsUuidAndTheServiceByItsText)
{
    // A device node of an address the stack does not know: nothing connects, the test plays the adapter.
    juce::ValueTree node (ids::BLUETOOTH_DEVICE);
    node.setProperty (ids::address, "66-55-44-33-22-11", nullptr);
    node.setProperty (ids::is_connected, false, nullptr);
    adapter->tree.appendChild (node, nullptr);

    RequestLog requests (node);
    api = makeApiDevice ("66-55-44-33-22-11");
    settle();
    EXPECT_TRUE (requests.lines.isEmpty());

    // Any change of is_connected asks for the services.
    node.setProperty (ids::is_connected, true, nullptr);
    EXPECT_EQ (requests.lines, juce::StringArray ({ "DISCOVER_SERVICES on BLUETOOTH_DEVICE" }))
        << requests.lines.joinIntoString (" | ");
    requests.lines.clear();

    juce::ValueTree upperService (ids::SERVICE);
    upperService.setProperty (ids::uuid, "65E9296C-8DFB-11EA-BC55-0242AC130003", nullptr);
    node.appendChild (upperService, nullptr);
    announce (node, ids::SERVICES_DISCOVERED);
    EXPECT_EQ (requests.lines, juce::StringArray ({ "SERVICES_DISCOVERED on BLUETOOTH_DEVICE" }))
        << requests.lines.joinIntoString (" | ");
    requests.lines.clear();

    juce::ValueTree service (ids::SERVICE);
    service.setProperty (ids::uuid, "65e9296c-8dfb-11ea-bc55-0242ac130003", nullptr);
    node.appendChild (service, nullptr);
    announce (node, ids::SERVICES_DISCOVERED);
    EXPECT_EQ (requests.lines,
               juce::StringArray ({ "DISCOVER_CHARACTERISTICS on SERVICE", "SERVICES_DISCOVERED on BLUETOOTH_DEVICE" }))
        << requests.lines.joinIntoString (" | ");
    requests.lines.clear();

    juce::ValueTree other (ids::CHARACTERISTIC);
    other.setProperty (ids::uuid, "0000ffe1-0000-1000-8000-00805f9b34fb", nullptr);
    service.appendChild (other, nullptr);
    EXPECT_TRUE (requests.lines.isEmpty());

    juce::ValueTree upperCharacteristic (ids::CHARACTERISTIC);
    upperCharacteristic.setProperty (ids::uuid, "65E92BB1-8DFB-11EA-BC55-0242AC130003", nullptr);
    service.appendChild (upperCharacteristic, nullptr);
    EXPECT_EQ (requests.lines, juce::StringArray ({ "ENABLE_NOTIFICATIONS on CHARACTERISTIC" }))
        << requests.lines.joinIntoString (" | ");
    EXPECT_TRUE (upperCharacteristic.getParent().isValid());
}

TEST_F (RingApiDeviceTest, AnApiDeviceThatGoesWhileItsRingIsStillConnectingLeavesNoConnectionBehind)
{
    stack.holdDeviceOpens = true;
    api = makeApiDevice (ring.getAddressText());
    api = nullptr;

    stack.holdDeviceOpens = false;
    stack.releaseDeviceOpens();
    settle();
    EXPECT_FALSE ((bool) ringNode()[ids::is_connected]);

    // A new one connects, and it alone hears the ring.
    connect();
    ASSERT_TRUE ((bool) ringNode()[ids::is_connected]);
    ring.sendButton (1, 1);
    settle();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log.get()[0].first.id, 4);
}

TEST_F (RingApiDeviceTest, TheApiDeviceAndItsStreamGoSafelyWhileTheRingNotifies)
{
    connect();

    std::atomic<bool> stop { false };
    std::thread notifier (
        [&]
        {
            while (! stop.load())
            {
                ring.streamData (0.0f, 0.0f, 0.0f);
                stack.waitUntilIdle();
            }
        });

    // The link's payload size changes under the notifications, then the device goes.
    while (log.size() < 3)
        std::this_thread::yield();

    for (int size : { 50, 120, 23 })
    {
        ring.setMaxPduSize (size);
        EXPECT_TRUE (testing_support::runMessageLoopUntil (
            [&] { return api->getPacketStream().getChunkSize() == (size_t) size - 3; }, 20000));
    }

    // Messages still flow through the last stream.
    const auto afterChanges = log.size();
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return log.size() > afterChanges; }, 20000));
    api = nullptr;
    const auto heard = log.size();

    stop = true;
    notifier.join();
    settle();
    EXPECT_EQ (log.size(), heard);
}
