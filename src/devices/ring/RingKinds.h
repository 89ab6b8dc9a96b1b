#pragma once

/**
    Makes the Bluetooth LE ring creatable by the device factory, under the
    type name that projects store. The application calls it once, before the
    first project is opened.
*/
void registerRingKinds();
