#include "devices/gloves/GloveKinds.h"

#include "devices/DeviceManager.h"
#include "devices/gloves/DuverGlove.h"
#include "devices/gloves/OndoGlove.h"
#include "devices/sensormodule/SensorModuleDevice.h"

void registerGloveKinds()
{
    // Each driver of this layer adds its kind here.
    OndoGlove::registerKind();
    DuverGlove::registerKind();
    SensorModuleDevice::registerKind();
}
