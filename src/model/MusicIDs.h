#pragma once

#include "core/DeclareIdentifier.h"

/** Node types of the music tools. */
namespace IDs
{
// A music tool: an INSTRUMENT child of a scene's INSTRUMENTLIST
KORVEL_ID (INSTRUMENT)

// The kinds, as the Type of an INSTRUMENT node
KORVEL_ID (NOTEMATRIX)
KORVEL_ID (CHORDMACHINE)
KORVEL_ID (NOTEMATRIXLEGACY)

} // namespace IDs
