#pragma once

#include "core/ModelIDs.h"

/** Node types and property names of presets. */
namespace IDs
{
KORVEL_ID (PRESET)
KORVEL_ID (Creator)
KORVEL_ID (KorvelVersion)
KORVEL_ID (DateCreated)
KORVEL_ID (OS)
KORVEL_ID (SCENELIST)
KORVEL_ID (ASSOCIATEDPROJECTLIST)
KORVEL_ID (DEVICELIST)
KORVEL_ID (REQUIREMENTLIST)
KORVEL_ID (TAGLIST)
} // namespace IDs
