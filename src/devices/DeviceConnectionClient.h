#pragma once

#include "devices/DiscoveredDevice.h"

/** A device that connects to hardware chosen from a discovered-device list. */
class DeviceConnectionClient
{
public:
    virtual ~DeviceConnectionClient() = default;

    /** Opens the connection to the chosen hardware; called on the message thread. */
    virtual void connectToDevice (std::shared_ptr<DiscoveredDevice> device) = 0;
};
