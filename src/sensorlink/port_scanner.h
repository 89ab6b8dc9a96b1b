#pragma once

#include "sensorlink/connection_config.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sensorlib
{
/** A sensor module found on a serial port, with the configuration that reaches it (USB, serial or Bluetooth). */
struct ScannedDevice
{
    std::string name;
    std::string serialNumber;
    ConnectionConfig config;
};

/** Lists the machine's serial port names; nothing when they cannot be listed. */
using PortLister = std::function<std::optional<std::vector<std::string>>()>;

/**
    The machine's serial ports through libserialport, in its order; or, when
    the environment variable below holds port names separated by ":", those
    names in their order and nothing else. That setting is for trying and
    testing with simulated modules on pseudo-terminals.
*/
std::optional<std::vector<std::string>> listSerialPorts();

inline constexpr const char* serialPortsDoubleVariable = "SENSORLINK_SERIAL_PORTS_DOUBLE";

/** The port name of a scanned device's configuration. */
const std::string& portNameOf (const ScannedDevice& device);

/**
    Finds sensor modules on serial ports in the background: every new port is
    opened and pinged once; the module's answer names it and says whether it
    sits behind USB, Bluetooth or a plain serial link. The callback gets the
    whole list on the scanner's thread whenever it changed. A device leaves
    the list when its port is no longer listed.
*/
class PortScanner
{
public:
    using Callback = std::function<void (std::vector<ScannedDevice>)>;

    explicit PortScanner (Callback callback, PortLister lister = listSerialPorts);

    /** Stops the scanning; once this returns the callback is not called again. Threads end on their own. */
    ~PortScanner();

    std::vector<ScannedDevice> getDevices() const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared;

    PortScanner (const PortScanner&) = delete;
    PortScanner& operator= (const PortScanner&) = delete;
};
} // namespace sensorlib
