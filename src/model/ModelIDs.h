#pragma once

#include "model/DeclareIdentifier.h"

/** Node types and property names of the project model and the mapping engine. */
namespace IDs
{
// Project root
KORVEL_ID (KORVEL)

} // namespace IDs
