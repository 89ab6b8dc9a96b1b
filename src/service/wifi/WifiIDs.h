#pragma once

#include "core/DeclareIdentifier.h"
#include "core/ModelIDs.h"

/** The Wi-Fi analyser's in-memory tree of colours kept per network name (Colour is the model's). */
namespace IDs
{
KORVEL_ID (NetworkColourAssociations)
KORVEL_ID (NETWORK)
KORVEL_ID (SSID)
} // namespace IDs
