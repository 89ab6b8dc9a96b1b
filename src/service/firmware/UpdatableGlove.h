#pragma once

#include "devices/sensormodule/SensorModuleConnectionConfig.h"

#include <memory>

namespace FirmwareScreens
{
/**
    The configuration that reaches a device of the port scanner's list when it
    is a glove whose firmware can be updated: its name begins with
    "Ondo Glove" and it is connected by USB or a serial port (the boot loader
    is reached over the wire only). Empty for any other device.
*/
std::shared_ptr<sensorlink::ConnectionConfig> makeConfigForUpdatableGlove (const SENSORLINK_Device& device);
} // namespace FirmwareScreens
