/*
 * Tests the adapter against a fake stack and a clock that moves only when told to, so threads and
 * timing can be repeated. A test acts on the adapter or the fake, calls settle() to let the
 * stack's threads and the message thread finish, and then looks at the tree, at the log of tree
 * changes or at what the client heard. Requests are child nodes that are added and removed at
 * once; answers come back as properties, nodes or short-lived events. The fixture's helpers build
 * on one another, since a device's node needs an advertisement, a service's node a connection, and
 * a characteristic's node its service.
 */
#include "devices/ring/RingTestValues.h"
#include "support/AllocationCounter.h"
#include "support/FakeBleStack.h"
#include "support/MessageLoop.h"

#include "devices/ring/BleAdapter.h"
#include "devices/ring/BleIDs.h"

#include <gtest/gtest.h>

#include <thread>

namespace ids = halo::BleIDs;
using testing_support::pumpMessages;

namespace
{
using namespace ring_test;

// The ring's API service and characteristic, and one more characteristic beside it.
const juce::Uuid apiService ("65e9296c-8dfb-11ea-bc55-0242ac130003");
const juce::Uuid otherCharacteristic ("0000ffe1-0000-1000-8000-00805f9b34fb");
const juce::Uuid batteryService ("0000180f-0000-1000-8000-00805f9b34fb");

// The text form starts with the lowest byte, so this number is the device "ab-89-67-45-23-01". It
// has to stay in step with ringAddressText, by which the tests find the node.
constexpr std::uint64_t ringAddress = 0x0123456789ab;

// Copies the bytes, as the span a callback gets only refers to them.
std::vector<std::uint8_t> bytesOf (std::span<const std::byte> value)
{
    std::vector<std::uint8_t> bytes;

    for (auto b : value)
        bytes.push_back ((std::uint8_t) b);

    return bytes;
}

/** What a listener of the whole tree heard, one line per call. */
struct TreeLog final : public juce::ValueTree::Listener
{
    // The listener is tied to this member and not to the caller's handle, so it hears changes for
    // as long as the log exists.
    explicit TreeLog (juce::ValueTree t) : tree (t) { tree.addListener (this); }
    ~TreeLog() override { tree.removeListener (this); }

    // Setting a property to the value it already has makes no call, so a line stands for a real
    // change. Tests compare whole lines, such as "set status of BLUETOOTH_ADAPTER = 2", so the
    // wording must not change by itself.
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
    {
        lines.add ("set " + property.toString() + " of " + node.getType().toString() + " = " +
                   node[property].toString());
    }

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override
    {
        lines.add ("add " + child.getType().toString() + " to " + parent.getType().toString());
    }

    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override
    {
        lines.add ("remove " + child.getType().toString() + " from " + parent.getType().toString());
    }

    // Counts exact matches of the whole line, so a test can look for one event and pass over the
    // rest.
    int count (const juce::String& line) const
    {
        int n = 0;

        for (const auto& l : lines)
            n += l == line ? 1 : 0;

        return n;
    }

    juce::ValueTree tree;
    juce::StringArray lines;
};

/** What a client that connected heard. */
struct ClientLog
{
    // The stack may call from its own threads while the test reads, so both lists are touched
    // under the lock.
    halo::BleDevice::Callbacks callbacks()
    {
        return { [this] (const juce::Uuid& uuid, std::span<const std::byte> value)
                 {
                     std::lock_guard lock (mutex);
                     values.push_back ({ uuid, bytesOf (value) });
                 },
                 [this] (const juce::Uuid& uuid, bool success)
                 {
                     std::lock_guard lock (mutex);
                     writes.push_back ({ uuid, success });
                 } };
    }

    // Returns a copy, so the test can go through it without holding the lock while more values
    // arrive.
    std::vector<std::pair<juce::Uuid, std::vector<std::uint8_t>>> getValues()
    {
        std::lock_guard lock (mutex);
        return values;
    }

    std::vector<std::pair<juce::Uuid, bool>> getWrites()
    {
        std::lock_guard lock (mutex);
        return writes;
    }

    std::mutex mutex;
    std::vector<std::pair<juce::Uuid, std::vector<std::uint8_t>>> values;
    std::vector<std::pair<juce::Uuid, bool>> writes;
};
} // namespace

/** The adapter over the stack's double, its clock stopped. */
class BleAdapterTest : public ::testing::Test
{
protected:
    // The adapter goes while the stack and the clock it was given still exist. Settling afterwards
    // runs whatever it left with the stack or in the message queue.
    void TearDown() override
    {
        adapter = nullptr;
        settle();
    }

    // The search for the radio goes on after the constructor returns; settling here means the
    // status is known when a test starts.
    void makeAdapter()
    {
        adapter = std::make_unique<halo::BleAdapter> (stack, clock);
        settle();
    }

    /** Lets the stack's threads and the message thread go on until neither has anything left. */
    void settle()
    {
        // Each side can give the other work: a callback may post a message, and a message may
        // start a call to the stack. The loop ends only when no message was waiting right after
        // the stack fell idle.
        for (;;)
        {
            stack.waitUntilIdle();

            if (pumpMessages() == 0)
                return;
        }
    }

    juce::ValueTree& tree() { return adapter->tree; }
    // Gives an invalid tree when no device has the address, which the tests use to see that a node
    // has gone.
    juce::ValueTree node (const juce::String& address) { return tree().getChildWithProperty (ids::address, address); }

    // The adapter acts on the child being added, so the request need not stay. Each one leaves
    // exactly two lines in a TreeLog, an add and a remove, and some tests count on that.
    static void request (juce::ValueTree target, const juce::Identifier& type)
    {
        juce::ValueTree r (type);
        target.appendChild (r, nullptr);
        target.removeChild (r, nullptr);
    }

    // An empty name stands for a report that carries none, as when a device sends its name only in
    // the scan response.
    void advertise (std::uint64_t address, const juce::String& name, std::vector<juce::Uuid> uuids = {},
                    std::int16_t rssi = -60)
    {
        stack.advertise ({ address, rssi, name, std::move (uuids) });
        settle();
    }

    void addRing (int maxPduSize = 23)
    {
        FakeBleStack::PeripheralSetup ring;
        ring.address = ringAddress;
        ring.name = "Halo 12";
        ring.maxPduSize = maxPduSize;
        // The order matters, because tests take the API service as child 1. The battery service
        // lists no characteristics, and the two of the API service differ in how they can be
        // written.
        ring.services = {
            { batteryService, {} },
            { apiService,
              { { apiCharacteristic,
                  BleStack::CharacteristicProperty::write | BleStack::CharacteristicProperty::notify },
                { otherCharacteristic, BleStack::CharacteristicProperty::writeWithoutResponse } } },
        };
        stack.addPeripheral (ring);
    }

    /** Finds the ring by scanning and connects to it, as a client does. */
    juce::ValueTree connectRing (halo::BleDevice::Callbacks callbacks, int maxPduSize = 23)
    {
        addRing (maxPduSize);
        makeAdapter();
        adapter->setScanning (true, {});
        advertise (ringAddress, "Halo 12");

        auto ring = node (ringAddressText);
        adapter->connect (ring, std::move (callbacks));
        settle();
        return ring;
    }

    /** Connects, discovers the API service's characteristics and returns the API characteristic's node. */
    juce::ValueTree setUpApiCharacteristic (halo::BleDevice::Callbacks callbacks)
    {
        auto ring = connectRing (std::move (callbacks));
        request (ring, ids::DISCOVER_SERVICES);
        settle();
        request (ring.getChildWithProperty (ids::uuid, apiService.toDashedString()), ids::DISCOVER_CHARACTERISTICS);
        settle();
        return ring.getChildWithProperty (ids::uuid, apiService.toDashedString())
            .getChildWithProperty (ids::uuid, "65e92bb1-8dfb-11ea-bc55-0242ac130003");
    }

    void write (const juce::ValueTree& ring, const juce::Uuid& uuid, std::vector<std::uint8_t> bytes)
    {
        adapter->write (ring, uuid, std::as_bytes (std::span<const std::uint8_t> (bytes)));
    }

    // Members are destroyed in reverse, so the adapter declared last never outlives the clock and
    // the stack it refers to.
    ManualClock clock;
    FakeBleStack stack;
    std::unique_ptr<halo::BleAdapter> adapter;
};

//==============================================================================
TEST (BleAddressText, SixBytesLeastSignificantFirstAndAnythingElseIsZero)
{
    // The lowest byte, 0xab, is written first and the highest, 0x01, last.
    EXPECT_EQ (halo::bleAddressToText (0x0123456789ab), "ab-89-67-45-23-01");
    EXPECT_EQ (halo::bleAddressToText (0x112233445566), "66-55-44-33-22-11");
    EXPECT_EQ (halo::bleAddressToText (0), "00-00-00-00-00-00");

    // Upper case is accepted. Too few or too many bytes, other separators, a digit that is not hex
    // and a byte of one digit all give 0, so a caller cannot tell bad text from the address 0.
    const struct
    {
        const char* text;
        std::uint64_t address;
    } cases[] = {
        { "ab-89-67-45-23-01", 0x0123456789ab },
        { "AB-89-67-45-23-01", 0x0123456789ab },
        { "66-55-44-33-22-11", 0x112233445566 },
        { "ab-89-67-45-23", 0 },
        { "ab-89-67-45-23-01-00", 0 },
        { "ab:89:67:45:23:01", 0 },
        { "ab-89-67-45-23-0g", 0 },
        { "ab-89-67-45-23-1", 0 },
        { "", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (halo::bleAddressFromText (c.text), c.address) << c.text;
}

//==============================================================================
TEST_F (BleAdapterTest, StatusFollowsWhatTheSearchForTheRadioFinds)
{
    // Each of the first three cases breaks one step of the search while the radio itself is on, so
    // their 0 comes from the missing step. Only off and on have a status of their own.
    const struct
    {
        const char* what;
        int adapters;
        bool lowEnergy, radio;
        BleStack::RadioState state;
        int status;
    } cases[] = {
        { "no adapter", 0, true, true, BleStack::RadioState::on, 0 },
        { "no Bluetooth LE", 1, false, true, BleStack::RadioState::on, 0 },
        { "no radio", 1, true, false, BleStack::RadioState::on, 0 },
        { "radio neither on nor off", 1, true, true, BleStack::RadioState::other, 0 },
        { "radio off", 1, true, true, BleStack::RadioState::off, 1 },
        { "radio on", 1, true, true, BleStack::RadioState::on, 2 },
    };

    for (const auto& c : cases)
    {
        // Set before the adapter is made, because its constructor starts the search that reads
        // them.
        stack.adapterCount = c.adapters;
        stack.lowEnergySupported = c.lowEnergy;
        stack.radioAvailable = c.radio;
        stack.setRadioState (c.state);

        adapter = std::make_unique<halo::BleAdapter> (stack, clock);
        // A missing property reads as 0 too, so the check is for its presence: it tells "not known
        // yet" from "no usable radio".
        EXPECT_FALSE (tree().hasProperty (ids::status)) << c.what << ": absent until the search ends";

        settle();
        EXPECT_EQ ((int) tree()[ids::status], c.status) << c.what;
        // The old adapter has to be gone before the next case changes the stack, or it would hear
        // that change as well.
        adapter = nullptr;
        settle();
    }
}

TEST_F (BleAdapterTest, RadioSwitchedOnAndOffChangesStatusWithoutARequest)
{
    stack.setRadioState (BleStack::RadioState::off);
    makeAdapter();
    EXPECT_EQ ((int) tree()[ids::status], 1);

    // Attached after the search has ended, so the log holds only the later switches.
    TreeLog log (tree());
    stack.setRadioState (BleStack::RadioState::on);
    settle();
    EXPECT_EQ ((int) tree()[ids::status], 2);

    stack.setRadioState (BleStack::RadioState::on); // no change: nobody hears of it
    settle();
    stack.setRadioState (BleStack::RadioState::off);
    settle();
    EXPECT_EQ (log.lines,
               juce::StringArray ({ "set status of BLUETOOTH_ADAPTER = 2", "set status of BLUETOOTH_ADAPTER = 1" }));
}

//==============================================================================
TEST_F (BleAdapterTest, ScanWithoutFilterListsEveryAdvertisingDeviceAndRefreshesIt)
{
    makeAdapter();
    TreeLog log (tree());
    adapter->setScanning (true, {});
    EXPECT_EQ (stack.getScannerStarts(), 1);

    advertise (ringAddress, "Halo 12", {}, -70);
    // Without a filter, a device with no name is listed too.
    advertise (0x112233445566, "", { batteryService }, -40);

    ASSERT_EQ (tree().getNumChildren(), 2);
    auto ring = tree().getChild (0);
    EXPECT_EQ (ring.getType(), ids::BLUETOOTH_DEVICE);
    EXPECT_EQ (ring[ids::name].toString(), "Halo 12");
    EXPECT_EQ (ring[ids::address].toString(), "ab-89-67-45-23-01");
    EXPECT_EQ ((int) ring[ids::rssi], -70);
    // A missing flag would read as false as well, so its presence is checked first.
    EXPECT_TRUE (ring.hasProperty (ids::is_connected));
    EXPECT_FALSE ((bool) ring[ids::is_connected]);
    // The clock has not moved since the report, so the two must be equal.
    EXPECT_EQ ((int) ring[ids::last_seen], (int) clock.getMillisecondCounter());

    auto other = tree().getChild (1);
    EXPECT_EQ (other[ids::address].toString(), "66-55-44-33-22-11");
    EXPECT_EQ (other[ids::name].toString(), "");

    // A later report without a name keeps the name heard before; a new one refreshes rssi and last_seen.
    clock.advance (300);
    advertise (ringAddress, "", {}, -55);
    EXPECT_EQ (tree().getNumChildren(), 2);
    EXPECT_EQ (ring[ids::name].toString(), "Halo 12");
    EXPECT_EQ ((int) ring[ids::rssi], -55);
    EXPECT_EQ ((int) ring[ids::last_seen], (int) clock.getMillisecondCounter());
    // Three reports but two additions: the later one updated the ring's node instead of replacing
    // it, which is why the handle taken earlier still shows the new values.
    EXPECT_EQ (log.count ("add BLUETOOTH_DEVICE to BLUETOOTH_ADAPTER"), 2);
}

// What was heard of a device is kept even while it is not listed. The name comes from the second
// report and the service from the third, and only together do they pass.
TEST_F (BleAdapterTest, FilteredScanReportsADeviceOnlyOnceItsNameWasHeard)
{
    makeAdapter();
    adapter->setScanning (true, { apiService });

    advertise (ringAddress, "", { apiService }); // the advertisement: services, no name
    EXPECT_EQ (tree().getNumChildren(), 0);

    // The list of services goes from one entry to none, so the match from the report before is
    // lost although the name is now known.
    advertise (ringAddress, "Halo 12", {}); // the scan response: a name and no services, which empties the list
    EXPECT_EQ (tree().getNumChildren(), 0);

    advertise (0x112233445566, "Speaker", { batteryService }); // named, but not what the filter asks for
    EXPECT_EQ (tree().getNumChildren(), 0);

    // This report has no name, yet the device is listed under the one stored from the scan
    // response.
    advertise (ringAddress, "", { apiService });
    ASSERT_EQ (tree().getNumChildren(), 1);
    EXPECT_EQ (tree().getChild (0)[ids::name].toString(), "Halo 12");
}

// The stored services are replaced when their number changes, as from one to none in the test
// above. Here one takes the place of one, so the adapter still holds apiService.
TEST_F (BleAdapterTest, SameNumberOfAdvertisedServicesKeepsTheListFirstHeard)
{
    makeAdapter();
    adapter->setScanning (true, { apiService });

    advertise (ringAddress, "Halo 12", { apiService });
    ASSERT_EQ (tree().getNumChildren(), 1);
    // Clears only the tree. What the adapter remembers of the device stays, and the next report
    // has to add a node again if it still matches.
    tree().removeAllChildren (nullptr);

    // One other service, as many as stored: the stored list stays, and the device still matches.
    advertise (ringAddress, "", { batteryService });
    EXPECT_EQ (tree().getNumChildren(), 1);
}

TEST_F (BleAdapterTest, StopRequestStopsAStartedScannerOnlyAndKeepsTheDevices)
{
    makeAdapter();
    adapter->setScanning (false, {}); // nothing scans yet
    EXPECT_EQ (stack.getScannerStops(), 0);

    // Two tries are refused and the third succeeds, all within the call. The count below is 1
    // although the scanner was asked more than once.
    stack.scannerStartRefusals = 2; // busy at first: the request tries again
    adapter->setScanning (true, {});
    EXPECT_EQ (stack.getScannerStarts(), 1);

    advertise (ringAddress, "Halo 12");
    adapter->setScanning (false, {});
    EXPECT_EQ (stack.getScannerStops(), 1);
    // Stopping leaves the list alone; devices go by the sweep, by unpairing or by losing their
    // connection.
    EXPECT_EQ (tree().getNumChildren(), 1);

    advertise (0x112233445566, "Speaker"); // a stopped scanner hears nothing
    EXPECT_EQ (tree().getNumChildren(), 1);
}

TEST_F (BleAdapterTest, SweepRemovesUnconnectedDevicesSilentForMoreThanFiveSeconds)
{
    makeAdapter();
    adapter->setScanning (true, {});

    // Sweeps fall on multiples of 500 ms here. Hearing "early" at 499 and "late" at 500 puts them
    // on either side of the limit at the sweep at 5500: 5001 ms is more than 5000, and 5000 is
    // not.
    clock.advance (499);
    advertise (0x000000000001, "early");
    advertise (0x000000000003, "connected");
    clock.advance (1); // a sweep: everything is young
    advertise (0x000000000002, "late");
    // No connection is made. The flag in the tree alone is enough to keep the sweep away from the
    // node.
    node ("03-00-00-00-00-00").setProperty (ids::is_connected, true, nullptr);
    ASSERT_EQ (tree().getNumChildren(), 3);

    clock.advance (5000); // the sweep at which "early" is 5001 ms old and "late" 5000 ms
    EXPECT_FALSE (node ("01-00-00-00-00-00").isValid());
    EXPECT_TRUE (node ("02-00-00-00-00-00").isValid());

    // At 6000 "late" has been silent for 5500 ms. The sweep runs inside advance(), so there is
    // nothing to settle.
    clock.advance (500);
    EXPECT_FALSE (node ("02-00-00-00-00-00").isValid());

    clock.advance (600000);
    EXPECT_TRUE (node ("03-00-00-00-00-00").isValid()) << "a connected device is never swept";
}

TEST_F (BleAdapterTest, PairedConnectedDevicesAreListedOnceFromTheFirstScanAndGoWhenUnpaired)
{
    // Paired and connected, so it is listed without ever advertising. The second device below is
    // paired only and must stay out of the list.
    FakeBleStack::PeripheralSetup ring;
    ring.address = ringAddress;
    ring.name = "Halo 12";
    ring.paired = true;
    ring.connected = true;
    stack.addPeripheral (ring);

    FakeBleStack::PeripheralSetup idle;
    idle.address = 0x112233445566;
    idle.name = "Halo 7";
    idle.paired = true;
    stack.addPeripheral (idle);

    makeAdapter();
    EXPECT_EQ (tree().getNumChildren(), 0) << "not before the first scan";

    adapter->setScanning (true, {});
    settle();
    // A second scan request starts the watcher again, which may tell of the same ring once more;
    // that must not add a second node.
    adapter->setScanning (true, {});
    settle();
    EXPECT_EQ (stack.getWatcherStarts(), 2);

    ASSERT_EQ (tree().getNumChildren(), 1) << "listed once, and only the connected one";
    auto paired = tree().getChild (0);
    EXPECT_EQ (paired[ids::name].toString(), "Halo 12");
    EXPECT_EQ (paired[ids::address].toString(), ringAddressText);
    EXPECT_TRUE ((bool) paired[ids::is_connected]);
    EXPECT_EQ ((int) paired[ids::last_seen], (int) clock.getMillisecondCounter());

    // Being connected protects a node from the sweep but not from this: a device that is no longer
    // paired goes at once.
    stack.unpair (ringAddress);
    settle();
    EXPECT_EQ (tree().getNumChildren(), 0) << "removed though connected";
}

//==============================================================================
TEST_F (BleAdapterTest, ConnectingSetsConnectedAndThePayloadSize)
{
    // The payload is the PDU size less 3 bytes: 23 gives 20 and 247 gives 244.
    const struct
    {
        int maxPdu, payload;
    } cases[] = { { 23, 20 }, { 247, 244 } };

    for (const auto& c : cases)
    {
        ClientLog client;
        auto ring = connectRing (client.callbacks(), c.maxPdu);
        EXPECT_TRUE ((bool) ring[ids::is_connected]);
        EXPECT_EQ ((int) ring[ids::max_pdu_size], c.payload) << c.maxPdu;
        // Each round makes its own adapter and connection, so this one is dropped first.
        adapter = nullptr;
        settle();
    }

    ClientLog client;
    auto ring = connectRing (client.callbacks());
    // The log starts after the connection is up, so only the size changes below can appear in it.
    TreeLog log (tree());
    stack.setMaxPduSize (ringAddress, 100);
    settle();
    EXPECT_EQ ((int) ring[ids::max_pdu_size], 97);

    stack.setMaxPduSize (ringAddress, 100); // unchanged: nobody hears of it
    settle();
    EXPECT_EQ (log.lines, juce::StringArray ({ "set max_pdu_size of BLUETOOTH_DEVICE = 97" }));
}

TEST_F (BleAdapterTest, ServicesAndCharacteristicsAreMirroredInPlatformOrder)
{
    ClientLog client;
    auto ring = connectRing (client.callbacks());
    TreeLog log (tree());

    request (ring, ids::DISCOVER_SERVICES);
    settle();
    ASSERT_EQ (ring.getNumChildren(), 2);
    EXPECT_EQ (ring.getChild (0)[ids::uuid].toString(), "0000180f-0000-1000-8000-00805f9b34fb");
    EXPECT_EQ (ring.getChild (1)[ids::uuid].toString(), "65e9296c-8dfb-11ea-bc55-0242ac130003");
    // The event comes after the last service, so a client that waits for it finds the whole list.
    // It is removed again at once and does not count as a child.
    EXPECT_EQ (log.lines.joinIntoString ("\n"),
               "add DISCOVER_SERVICES to BLUETOOTH_DEVICE\nremove DISCOVER_SERVICES from BLUETOOTH_DEVICE\n"
               "add SERVICE to BLUETOOTH_DEVICE\nadd SERVICE to BLUETOOTH_DEVICE\n"
               "add SERVICES_DISCOVERED to BLUETOOTH_DEVICE\nremove SERVICES_DISCOVERED from BLUETOOTH_DEVICE");

    auto api = ring.getChild (1);
    log.lines.clear();
    request (api, ids::DISCOVER_CHARACTERISTICS);
    settle();
    ASSERT_EQ (api.getNumChildren(), 2);
    EXPECT_EQ (api.getChild (0)[ids::uuid].toString(), "65e92bb1-8dfb-11ea-bc55-0242ac130003");
    EXPECT_TRUE ((bool) api.getChild (0)[ids::can_write_with_response]);
    EXPECT_FALSE ((bool) api.getChild (0)[ids::can_write_without_response]);
    EXPECT_EQ (api.getChild (1)[ids::uuid].toString(), "0000ffe1-0000-1000-8000-00805f9b34fb");
    EXPECT_FALSE ((bool) api.getChild (1)[ids::can_write_with_response]);
    EXPECT_TRUE ((bool) api.getChild (1)[ids::can_write_without_response]);
    EXPECT_EQ (log.count ("add CHARACTERISTIC to SERVICE"), 2);
    // Two lines for the request and two for the characteristics. A client has to watch for the
    // nodes themselves, as there is no closing event like the one for services.
    EXPECT_EQ (log.lines.size(), 4) << "no event follows the characteristics";

    // A repeated discovery appends the same again, and announces again.
    log.lines.clear();
    request (ring, ids::DISCOVER_SERVICES);
    settle();
    // Nothing is merged: two services and two more make 4. A lookup by uuid then returns the first
    // match, the node from the earlier discovery.
    EXPECT_EQ (ring.getNumChildren(), 4);
    EXPECT_EQ (log.count ("add SERVICES_DISCOVERED to BLUETOOTH_DEVICE"), 1);
}

TEST_F (BleAdapterTest, FailedListingsAnnounceNothing)
{
    ClientLog client;
    auto ring = connectRing (client.callbacks());
    TreeLog log (tree());

    // The client is told nothing of the failure; all it can notice is that the event never comes.
    stack.failServiceListing = true;
    request (ring, ids::DISCOVER_SERVICES);
    settle();
    EXPECT_EQ (ring.getNumChildren(), 0);
    EXPECT_EQ (log.count ("add SERVICES_DISCOVERED to BLUETOOTH_DEVICE"), 0);

    // The services have to be listed properly here, because the second half needs a service's node
    // to send its request to.
    stack.failServiceListing = false;
    request (ring, ids::DISCOVER_SERVICES);
    settle();
    stack.failCharacteristicListing = true;
    request (ring.getChild (1), ids::DISCOVER_CHARACTERISTICS);
    settle();
    EXPECT_EQ (ring.getChild (1).getNumChildren(), 0);
}

TEST_F (BleAdapterTest, RequestsWithoutAConnectionOrOnTheWrongNodeAndConnectChangeNothing)
{
    addRing();
    makeAdapter();
    adapter->setScanning (true, {});
    advertise (ringAddress, "Halo 12");
    auto ring = node (ringAddressText);

    // These nodes look like discovered ones, but no connection stands behind them, so requests on
    // them must find nothing to act on.
    juce::ValueTree strayService (ids::SERVICE);
    strayService.setProperty (ids::uuid, apiService.toDashedString(), nullptr);
    juce::ValueTree strayCharacteristic (ids::CHARACTERISTIC);
    strayCharacteristic.setProperty (ids::uuid, apiCharacteristic.toDashedString(), nullptr);
    strayService.appendChild (strayCharacteristic, nullptr);
    ring.appendChild (strayService, nullptr);

    TreeLog log (tree());
    // The cases cover nodes with no connection, requests sent to the wrong type of node, and
    // CONNECT, which is no request at all: connecting goes through connect() and its callbacks.
    const struct
    {
        juce::ValueTree target;
        juce::Identifier type;
    } cases[] = {
        { ring, ids::DISCOVER_SERVICES }, // never connected
        { strayService, ids::DISCOVER_CHARACTERISTICS },
        { strayCharacteristic, ids::ENABLE_NOTIFICATIONS },
        { tree(), ids::DISCOVER_SERVICES }, // the wrong kind of node
        { ring, ids::ENABLE_INDICATIONS },
        { tree(), ids::CONNECT },
        { ring, ids::CONNECT },
    };

    for (const auto& c : cases)
    {
        request (c.target, c.type);
        settle();
    }

    // Seven requests make 14 lines by themselves, so any reaction in the tree would be a line too
    // many.
    EXPECT_EQ (log.lines.size(), 2 * (int) std::size (cases)) << log.lines.joinIntoString ("\n");
    EXPECT_EQ (stack.getDeviceOpens(), 0);
    EXPECT_TRUE (stack.getConfigurationWrites().empty());
}

TEST_F (BleAdapterTest, NotificationsAndIndicationsAreAnsweredByOneEventAndEachValueComesOnce)
{
    ClientLog client;
    auto characteristic = setUpApiCharacteristic (client.callbacks());
    ASSERT_TRUE (characteristic.isValid());
    TreeLog log (tree());

    request (characteristic, ids::ENABLE_NOTIFICATIONS);
    settle();
    request (characteristic, ids::ENABLE_INDICATIONS); // a second request for the same characteristic
    settle();

    // Each request writes its own configuration, in the order asked, but both are answered by the
    // same event.
    EXPECT_EQ (stack.getConfigurationWrites(),
               std::vector<BleStack::ClientConfiguration> (
                   { BleStack::ClientConfiguration::notify, BleStack::ClientConfiguration::indicate }));
    EXPECT_EQ (log.count ("add NOTIFICATIONS_ARE_ENABLED to CHARACTERISTIC"), 2);
    EXPECT_EQ (log.count ("remove NOTIFICATIONS_ARE_ENABLED from CHARACTERISTIC"), 2);

    stack.notify (ringAddress, apiCharacteristic, { 0x03, 0x01, 0x02 });
    stack.notify (ringAddress, apiCharacteristic, { 0x01, 0x01, 0x00 });
    settle();

    const auto values = client.getValues();
    // The second request must not add a second handler for the characteristic, or each value would
    // arrive twice.
    ASSERT_EQ (values.size(), 2u) << "each value once, however often notifications were asked for";
    EXPECT_EQ (values[0].first, apiCharacteristic);
    EXPECT_EQ (values[0].second, std::vector<std::uint8_t> ({ 0x03, 0x01, 0x02 }));
    EXPECT_EQ (values[1].second, std::vector<std::uint8_t> ({ 0x01, 0x01, 0x00 }));
}

TEST_F (BleAdapterTest, RefusedConfigurationAnnouncesNothingButValuesStillCome)
{
    ClientLog client;
    auto characteristic = setUpApiCharacteristic (client.callbacks());
    TreeLog log (tree());

    // The adapter listens for values whether or not the configuration write succeeds. The missing
    // event therefore does not mean that no values will come.
    stack.failConfigurationWrites = true;
    request (characteristic, ids::ENABLE_NOTIFICATIONS);
    settle();
    EXPECT_EQ (log.count ("add NOTIFICATIONS_ARE_ENABLED to CHARACTERISTIC"), 0);

    stack.notify (ringAddress, apiCharacteristic, { 0x2a });
    settle();
    EXPECT_EQ (client.getValues().size(), 1u);
}

TEST_F (BleAdapterTest, SecondConnectToTheSameAddressIsIgnored)
{
    ClientLog first, second;
    auto characteristic = setUpApiCharacteristic (first.callbacks());
    auto ring = node (ringAddressText);

    // The device is opened once more, which makes 2 with the first connection, but the new
    // connection is not kept. The first client's callbacks stay in place.
    adapter->connect (ring, second.callbacks());
    settle();
    EXPECT_EQ (stack.getDeviceOpens(), 2);

    request (characteristic, ids::ENABLE_NOTIFICATIONS);
    settle();
    stack.notify (ringAddress, apiCharacteristic, { 0x07 });
    write (ring, apiCharacteristic, { 0x08 });
    settle();

    // Values and write results alike go to the client that connected first, and the second hears
    // nothing.
    EXPECT_EQ (first.getValues().size(), 1u);
    EXPECT_EQ (first.getWrites().size(), 1u);
    EXPECT_TRUE (second.getValues().empty());
    EXPECT_TRUE (second.getWrites().empty());
}

//==============================================================================
TEST_F (BleAdapterTest, WritesGoOneAfterTheOtherAndCompleteInOrder)
{
    ClientLog client;
    setUpApiCharacteristic (client.callbacks());
    auto ring = node (ringAddressText);

    // Held writes stay unanswered, so the test can look at the queue while the first one is still
    // under way.
    stack.writeAnswer = FakeBleStack::WriteAnswer::hold;
    write (ring, apiCharacteristic, { 0x01, 0x02 });
    write (ring, apiCharacteristic, { 0x03 });
    settle();
    ASSERT_EQ (stack.getWrites().size(), 1u) << "the second waits for the first";

    // The return value is the number of writes let go. A 1 both times shows that never more than
    // one was with the stack.
    EXPECT_EQ (stack.releaseHeldWrites (true), 1);
    settle();
    ASSERT_EQ (stack.getWrites().size(), 2u);
    EXPECT_EQ (stack.releaseHeldWrites (true), 1);
    settle();

    const auto writes = stack.getWrites();
    EXPECT_EQ (writes[0].characteristic, apiCharacteristic);
    EXPECT_EQ (writes[0].bytes, std::vector<std::uint8_t> ({ 0x01, 0x02 }));
    EXPECT_EQ (writes[1].bytes, std::vector<std::uint8_t> ({ 0x03 }));
    EXPECT_EQ (client.getWrites(), (std::vector<std::pair<juce::Uuid, bool>> (
                                       { { apiCharacteristic, true }, { apiCharacteristic, true } })));
}

TEST_F (BleAdapterTest, FailedWriteIsReportedAndTheNextOneGoesOn)
{
    ClientLog client;
    setUpApiCharacteristic (client.callbacks());
    auto ring = node (ringAddressText);

    stack.writeAnswer = FakeBleStack::WriteAnswer::hold;
    write (ring, apiCharacteristic, { 0x01 });
    write (ring, apiCharacteristic, { 0x02 });
    settle();
    // The first write is refused. The second reaches the stack only after that answer, so it needs
    // a release of its own below.
    stack.releaseHeldWrites (false);
    settle();
    stack.releaseHeldWrites (true);
    settle();

    EXPECT_EQ (stack.getWrites().size(), 2u);
    EXPECT_EQ (client.getWrites(), (std::vector<std::pair<juce::Uuid, bool>> (
                                       { { apiCharacteristic, false }, { apiCharacteristic, true } })));
}

TEST_F (BleAdapterTest, WriteToACharacteristicTheConnectionDoesNotHoldFailsAlone)
{
    ClientLog client;
    setUpApiCharacteristic (client.callbacks());
    auto ring = node (ringAddressText);

    // A characteristic node the device never listed.
    const juce::Uuid unknown ("6e400002-b5a3-f393-e0a9-e50e24dcca9e");
    juce::ValueTree stray (ids::CHARACTERISTIC);
    stray.setProperty (ids::uuid, unknown.toDashedString(), nullptr);
    // With the node in place the write gets past the lookup in the tree, and fails only because
    // the connection has no such characteristic.
    ring.getChild (1).appendChild (stray, nullptr);

    // Three writes give three different outcomes: a failure told to the client without reaching
    // the stack, a normal write, and nothing at all for a uuid without a node.
    write (ring, unknown, { 0x01 });
    write (ring, apiCharacteristic, { 0x02 });
    write (ring, juce::Uuid ("00000000-0000-0000-0000-000000000001"), { 0x03 }); // no node at all: nothing
    settle();

    ASSERT_EQ (stack.getWrites().size(), 1u);
    EXPECT_EQ (stack.getWrites()[0].bytes, std::vector<std::uint8_t> ({ 0x02 }));
    EXPECT_EQ (client.getWrites(),
               (std::vector<std::pair<juce::Uuid, bool>> ({ { unknown, false }, { apiCharacteristic, true } })));
}

TEST_F (BleAdapterTest, WriteFromInsideACompletionIsQueuedOnTheSameThread)
{
    // Counted on the stack's thread and read by the test, hence atomic.
    std::atomic<int> completions { 0 };

    addRing();
    makeAdapter();
    adapter->setScanning (true, {});
    advertise (ringAddress, "Halo 12");
    auto ring = node (ringAddressText);

    // Each completion writes once more, from the stack's thread, inside the adapter's lock.
    adapter->connect (ring, { {},
                              [&] (const juce::Uuid& uuid, bool)
                              {
                                  // The first and second completions write again and the third
                                  // stops. With the write that starts it all, that makes three.
                                  // The call comes while the same thread holds the adapter's lock,
                                  // so a lock that could not be taken twice would hang here.
                                  if (++completions < 3)
                                  {
                                      const std::byte next[] = { std::byte { 0x10 } };
                                      adapter->write (ring, uuid, next);
                                  }
                              } });
    settle();
    request (ring, ids::DISCOVER_SERVICES);
    settle();
    request (ring.getChild (1), ids::DISCOVER_CHARACTERISTICS);
    settle();

    write (ring, apiCharacteristic, { 0x0f });
    settle();
    EXPECT_EQ (completions.load(), 3);
    EXPECT_EQ (stack.getWrites().size(), 3u);
}

//==============================================================================
TEST_F (BleAdapterTest, LostConnectionClearsConnectedAndRemovesTheNodeInOneStep)
{
    ClientLog client;
    setUpApiCharacteristic (client.callbacks());
    auto ring = node (ringAddressText);

    // Notes the order of the two changes. The flag must change while the node is still listed, and
    // the removal must follow before any other message runs, so that no other code sees a
    // disconnected ring in the list.
    struct Watch final : public juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
        {
            if (property == ids::is_connected)
            {
                // Read inside the callback, when the removal has not happened yet. The message
                // posted next runs only after the adapter's current step has returned, and records
                // whether the node was gone by then.
                stillListed = node.getParent().isValid();
                // Whatever the message thread runs next comes after the whole step.
                juce::MessageManager::callAsync ([this] { removedBeforeNextMessage = removed; });
            }
        }

        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int) override
        {
            removed = child.hasType (ids::BLUETOOTH_DEVICE);
        }

        bool stillListed = false, removed = false, removedBeforeNextMessage = false;
    } watch;

    tree().addListener (&watch);
    stack.setConnected (ringAddress, false);
    // Settling also runs the posted message, which points to watch, before that object goes out of
    // scope.
    settle();
    tree().removeListener (&watch);

    // The handle keeps the removed node alive, so its last state can still be read.
    EXPECT_FALSE ((bool) ring[ids::is_connected]);
    EXPECT_TRUE (watch.stillListed);
    EXPECT_TRUE (watch.removedBeforeNextMessage);
    EXPECT_EQ (tree().getNumChildren(), 0);

    write (ring, apiCharacteristic, { 0x01 }); // the connection is gone: dropped
    settle();
    EXPECT_TRUE (stack.getWrites().empty());
}

TEST_F (BleAdapterTest, DisconnectClosesTheDeviceAndRemovesItsNodeOnlyWhenConnected)
{
    ClientLog client;
    auto ring = connectRing (client.callbacks());

    FakeBleStack::PeripheralSetup other;
    other.address = 0x112233445566;
    stack.addPeripheral (other);
    advertise (other.address, "Speaker");
    auto unconnected = node ("66-55-44-33-22-11");

    // With no connection for this address the call changes nothing: the node stays listed and no
    // device is closed.
    adapter->disconnect (unconnected);
    EXPECT_TRUE (unconnected.getParent().isValid());
    EXPECT_EQ (stack.getCloses(), 0);

    adapter->disconnect (ring);
    // Checked without settling, so the removal and the close have to be done when disconnect()
    // returns.
    EXPECT_FALSE (ring.getParent().isValid());
    EXPECT_EQ (stack.getCloses(), 1);

    // Connecting again makes a new connection.
    advertise (ringAddress, "Halo 12");
    // The old node is out of the tree, so the ring had to be heard again to get a new one. The
    // scan started by connectRing() is still running.
    adapter->connect (node (ringAddressText), client.callbacks());
    settle();
    EXPECT_TRUE ((bool) node (ringAddressText)[ids::is_connected]);
}

TEST_F (BleAdapterTest, DisconnectCallsOffAConnectionStillBeingMade)
{
    ClientLog gone, later;
    addRing();
    makeAdapter();
    adapter->setScanning (true, {});
    advertise (ringAddress, "Halo 12");
    auto ring = node (ringAddressText);

    // The client goes before the device is even opened: its connection must never come up.
    stack.holdDeviceOpens = true;
    adapter->connect (ring, gone.callbacks());
    adapter->disconnect (ring);
    EXPECT_TRUE (ring.getParent().isValid()) << "a node without a connection stays";

    stack.holdDeviceOpens = false;
    // One opening was waiting, so the stack still delivers a device for the connection already
    // called off, and the adapter has to drop it.
    EXPECT_EQ (stack.releaseDeviceOpens(), 1);
    settle();
    EXPECT_FALSE ((bool) ring[ids::is_connected]);
    // The payload size is set when a connection comes up, so its absence shows that none did, not
    // even for a moment.
    EXPECT_FALSE (ring.hasProperty (ids::max_pdu_size));

    // A connect asked for after the disconnect is not called off, and its client hears the ring.
    adapter->connect (ring, later.callbacks());
    settle();
    ASSERT_TRUE ((bool) ring[ids::is_connected]);
    request (ring, ids::DISCOVER_SERVICES);
    settle();
    auto service = ring.getChildWithProperty (ids::uuid, apiService.toDashedString());
    request (service, ids::DISCOVER_CHARACTERISTICS);
    settle();
    request (service.getChildWithProperty (ids::uuid, apiCharacteristic.toDashedString()), ids::ENABLE_NOTIFICATIONS);
    settle();
    stack.notify (ringAddress, apiCharacteristic, { 0x07 });
    settle();

    // The value reaches the later client alone, so nothing of the first attempt's callbacks was
    // kept.
    EXPECT_EQ (later.getValues().size(), 1u);
    EXPECT_TRUE (gone.getValues().empty());
}

TEST_F (BleAdapterTest, AdapterGoesWhileTheStackIsStillCallingBack)
{
    ClientLog client;
    auto characteristic = setUpApiCharacteristic (client.callbacks());
    request (characteristic, ids::ENABLE_NOTIFICATIONS);
    settle();

    // Shared with the thread below, which stops early once it is set.
    std::atomic<bool> done { false };
    std::thread ring (
        [&]
        {
            // The limit ends the thread even if the flag is never set. The PDU size runs from 23
            // to 27 and so differs from one round to the next, which makes each round a real
            // change.
            for (int i = 0; i < 200 && ! done; ++i)
            {
                stack.notify (ringAddress, apiCharacteristic, { (std::uint8_t) i });
                stack.advertise ({ 0x112233445566, -50, "Speaker", {} });
                stack.setMaxPduSize (ringAddress, 23 + (i % 5));
            }
        });

    // Waits for ten values, so that the callbacks are known to arrive before the adapter is taken
    // away.
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return client.getValues().size() >= 10; }));

    // The thread may still be calling the stack, so the adapter must have let go of its handlers,
    // and of any call under way, by the time its destructor returns.
    adapter = nullptr;
    done = true;
    // The thread uses the stack and local variables, so it has to end before they do.
    ring.join();
    settle();
    // Getting here without a crash or a hang is the result.
    SUCCEED();
}

TEST_F (BleAdapterTest, NotifiedValueReachesTheClientWithoutAllocating)
{
    // The callback only adds to a number, so anything allocated while counting would come from the
    // adapter's path.
    std::atomic<int> bytesHeard { 0 };
    auto characteristic = setUpApiCharacteristic (
        { [&] (const juce::Uuid&, std::span<const std::byte> value) { bytesHeard += (int) value.size(); }, {} });
    request (characteristic, ids::ENABLE_NOTIFICATIONS);
    settle();

    // The adapter's own handler, called here so that only its path is counted.
    auto handlers = stack.getValueHandlers (ringAddress, apiCharacteristic);
    ASSERT_EQ (handlers.size(), 1u);
    const std::uint8_t value[] = { 0x03, 0x01, 0x02 };
    // One call before counting starts, so that anything set up on first use is not held against
    // the steady state.
    handlers[0](value);

    testing_support::ScopedAllocationCounter allocations;

    for (int i = 0; i < 100; ++i)
        handlers[0](value);

    EXPECT_EQ (allocations.getNumAllocations(), 0u);
    // The call made before counting is included: 101 calls of 3 bytes, 303 in all.
    EXPECT_EQ (bytesHeard.load(), 101 * 3);
}
