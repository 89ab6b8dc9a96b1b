#include "devices/gloves/GloveKinds.h"

#include "devices/DeviceManager.h"

void registerGloveKinds()
{
    // Each glove driver adds its kind here.
}
