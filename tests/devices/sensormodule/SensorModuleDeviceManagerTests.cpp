/*
 * Drives the discovery of sensor modules against a fake library and reads back the merged list it
 * keeps. A test plants announcements and scanned ports in the fake, advances the test clock by one
 * 250 ms refresh, and only then expects the entries to have changed. Entries come from two
 * sources, the announcement listener that runs once the discovery is started and the port scanner
 * that a test starts and stops itself. The last test checks that a listener belongs to one engine
 * and goes away with it.
 */
#include "devices/DeviceManager.h"
#include "devices/sensormodule/SensorModuleDeviceManager.h"
#include "engine/KorvelEngine.h"
#include "support/EngineTest.h"
#include "support/FakeSensorLinkLibrary.h"

using Library = FakeSensorLinkLibrary;

/** The discovery over the double of the library, its 250 ms refresh on the test clock. */
class SensorModuleDeviceManagerTest : public EngineTest
{
protected:
    SensorModuleDeviceManager& discovery()
    {
        // The first call makes the listener. Later calls start the discovery again, which leaves a
        // started one as it is, so a test can call this as often as it likes.
        auto& made = engine->service<SensorModuleDeviceManager>();
        made.start();
        return made;
    }

    std::vector<std::pair<juce::String, int>> listed()
    {
        // Keeps the order in which the discovery returns its entries, so comparing this list
        // checks the sorting as well as the content.
        std::vector<std::pair<juce::String, int>> entries;

        for (auto& device : discovery().getDevices ({}, DiscoveredDevice::any))
            entries.push_back ({ device->name + "/" + device->serialNumber, device->connectionKind });

        return entries;
    }

    Library library;
};

TEST_F (SensorModuleDeviceManagerTest, ListsAfterItsFirstRefreshAndEachModuleOncePerKindSortedByCodePoint)
{
    library.setAnnouncements ({ Library::announcement ("a glove", "OG-7", "10.0.0.7", 9002, 9001, -40, 87),
                                Library::announcement ("a glove", "OG-7", "10.0.0.8", 9002, 9001) });
    // The USB glove shares its serial with the announced one, so it shows that entries are merged
    // per serial and kind, not per serial alone.
    library.setScannedDevices ({ Library::usbDevice ("a glove", "OG-7", "/dev/ttyACM0"),
                                 Library::usbDevice ("B glove", "OG-8", "/dev/ttyACM1"),
                                 Library::deviceOfType (SENSORLINK_ConnectionTypeSerial, "Module", "M-1"),
                                 Library::deviceOfType (SENSORLINK_ConnectionTypeBluetooth, "Ring", "BT-1") });
    discovery().beginPortScanner();

    EXPECT_FALSE (discovery().hasRefreshed());
    EXPECT_EQ (discovery().getNumDevices ({}), 0);

    // Starting the scanner lists nothing by itself; the entries appear when the refresh timer
    // fires.
    advance (SensorModuleDeviceManager::refreshIntervalMs);

    EXPECT_TRUE (discovery().hasRefreshed());
    const std::vector<std::pair<juce::String, int>> expected {
        { "B glove/OG-8", DiscoveredDevice::usb },
        { "Module/M-1", DiscoveredDevice::serial },
        { "a glove/OG-7", DiscoveredDevice::usb },
        { "a glove/OG-7", DiscoveredDevice::udp },
    };
    EXPECT_EQ (listed(), expected) << "upper-case B before lower-case a; no Bluetooth; one UDP entry per serial";

    auto udp = std::dynamic_pointer_cast<UDPDiscoveredDevice> (discovery().getDevice ("OG-7", DiscoveredDevice::udp));
    ASSERT_NE (udp, nullptr);
    EXPECT_EQ (udp->ipAddresses.getFirst().toString(), "10.0.0.7");
    EXPECT_EQ (udp->sendPort, 9001) << "the program sends to the module's receive port";
    EXPECT_EQ (udp->receivePort, 9002) << "and listens on the port the module sends to";
    EXPECT_EQ (udp->signalStrength, -40);
    EXPECT_FLOAT_EQ (udp->batteryPercentage, 87.0f);

    auto serial = std::dynamic_pointer_cast<SerialDiscoveredDevice> (discovery().getDevice ("M-1", 1));
    ASSERT_NE (serial, nullptr);
    EXPECT_EQ (serial->baudRate, 115200);
    // One refresh reads an array from each of the two sources, hence at least two.
    EXPECT_GE (library.numFreedArrays(), 2) << "the scanner's and the listener's lists are freed";
}

TEST_F (SensorModuleDeviceManagerTest, EntriesLastExactlyAsLongAsTheirSourceReportsThem)
{
    library.setAnnouncements ({ Library::announcement ("Glove", "OG-1", "10.0.0.7", 1, 2) });
    library.setScannedDevices ({ Library::usbDevice ("Glove", "OG-1", "/dev/ttyACM0") });
    discovery().beginPortScanner();
    advance (250);
    EXPECT_EQ (discovery().getNumDevices ({}), 2);

    // Stopping frees the scanner at once, but its USB entry goes only at the next refresh. The UDP
    // entry with the same serial has its own source and stays.
    discovery().stopPortScanner();
    EXPECT_EQ (library.numLiveScanners(), 0);
    advance (250);
    EXPECT_EQ (listed(), (std::vector<std::pair<juce::String, int>> { { "Glove/OG-1", DiscoveredDevice::udp } }));

    library.setAnnouncements ({});
    advance (250);
    EXPECT_EQ (discovery().getNumDevices ({}), 0);

    // Starting twice restarts the scanner rather than adding one.
    discovery().beginPortScanner();
    // Three were made in all: one at the start of the test and two here, of which the second
    // replaced the first.
    discovery().beginPortScanner();
    EXPECT_EQ (library.numLiveScanners(), 1);
    EXPECT_EQ (library.numScannersMade(), 3);
}

TEST_F (SensorModuleDeviceManagerTest, AnAnnouncementBetweenTicksUpdatesItsEntryAtTheNextTick)
{
    library.setAnnouncements ({ Library::announcement ("Glove", "OG-1", "10.0.0.7", 1, 2, -60, 50) });
    discovery();
    advance (250);

    // The listener's thread hears the glove again, stronger and fuller; its list still holds the older record.
    std::thread listenerThread (
        [this] { library.announce (Library::announcement ("Glove", "OG-1", "10.0.0.7", 1, 2, -30, 90)); });
    // Joined before the clock moves, so the new announcement is certain to be in when the refresh
    // runs.
    listenerThread.join();
    advance (250);

    auto device = discovery().getDevice ("OG-1", DiscoveredDevice::udp);
    ASSERT_NE (device, nullptr);
    // The list still says -60 and 50, so -30 and 90 can only come from the announcement the thread
    // delivered.
    EXPECT_EQ (device->signalStrength, -30);
    EXPECT_FLOAT_EQ (device->batteryPercentage, 90.0f);
}

TEST_F (SensorModuleDeviceManagerTest, EachEngineHasItsOwnAndItGoesWithItsEngine)
{
    auto* outer = &discovery();
    EXPECT_EQ (library.numLiveListeners(), 1);

    {
        KorvelEngine inner;
        auto* own = inner.find<SensorModuleDeviceManager>();
        ASSERT_NE (own, nullptr);
        EXPECT_FALSE (own->isStarted()) << "a new engine's finder listens to nothing until it is used";
        EXPECT_NE (own, outer);
        own->start();
        EXPECT_EQ (library.numLiveListeners(), 2) << "each listens for announcements with a listener of its own";
    }

    EXPECT_EQ (engine->find<SensorModuleDeviceManager>(), outer);
    EXPECT_EQ (library.numLiveListeners(), 1) << "the inner one's went with it";

    // Destroying the engine inside the test lets the count show that the outer discovery takes its
    // listener with it.
    engine = nullptr;
    EXPECT_EQ (library.numLiveListeners(), 0);
}
