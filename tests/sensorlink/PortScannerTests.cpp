/*
 * Simulated modules on pseudo terminals are found by a real scanner whose port list the tests
 * control. FakePorts feeds the scanner names, or a failed listing, and Announced collects the
 * device lists it reports; both are locked because the scanner works on its own threads. The
 * shortened timings are put in place before a scanner is built. Tests then change the ports and
 * poll until the latest announced list has the expected size.
 */
#include "SimulatedModule.h"
#include "TemporaryFolder.h"
#include "Waiting.h"
#include "sensorlink/ffi/helpers.h"
#include "sensorlink/ffi/sensorlink.h"
#include "sensorlink/port_scanner.h"
#include "sensorlink/timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

using namespace sensorlib;
using namespace sensorlink_test;

namespace
{
/** The port list the scanner sees, changed by the test; a listing may also fail. */
struct FakePorts
{
    std::mutex lock;
    // An empty list means that there are no ports, while no value means that the listing itself
    // failed.
    std::optional<std::vector<std::string>> names = std::vector<std::string> {};
    std::atomic<int> listings { 0 };

    void set (std::optional<std::vector<std::string>> n)
    {
        std::lock_guard guard (lock);
        names = std::move (n);
    }

    // The returned lister shares ownership of the ports, so a scanner thread that lists once more
    // after the test has ended still finds them alive.
    static PortLister listerOf (std::shared_ptr<FakePorts> ports)
    {
        return [ports]
        {
            // Counted for failed listings too, which lets a test wait until the scanner has looked
            // a number of times.
            ++ports->listings;
            std::lock_guard guard (ports->lock);
            return ports->names;
        };
    }
};

/** Keeps every list the scanner announces. */
struct Announced
{
    std::mutex lock;
    std::vector<std::vector<ScannedDevice>> lists;

    // The callback keeps a plain pointer to this object, so the tests declare it before the
    // scanner and it is destroyed after it.
    PortScanner::Callback callback()
    {
        return [this] (std::vector<ScannedDevice> devices)
        {
            std::lock_guard guard (lock);
            lists.push_back (std::move (devices));
        };
    }

    // Returns a copy taken under the lock; no value means that nothing was announced yet, which
    // differs from an announced empty list.
    std::optional<std::vector<ScannedDevice>> latest()
    {
        std::lock_guard guard (lock);
        return lists.empty() ? std::nullopt : std::optional (lists.back());
    }

    std::size_t count()
    {
        std::lock_guard guard (lock);
        return lists.size();
    }

    bool latestHas (std::size_t n)
    {
        const auto l = latest();
        return l && l->size() == n;
    }
};

// Short intervals let a scan of several ports and the loss of one finish well within a test's
// wait.
Timing fastScanning()
{
    Timing t;
    t.scannerTurn = std::chrono::milliseconds (10);
    t.portCheckInterval = std::chrono::milliseconds (30);
    t.pingAttemptTimeout = std::chrono::milliseconds (50);
    return t;
}

SimulatedModule::Options terminalModule (std::string interface, std::string name)
{
    SimulatedModule::Options o;
    o.medium = SimulatedModule::Medium::PseudoTerminal;
    o.interface = std::move (interface);
    o.name = std::move (name);
    return o;
}

// The pointer leads into the given list, so that list has to outlive it; null means that no device
// has the name.
const ScannedDevice* find (const std::vector<ScannedDevice>& devices, const std::string& name)
{
    auto it = std::find_if (devices.begin(), devices.end(), [&] (auto& d) { return d.name == name; });
    return it == devices.end() ? nullptr : &*it;
}
} // namespace

TEST (PortScanner, FindsModulesTypedByTheirInterfaceAndDropsUnpluggedOnes)
{
    ScopedTiming timing (fastScanning());
    SimulatedModule usb (terminalModule ("USB", "usb"));
    SimulatedModule bluetooth (terminalModule ("Bluetooth", "bt"));
    SimulatedModule serial (terminalModule ("UART", "uart"));
    auto ports = std::make_shared<FakePorts>();
    // The last name has no module behind it, so four ports give three devices.
    ports->set (
        std::vector { usb.getPortName(), bluetooth.getPortName(), serial.getPortName(), std::string ("/dev/none") });

    Announced announced;
    auto scanner = std::make_unique<PortScanner> (announced.callback(), FakePorts::listerOf (ports));
    ASSERT_TRUE (eventually ([&] { return announced.latestHas (3); }));
    // A named copy keeps the pointers found below valid while the scanner goes on announcing.
    const auto devices = *announced.latest();

    auto* u = find (devices, "usb");
    ASSERT_NE (u, nullptr);
    EXPECT_EQ (displayText (u->config), "USB " + usb.getPortName());
    EXPECT_EQ (u->serialNumber, "0123-4567");
    auto* b = find (devices, "bt");
    ASSERT_NE (b, nullptr);
    // The position of the Bluetooth alternative is also the connection_type of the flat record
    // below.
    EXPECT_EQ (b->config.index(), 4u);
    auto* s = find (devices, "uart");
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (displayText (s->config), "Serial " + serial.getPortName() + ", 115200, RTS/CTS Disabled");

    const auto record = ffi::deviceRecord (*b);
    EXPECT_EQ (record.connection_type, 4);
    EXPECT_STREQ (record.device_name, "bt");
    EXPECT_STREQ (record.bluetooth_connection_config.port_name, bluetooth.getPortName().c_str());
    // The configurations of the other connection types stay blank in the record.
    EXPECT_EQ (record.usb_connection_config.port_name[0], 0);
    EXPECT_EQ (ffi::deviceRecord (*s).serial_connection_config.baud_rate, 115200u);

    // Unplugged: the port leaves the list, and so does its device.
    usb.unplug();
    ports->set (std::vector { bluetooth.getPortName(), serial.getPortName() });
    ASSERT_TRUE (eventually ([&] { return announced.latestHas (2); }));
    EXPECT_EQ (find (*announced.latest(), "usb"), nullptr);
    EXPECT_EQ (scanner->getDevices().size(), 2u);
}

// "COM1" is the beginning of "COM10", so comparing names by prefix would keep or drop the wrong
// device.
TEST (PortScanner, PortNamesAreMatchedWholeAndAFailedListingKeepsTheDevices)
{
    ScopedTiming timing (fastScanning());
    TemporaryFolder folder;
    SimulatedModule one (terminalModule ("USB", "one"));
    SimulatedModule ten (terminalModule ("USB", "ten"));
    const auto com1 = (folder / "COM1").string();
    const auto com10 = (folder / "COM10").string();
    // Links give the terminals the names this test needs.
    std::filesystem::create_symlink (one.getPortName(), com1);
    std::filesystem::create_symlink (ten.getPortName(), com10);

    auto ports = std::make_shared<FakePorts>();
    ports->set (std::vector { com10, com1 });
    Announced announced;
    PortScanner scanner (announced.callback(), FakePorts::listerOf (ports));
    ASSERT_TRUE (eventually ([&] { return announced.latestHas (2); }));

    // COM1 goes; the device on COM10 stays.
    std::filesystem::remove (com1);
    one.unplug();
    ports->set (std::vector { com10 });
    ASSERT_TRUE (eventually ([&] { return announced.latestHas (1); }));
    ASSERT_NE (find (*announced.latest(), "ten"), nullptr);

    // Listing fails for a while: nothing is dropped.
    ports->set (std::nullopt);
    const int listings = ports->listings;
    // More than 20 further listings give the scanner ample chance to drop the device wrongly.
    ASSERT_TRUE (eventually ([&] { return ports->listings > listings + 20; }));
    ASSERT_EQ (scanner.getDevices().size(), 1u);
    EXPECT_EQ (scanner.getDevices()[0].name, "ten");
    EXPECT_TRUE (announced.latestHas (1));
}

// After more than ten listings, silence means that an empty result is not announced, rather than
// that no scan has run.
TEST (PortScanner, NoPortsNoCallback)
{
    ScopedTiming timing (fastScanning());
    auto ports = std::make_shared<FakePorts>();
    Announced announced;
    PortScanner scanner (announced.callback(), FakePorts::listerOf (ports));
    ASSERT_TRUE (eventually ([&] { return ports->listings > 10; }));
    EXPECT_EQ (announced.count(), 0u);
    EXPECT_TRUE (scanner.getDevices().empty());
}

TEST (PortScanner, TheSerialPortsDoubleNamesTheOnlyPortsListedAndScanned)
{
    ScopedTiming timing (fastScanning());
    SimulatedModule module (terminalModule ("USB", "on a terminal"));
    // Names are separated by colons, and the empty one between the two colons is skipped, so two
    // names come out.
    const auto listed = module.getPortName() + "::/dev/none";
    ASSERT_EQ (::setenv (serialPortsDoubleVariable, listed.c_str(), 1), 0);

    const auto names = listSerialPorts();
    ASSERT_TRUE (names.has_value());
    EXPECT_EQ (*names, (std::vector<std::string> { module.getPortName(), "/dev/none" }));

    // The flat interface's list, which the firmware update walks, is the same.
    const auto flat = SENSORLINK_port_scanner_get_port_names();
    ASSERT_EQ (flat.length, 2u);
    EXPECT_STREQ (flat.data[0], module.getPortName().c_str());
    // The flat list belongs to the caller and is released with its own function.
    SENSORLINK_char_arrays_free (flat);

    {
        Announced announced;
        PortScanner scanner (announced.callback()); // with the machine's lister
        ASSERT_TRUE (eventually ([&] { return announced.latestHas (1); }));
        EXPECT_EQ (displayText (announced.latest()->front().config), "USB " + module.getPortName());
    }

    // Left set: the scanner's threads end on their own and may list once more; no other test here lists real ports.
}
