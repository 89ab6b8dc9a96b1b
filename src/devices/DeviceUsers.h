#pragma once

#include "core/InstallableSeam.h"

/**
    What the project's mappings know of their use of devices. The arrangement
    manager answers once it is installed; until then nothing uses any device.
*/
class DeviceUsers : public InstallableSeam<DeviceUsers>
{
public:
    /** How many scene entities refer to the device; message thread. */
    virtual int countEntitiesThatUseDevice (int deviceUniqueId) = 0;

    /** Removes every scene entity that refers to the device, without undo; message thread. */
    virtual void removeAllEntitiesThatUseDevice (int deviceUniqueId) = 0;
};
