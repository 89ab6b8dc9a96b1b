/*
 * Forwards the registration to HaloRing, whose header callers need not include.
 */
#include "devices/ring/RingKinds.h"

#include "devices/ring/HaloRing.h"

void registerRingKinds (DeviceManager& devices) { HaloRing::registerKind (devices); }
