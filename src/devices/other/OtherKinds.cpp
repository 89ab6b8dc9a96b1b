#include "devices/other/OtherKinds.h"

#include "devices/other/Microbit.h"
#include "devices/other/MidiInterface.h"
#include "devices/other/OSCInterface.h"

void registerOtherKinds()
{
    OSCInterface::registerKind();
    MidiInterface::registerKind();
    Microbit::registerKind();
}
