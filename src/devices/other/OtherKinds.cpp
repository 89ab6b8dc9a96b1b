#include "devices/other/OtherKinds.h"

#include "devices/other/LeapMotion.h"
#include "devices/other/MidiInterface.h"
#include "devices/other/OSCInterface.h"

void registerOtherKinds()
{
    OSCInterface::registerKind();
    MidiInterface::registerKind();
    LeapMotion::registerKind();
}
