#pragma once

class DeviceManager;

/**
    Makes the glove drivers of this folder creatable by the device factory
    of an engine, under the type names that projects store, and names the
    glove kinds it does not build. The application calls it on its engine's
    device manager before the first project opens.
*/
void registerGloveKinds (DeviceManager& devices);
