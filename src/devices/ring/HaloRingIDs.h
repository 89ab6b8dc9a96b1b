#pragma once

#include "core/DeclareIdentifier.h"

/** The ring device's own tree properties, inputs and outputs, beside the device framework's shared names. */
namespace IDs
{
// Properties of the ring's DEVICE node
KORVEL_ID (DeviceAddress)

// Inputs
KORVEL_ID (ButtonStateA)
KORVEL_ID (ButtonStateB)
KORVEL_ID (ButtonStateC)
KORVEL_ID (ButtonLongPressA)
KORVEL_ID (ButtonLongPressB)
KORVEL_ID (ButtonLongPressC)
KORVEL_ID (ButtonExtraLongPressA)
KORVEL_ID (ButtonExtraLongPressB)
KORVEL_ID (ButtonExtraLongPressC)
KORVEL_ID (TapEvent)
KORVEL_ID (TapSignal)

// Outputs
KORVEL_ID (UpdateDisplay)
} // namespace IDs
