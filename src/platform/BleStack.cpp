/*
 * Looks up the Bluetooth stack in use through PlatformSeams.
 */
#include "platform/BleStack.h"

#include "platform/PlatformSeams.h"

BleStack* BleStack::getInstalled() noexcept { return PlatformSeams::findInUse<BleStack>(); }
