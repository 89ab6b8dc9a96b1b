#include "devices/gloves/GloveKinds.h"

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
}
