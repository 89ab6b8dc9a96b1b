/*
 * Sorts the port scanner's devices for the begin pages: which of them can be updated, which ports
 * they occupy, and how a glove known only by its port is named in a list.
 */
#include "service/firmware/UpdatableGlove.h"

#include "devices/sensormodule/SensorModuleConnection.h"

namespace FirmwareScreens
{
std::shared_ptr<sensorlink::ConnectionConfig> makeConfigForUpdatableGlove (const SENSORLINK_Device& device)
{
    auto config = sensorlink::makeConnectionConfigForSensorModule (device);
    // A null configuration fails both casts and so counts as not wired.
    const bool wired = dynamic_cast<sensorlink::UsbConnectionConfig*> (config.get()) != nullptr ||
                       dynamic_cast<sensorlink::SerialConnectionConfig*> (config.get()) != nullptr;

    // Searching backwards from position 0 tests for a prefix: "Ondo Glove L" passes, "My Ondo
    // Glove" does not. Case matters.
    if (! wired || sensorlink::textOf (device.device_name).rfind ("Ondo Glove", 0) != 0)
        return nullptr;

    return config;
}

// Unlike the glove test above, this looks at no names and includes Bluetooth ports. The devices'
// order is kept, and so are repeated ports.
std::vector<std::string> sensorPortsOf (const std::vector<SENSORLINK_Device>& devices)
{
    std::vector<std::string> ports;

    for (const auto& device : devices)
    {
        switch (device.connection_type)
        {
            case SENSORLINK_ConnectionTypeUsb:
                ports.push_back (sensorlink::textOf (device.usb_connection_config.port_name));
                break;
            case SENSORLINK_ConnectionTypeSerial:
                ports.push_back (sensorlink::textOf (device.serial_connection_config.port_name));
                break;
            case SENSORLINK_ConnectionTypeBluetooth:
                ports.push_back (sensorlink::textOf (device.bluetooth_connection_config.port_name));
                break;
            default: break;
        }
    }

    return ports;
}

juce::String describeWaitingGlove (const std::string& portName)
{
    return "Glove waiting in its boot loader on " + juce::String::fromUTF8 (portName.c_str());
}
} // namespace FirmwareScreens
