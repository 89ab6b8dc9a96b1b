#pragma once

#include "core/DeclareIdentifier.h"

/** Node types and properties of preset trees, spelled as preset files store them. */
namespace IDs
{
KORVEL_ID (PRESET)
KORVEL_ID (SCENELIST)
KORVEL_ID (ASSOCIATEDPROJECTLIST)
KORVEL_ID (DEVICELIST)
KORVEL_ID (REQUIREMENTLIST)
KORVEL_ID (TAGLIST)
KORVEL_ID (Creator)
KORVEL_ID (KorvelVersion)
KORVEL_ID (DateCreated)
KORVEL_ID (OS)
} // namespace IDs
