#include "devices/other/OtherKinds.h"

#include "devices/other/MidiInterface.h"

void registerOtherKinds() { MidiInterface::registerKind(); }
