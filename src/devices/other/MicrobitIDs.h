#pragma once

#include "core/DeclareIdentifier.h"

/** The micro:bit device's own tree properties and inputs, beside the device framework's shared names. */
namespace IDs
{
// Properties of the micro:bit's DEVICE node (its LED colour is the model's shared Colour)
KORVEL_ID (ConnectedMicrobitId)
KORVEL_ID (MicrobitModel)

// Inputs
KORVEL_ID (ButtonA)
KORVEL_ID (ButtonB)
KORVEL_ID (ButtonALongPress)
KORVEL_ID (ButtonBLongPress)
KORVEL_ID (DigitalPin0)
KORVEL_ID (DigitalPin1)
KORVEL_ID (DigitalPin2)
KORVEL_ID (DigitalPin3)
KORVEL_ID (DigitalPin4)
KORVEL_ID (DigitalPin5)
KORVEL_ID (DigitalPin6)
KORVEL_ID (DigitalPin7)
KORVEL_ID (DigitalPin8)
KORVEL_ID (DigitalPin9)
KORVEL_ID (DigitalPin10)
KORVEL_ID (DigitalPin11)
KORVEL_ID (DigitalPin12)
KORVEL_ID (DigitalPin13)
KORVEL_ID (DigitalPin14)
KORVEL_ID (DigitalPin15)
KORVEL_ID (DigitalPin16)
KORVEL_ID (DigitalPin19)
KORVEL_ID (DigitalPin20)
} // namespace IDs
