#include "devices/ring/RingKinds.h"

#include "devices/ring/HaloRing.h"

void registerRingKinds() { HaloRing::registerKind(); }
