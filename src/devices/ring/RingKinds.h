#pragma once

class DeviceManager;

/**
    Makes the Bluetooth LE ring creatable by the device factory of an
    engine, under the type name that projects store. The application
    calls it on its engine's device manager before the first project opens.
*/
void registerRingKinds (DeviceManager& devices);
