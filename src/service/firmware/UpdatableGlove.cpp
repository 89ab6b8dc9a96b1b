#include "service/firmware/UpdatableGlove.h"

#include "devices/sensormodule/SensorModuleConnection.h"

namespace FirmwareScreens
{
std::shared_ptr<sensorlink::ConnectionConfig> makeConfigForUpdatableGlove (const SENSORLINK_Device& device)
{
    auto config = sensorlink::makeConnectionConfigForSensorModule (device);
    const bool wired = dynamic_cast<sensorlink::UsbConnectionConfig*> (config.get()) != nullptr ||
                       dynamic_cast<sensorlink::SerialConnectionConfig*> (config.get()) != nullptr;

    if (! wired || sensorlink::textOf (device.device_name).rfind ("Ondo Glove", 0) != 0)
        return nullptr;

    return config;
}
} // namespace FirmwareScreens
