#include "devices/gloves/GloveKinds.h"

#include "devices/DeviceManager.h"
#include "devices/gloves/DuverGlove.h"

void registerGloveKinds()
{
    // Each glove driver adds its kind here.
    DuverGlove::registerKind();
}
