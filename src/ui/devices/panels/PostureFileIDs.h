#pragma once

#include "core/DeclareIdentifier.h"

/** Names of the ".postures" file: one POSTURECLASSIFIERDATA tree with a POSTURENAME child per posture. */
namespace IDs::PostureFile
{
KORVEL_ID (POSTURECLASSIFIERDATA)
KORVEL_ID (POSTURENAME)
KORVEL_ID (postureData)
KORVEL_ID (device)
KORVEL_ID (name)
} // namespace IDs::PostureFile
