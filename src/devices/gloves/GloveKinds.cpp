#include "devices/gloves/GloveKinds.h"

#include "devices/DeviceManager.h"
#include "devices/gloves/OndoGlove.h"

void registerGloveKinds()
{
    // Each glove driver adds its kind here.
    OndoGlove::registerKind();
}
