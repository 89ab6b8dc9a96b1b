/*
 * Checks the list of devices found on the various connections: how sightings are merged, how
 * entries age out, and how they are queried, sorted and removed. Adding returns the new record, or
 * null when that serial number is already listed for that kind, in which case only its time stamp
 * is renewed. Time comes from a manual clock, so ages are exact to the millisecond. Change
 * messages are counted by a listener after the message loop has been pumped, which lets the tests
 * tell the operations that notify from those that stay silent.
 */
#include "core/Clock.h"
#include "devices/DiscoveredDeviceManager.h"
#include "support/ChangeCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
const juce::IPAddress lanAddress ("192.168.1.20");

class DiscoveredDevices : public ::testing::Test
{
protected:
    void SetUp() override { list.addChangeListener (&counter); }
    // The counter is declared after the list and so destroyed before it; it must be unregistered
    // first.
    void TearDown() override { list.removeChangeListener (&counter); }

    // JUCE delivers change messages asynchronously, so the loop is pumped before counting. The
    // count is reset on reading, and each call therefore reports just the messages since the
    // previous one.
    int changeMessages()
    {
        testing_support::pumpMessages();
        return std::exchange (counter.changes, 0);
    }

    // Must stay above the list, which is constructed with it.
    ManualClock clock;
    DiscoveredDeviceManager list { clock };
    ChangeCounter counter;
};
} // namespace

// All five cases use the serial number AB12, so an entry is identified by kind and serial number
// together. The order of the cases matters, as the final loop compares it with the order of the
// list.
TEST_F (DiscoveredDevices, EachKindIsListedOncePerSerialNumberAndRefreshedOnEverySighting)
{
    using Add = std::function<std::shared_ptr<DiscoveredDevice> (DiscoveredDeviceManager&)>;

    const struct
    {
        int kind;
        Add add;
    } cases[] = {
        { DiscoveredDevice::usb, [] (auto& m) { return m.addUsbDevice ("Glove", "AB12", "/dev/ttyACM0"); } },
        { DiscoveredDevice::serial,
          [] (auto& m) { return m.addSerialDevice ("Glove", "AB12", "/dev/ttyS0", 115200, true); } },
        { DiscoveredDevice::udp, [] (auto& m) { return m.addUdpDevice ("Glove", "AB12", lanAddress, 9000, 9001); } },
        { DiscoveredDevice::tcp, [] (auto& m) { return m.addTcpDevice ("Glove", "AB12", lanAddress, 7000); } },
        { DiscoveredDevice::bluetooth, [] (auto& m) { return m.addBluetoothDevice ("Glove", "AB12", "bluetooth"); } },
    };

    for (auto& c : cases)
    {
        const auto firstSeen = clock.currentTimeMillis();
        auto added = c.add (list);
        ASSERT_NE (added, nullptr) << c.kind;
        EXPECT_EQ (added->connectionKind, c.kind);
        EXPECT_EQ (added->timeStamp, firstSeen);

        // Time has to move between the two sightings, or a renewed stamp would look the same as
        // the old one.
        clock.advance (500);
        EXPECT_EQ (c.add (list), nullptr) << "listed already: kind " << c.kind;
        EXPECT_EQ (added->timeStamp, firstSeen + 500);
    }

    // One entry per kind for the one serial number, in the order added.
    ASSERT_EQ (list.getNumDevices (""), 5);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (list.getDevices ("", DiscoveredDevice::any)[i]->connectionKind, cases[i].kind);

    EXPECT_EQ (changeMessages(), 0) << "adding sends no change message";
}

TEST_F (DiscoveredDevices, RecordsKeepWhatWasFound)
{
    // The add calls return the base type. The cast gives null if the record has another type or
    // none was added, which the ASSERT_TRUE below catches before any field is read.
    auto serial = std::dynamic_pointer_cast<SerialDiscoveredDevice> (
        list.addSerialDevice ("Module", "S1", "/dev/ttyUSB0", 921600, true));
    auto udp =
        std::dynamic_pointer_cast<UDPDiscoveredDevice> (list.addUdpDevice ("Glove", "U1", lanAddress, 9000, 9001));
    auto ring = std::dynamic_pointer_cast<BluetoothDiscoveredDevice> (
        list.addBluetoothDevice ("Halo Ring", "AA:BB:CC", "bluetooth"));

    ASSERT_TRUE (serial && udp && ring);
    EXPECT_EQ (serial->portName, "/dev/ttyUSB0");
    EXPECT_EQ (serial->baudRate, 921600);
    EXPECT_TRUE (serial->rtsCtsEnabled);
    // The one address passed in is kept as an array with a single element.
    EXPECT_EQ (udp->ipAddresses, juce::Array<juce::IPAddress> { lanAddress });
    EXPECT_EQ (udp->sendPort, 9000);
    EXPECT_EQ (udp->receivePort, 9001);
    EXPECT_EQ (ring->serialNumber, "AA:BB:CC");
    EXPECT_EQ (ring->connectionInfo, "bluetooth");
}

// The limit is given in seconds and the clock runs in milliseconds. A and B are seen at 0 and C
// again at 4000. At 10000 A and B are exactly 10 s old and stay; at 10001 they go, while C is 6001
// ms old. At 14001 C is 10001 ms old and goes too.
TEST_F (DiscoveredDevices, DevicesUnseenForTenSecondsAgeOutWithOneChangeMessage)
{
    list.addUdpDevice ("Glove A", "A", lanAddress, 1, 2);
    list.addUdpDevice ("Glove B", "B", lanAddress, 1, 2);
    list.addUsbDevice ("Glove C", "C", "/dev/ttyACM0");

    clock.advance (4000);
    list.addUsbDevice ("Glove C", "C", "/dev/ttyACM0"); // seen again

    clock.advance (6000); // A and B were seen exactly 10 s ago
    list.removeDevicesWithOldTimestamps (10);
    EXPECT_EQ (list.getNumDevices (""), 3);
    EXPECT_EQ (changeMessages(), 0) << "removing nothing sends nothing";

    clock.advance (1);
    // Fetched before the removal, so that the record outlives its place in the list.
    auto heldByAWindow = list.getDevice ("A", DiscoveredDevice::any);
    list.removeDevicesWithOldTimestamps (10);

    ASSERT_EQ (list.getNumDevices (""), 1);
    EXPECT_EQ (list.getDevices ("", DiscoveredDevice::any)[0]->serialNumber, "C");
    // Two entries left in one call, yet a single message is sent.
    EXPECT_EQ (changeMessages(), 1);
    EXPECT_EQ (heldByAWindow->name, "Glove A") << "a holder keeps the record";

    clock.advance (4000);
    list.removeDevicesWithOldTimestamps (10);
    EXPECT_EQ (list.getNumDevices (""), 0);
    EXPECT_EQ (changeMessages(), 1);
}

TEST_F (DiscoveredDevices, QueriesFilterByNameAndKind)
{
    list.addBluetoothDevice ("Halo Ring 1", "R1", "bluetooth");
    list.addUdpDevice ("Halo Glove", "G1", lanAddress, 1, 2);
    list.addBluetoothDevice ("Other Ring", "R2", "bluetooth");
    list.addUsbDevice ("Glove", "G1", "/dev/ttyACM0");

    // Joins the serial numbers in list order, so one comparison checks both which entries match
    // and how they are ordered.
    auto serials = [this] (const juce::String& filter, int kind)
    {
        juce::StringArray s;
        for (auto& d : list.getDevices (filter, kind))
            s.add (d->serialNumber);
        return s.joinIntoString (",");
    };

    EXPECT_EQ (serials ("", DiscoveredDevice::any), "R1,G1,R2,G1");
    EXPECT_EQ (serials ("Halo", DiscoveredDevice::bluetooth), "R1");
    EXPECT_EQ (serials ("Halo", DiscoveredDevice::any), "R1,G1");
    EXPECT_EQ (serials ("", DiscoveredDevice::usb), "G1");
    EXPECT_EQ (serials ("halo", DiscoveredDevice::any), "") << "the name filter is case-sensitive";
    EXPECT_EQ (serials ("", DiscoveredDevice::tcp), "");

    EXPECT_EQ (list.getNumDevices (""), 4);
    // The filter matches anywhere in the name: "Ring" is found in "Halo Ring 1" and "Other Ring".
    EXPECT_EQ (list.getNumDevices ("Ring"), 2);

    EXPECT_EQ (list.getDevice ("G1", DiscoveredDevice::usb)->connectionKind, DiscoveredDevice::usb);
    // Two entries share G1; with any kind the first in the list is returned, here the UDP one,
    // added before the USB one.
    EXPECT_EQ (list.getDevice ("G1", DiscoveredDevice::any)->connectionKind, DiscoveredDevice::udp);
    EXPECT_EQ (list.getDevice ("G1", DiscoveredDevice::bluetooth), nullptr);
    EXPECT_EQ (list.getDevice ("nope", DiscoveredDevice::any), nullptr);

    // "Glove" < "Halo Glove" < "Halo Ring 1" < "Other Ring"; equal names stay in the order found.
    list.addUsbDevice ("Other Ring", "R0", "/dev/ttyACM1");
    list.sortDevicesByName();
    // R2 comes before R0 because both are named "Other Ring" and R2 was found first, so the sort
    // has to be stable.
    EXPECT_EQ (serials ("", DiscoveredDevice::any), "G1,G1,R1,R2,R0");

    list.removeDiscoveredDevice ("G1"); // every kind
    EXPECT_EQ (serials ("", DiscoveredDevice::any), "R1,R2,R0");
    // Renewing the stamp of an unlisted device reports false and does not list it again.
    EXPECT_FALSE (list.updateTimestampIfListed ("G1", DiscoveredDevice::udp));

    list.clearDevices();
    EXPECT_EQ (list.getNumDevices (""), 0);
    // Covers the whole test: unlike ageing out, neither sorting, removing by serial number nor
    // clearing sends a change message.
    EXPECT_EQ (changeMessages(), 0);
}
