#pragma once

class DeviceManager;

/**
    Makes the other input devices creatable by the device factory of an
    engine, under the type names that projects store. The application
    calls it on its engine's device manager before the first project opens.
*/
void registerOtherKinds (DeviceManager& devices);
