#pragma once

#include "platform/BleStack.h"

#include <memory>

/**
    The Bluetooth LE stack on Linux: BlueZ, reached over the system bus (or the
    bus DBUS_SYSTEM_BUS_ADDRESS names).

    One thread of its own does all the D-Bus work and keeps a copy of BlueZ's
    objects from its signals; another calls the handlers and completions, so
    that a handler that waits for a lock never holds up the bus. Without a bus
    or without BlueZ every operation completes as not completed.

    BlueZ tells of a device's advertisements only when something in them
    changes (its signal strength, say): while a scan runs, each device it told
    of in the last ten seconds is reported again every second, so that a
    device advertising the same thing over and over is not taken for gone.
*/
class BluezBleStack final : public BleStack
{
public:
    BluezBleStack();
    ~BluezBleStack() override;

    void findAdapters (std::function<void (bool, int)> completion) override;
    void getDefaultAdapter (std::function<void (bool, std::shared_ptr<Adapter>)> completion) override;
    std::shared_ptr<AdvertisementScanner> createAdvertisementScanner() override;
    std::shared_ptr<DeviceWatcher> createPairedDeviceWatcher() override;
    void deviceFromId (const juce::String& id, std::function<void (bool, std::shared_ptr<Device>)> completion) override;
    void deviceFromAddress (std::uint64_t address,
                            std::function<void (bool, std::shared_ptr<Device>)> completion) override;
    void openGattSession (const juce::String& deviceId,
                          std::function<void (bool, std::shared_ptr<GattSession>)> completion) override;

    struct Core;

private:
    std::shared_ptr<Core> core;
};
