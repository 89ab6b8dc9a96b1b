#pragma once

#include "core/DeclareIdentifier.h"

/** Tree names of the first-generation glove that the rest of the device framework does not use. */
namespace IDs
{
// DEVICE
KORVEL_ID (CustomConnectionData)

// Status properties sent to Device::StatusListener
KORVEL_ID (HandChanged)
} // namespace IDs
