#include "devices/other/OtherKinds.h"

#include "devices/other/IMUMocap.h"
#include "devices/other/MidiInterface.h"
#include "devices/other/OSCInterface.h"
#include "devices/other/XsensController.h"

void registerOtherKinds()
{
    OSCInterface::registerKind();
    MidiInterface::registerKind();
    XsensController::registerKind();
    IMUMocap::registerKind();
}
