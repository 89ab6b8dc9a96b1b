#pragma once

#include "core/DeclareIdentifier.h"

/** Names the scene editor announces on, or reads from, the scene tree. */
namespace IDs
{
/** Announced on the current scene tree by the select-all command: its canvas selects every tile. */
KORVEL_ID (SelectAll)
} // namespace IDs
