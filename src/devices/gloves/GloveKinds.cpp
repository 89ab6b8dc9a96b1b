#include "devices/gloves/GloveKinds.h"

#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "devices/gloves/DuverGlove.h"
#include "devices/gloves/OndoGlove.h"
#include "devices/sensormodule/SensorModuleDevice.h"

void registerGloveKinds (DeviceManager& devices)
{
    // Each driver of this layer adds its kind here.
    OndoGlove::registerKind (devices);
    DuverGlove::registerKind (devices);
    SensorModuleDevice::registerKind (devices);

    // Named but never made: the first glove generation (projects holding one are refused), and the add-menu's
    // "either glove", which becomes the generation the user picks.
    devices.registerDeviceKind ({ IDs::OndoGloveDevice, "Ondo Glove (pioneer)", {} });
    devices.registerDeviceKind ({ IDs::GenericOndoGlove, "Ondo Glove", {} });
}
