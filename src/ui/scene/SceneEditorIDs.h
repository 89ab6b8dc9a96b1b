#pragma once

#include "core/DeclareIdentifier.h"

/** Names the scene editor announces on, or reads from, the scene tree. */
namespace IDs
{
/** Announced on the current scene tree by the select-all command: its canvas selects every tile. */
KORVEL_ID (SelectAll)

// Announced (no value changes) on an output node of a MAPPINGOUTPUT: a row of it was chosen on
// the canvas, or the inspector opened on it; the inspector's output list then selects it.
KORVEL_ID (Select)
KORVEL_ID (Display)
} // namespace IDs
