/*
 * Finds modules on serial ports with one scanner thread and one further thread for each port name
 * seen. runScanner lists the ports and starts runPort for a new name; runPort probes the port
 * until a module answers, then watches for the port to vanish. Both changes go into the shared
 * device list and are signalled through a channel, on which the scanner passes a copy of the list
 * to the callback. The threads are detached and own Shared jointly, so they may outlast the
 * PortScanner.
 */
#include "sensorlink/port_scanner.h"

#include "sensorlink/channel.h"
#include "sensorlink/connection.h"
#include "sensorlink/timing.h"

#include <libserialport.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace sensorlib
{
struct PortScanner::Shared
{
    // Called from the scanner and the port threads without a lock, so a lister must bear
    // concurrent calls.
    PortLister lister;

    std::mutex stopLock;
    bool stopped = false;

    mutable std::mutex devicesLock;
    std::vector<ScannedDevice> devices;

    Channel<bool> changes;

    bool isStopped()
    {
        std::lock_guard lock (stopLock);
        return stopped;
    }
};

std::optional<std::vector<std::string>> listSerialPorts()
{
    // Pseudo-terminals are no serial ports to the system: a simulated module on one is named here instead.
    if (const auto* doubled = std::getenv (serialPortsDoubleVariable); doubled != nullptr && *doubled != 0)
    {
        std::vector<std::string> names;
        std::string text (doubled);

        // Empty names are skipped. For "a:b" the turns start at 0 and 2; the second finds no
        // colon, ends at the size, 3, and sets start to 4, which ends the loop.
        for (std::size_t start = 0; start <= text.size();)
        {
            const auto end = std::min (text.find (':', start), text.size());

            if (end > start)
                names.push_back (text.substr (start, end - start));

            start = end + 1;
        }

        return names;
    }

    sp_port** ports = nullptr;

    if (sp_list_ports (&ports) != SP_OK)
        return std::nullopt;

    std::vector<std::string> names;

    // The names belong to the list, so they are copied before it is freed.
    for (auto** p = ports; p != nullptr && *p != nullptr; ++p)
        names.emplace_back (sp_get_port_name (*p));

    sp_free_port_list (ports);
    return names;
}

const std::string& portNameOf (const ScannedDevice& device)
{
    // Static, so that the returned reference stays valid; the other references last only as long
    // as the device.
    static const std::string none;

    if (auto* usb = std::get_if<UsbConfig> (&device.config))
        return usb->portName;

    if (auto* serial = std::get_if<SerialConfig> (&device.config))
        return serial->portName;

    if (auto* bluetooth = std::get_if<BluetoothConfig> (&device.config))
        return bluetooth->portName;

    return none;
}

namespace
{
std::optional<ScannedDevice> probePort (const std::string& port)
{
    const SerialConfig probe { port, 115200, false };
    Connection connection (probe);

    if (connection.open() != SENSORLINK_ResultOk)
        return std::nullopt;

    const auto answer = connection.ping();

    if (! answer)
        return std::nullopt;

    // Starts as a plain serial device and stays one unless the answer names USB or Bluetooth.
    ScannedDevice device { answer->name, answer->serialNumber, probe };

    if (answer->interface == "USB")
        device.config = UsbConfig { port };
    else if (answer->interface == "Bluetooth")
        device.config = BluetoothConfig { port };

    return device;
}

bool hasDeviceOn (PortScanner::Shared& shared, const std::string& port)
{
    std::lock_guard lock (shared.devicesLock);
    // Whole names: a device on COM10 says nothing about COM1.
    return std::any_of (shared.devices.begin(), shared.devices.end(),
                        [&] (const ScannedDevice& d) { return portNameOf (d) == port; });
}

// A silent port is probed again after each interval. Once its device is removed the thread goes
// back to probing, so a module that returns under the same name is found without a new thread.
void runPort (std::shared_ptr<PortScanner::Shared> shared, std::string port)
{
    while (! shared->isStopped())
    {
        if (! hasDeviceOn (*shared, port))
        {
            if (auto device = probePort (port))
            {
                {
                    std::lock_guard lock (shared->devicesLock);
                    shared->devices.push_back (std::move (*device));
                }

                shared->changes.send (true);
            }
        }
        else if (const auto names = shared->lister())
        {
            // Only a listing that worked can tell that the port has gone; a failed one keeps the device.
            if (std::find (names->begin(), names->end(), port) == names->end())
            {
                {
                    std::lock_guard lock (shared->devicesLock);
                    std::erase_if (shared->devices, [&] (const ScannedDevice& d) { return portNameOf (d) == port; });
                }

                shared->changes.send (true);
            }
        }

        // Probing can take a while, so the stop is checked again before the sleep.
        if (shared->isStopped())
            return;

        std::this_thread::sleep_for (getTiming().portCheckInterval);
    }
}

void runScanner (std::shared_ptr<PortScanner::Shared> shared, PortScanner::Callback callback)
{
    std::vector<std::string> known;

    for (;;)
    {
        // A failed listing counts as empty here: no new ports this turn.
        for (auto& name : shared->lister().value_or (std::vector<std::string> {}))
        {
            if (std::find (known.begin(), known.end(), name) != known.end())
                continue;

            // Names are never forgotten, which keeps it to one thread per port and so to one
            // device per port.
            known.push_back (name);
            std::thread (runPort, shared, name).detach();
        }

        {
            // Held through the callback, so the destructor waits for a running one and none starts
            // after it. devicesLock is released before the call, so the callback may use
            // getDevices().
            std::lock_guard stopLock (shared->stopLock);

            if (shared->stopped)
                return;

            if (shared->changes.tryReceive())
            {
                std::vector<ScannedDevice> copy;

                {
                    std::lock_guard lock (shared->devicesLock);
                    copy = shared->devices;
                }

                callback (std::move (copy));
            }
        }

        std::this_thread::sleep_for (getTiming().scannerTurn);
    }
}
} // namespace

PortScanner::PortScanner (Callback callback, PortLister lister) : shared (std::make_shared<Shared>())
{
    // Must be set before the thread starts, as runScanner calls it at once.
    shared->lister = std::move (lister);
    std::thread (runScanner, shared, std::move (callback)).detach();
}

PortScanner::~PortScanner()
{
    std::lock_guard lock (shared->stopLock);
    shared->stopped = true;
}

std::vector<ScannedDevice> PortScanner::getDevices() const
{
    std::lock_guard lock (shared->devicesLock);
    return shared->devices;
}
} // namespace sensorlib
