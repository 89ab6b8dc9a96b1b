#pragma once

class DeviceManager;

/**
    Makes the other input devices creatable by the device factory of an
    engine, under the type names that projects store, and names the kinds
    the add-device menu offers that this program does not build. The
    application calls it on its engine's device manager before the first
    project opens.
*/
void registerOtherKinds (DeviceManager& devices);
