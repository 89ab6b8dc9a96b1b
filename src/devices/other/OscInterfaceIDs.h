#pragma once

#include "core/DeclareIdentifier.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "outputs/OutputIDs.h"

/**
    Tree names of the OSC interface device and of the inputs the user defines
    for it. AddressPattern, InputType and ReceivePort are shared with the
    layers below and declared there.
*/
namespace IDs
{
// Nodes
KORVEL_ID (OSCINPUTSET)
KORVEL_ID (OSCINPUT)

// OSCINPUT
KORVEL_ID (Argument)
KORVEL_ID (InputName)
KORVEL_ID (InputSet)
KORVEL_ID (InputMinValue)
KORVEL_ID (InputMaxValue)
KORVEL_ID (QualifierSetItemNames)
KORVEL_ID (Identifier)

// Announced on an OSCINPUT node: take the latest raw value as the low or high end of the range
KORVEL_ID (SetInputMinValueToLatestValue)
KORVEL_ID (SetInputMaxValueToLatestValue)
} // namespace IDs
