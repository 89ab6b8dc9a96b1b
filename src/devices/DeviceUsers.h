#pragma once

/**
    What the project's mappings know of their use of devices. The arrangement
    manager answers once its engine has it; until then nothing uses any device.
*/
class DeviceUsers
{
public:
    virtual ~DeviceUsers() = default;

    /** How many scene entities refer to the device; message thread. */
    virtual int countEntitiesThatUseDevice (int deviceUniqueId) = 0;

    /** Removes every scene entity that refers to the device, without undo; message thread. */
    virtual void removeAllEntitiesThatUseDevice (int deviceUniqueId) = 0;
};
