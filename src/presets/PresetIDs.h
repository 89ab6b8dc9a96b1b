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

KORVEL_ID (TAG)
KORVEL_ID (tagName)
KORVEL_ID (REQUIREMENT)
KORVEL_ID (requirementName)

// One attached file or folder
KORVEL_ID (ASSOCIATEDPROJECT)
KORVEL_ID (ResourceType)
KORVEL_ID (TargetFileToLoad)
KORVEL_ID (FileName)
KORVEL_ID (FileData)

/** The synthesizer's MIDI preferences file, as far as it is read and written. */
namespace AnalogLab
{
KORVEL_ID (rootnode)
KORVEL_ID (midiconfig)
KORVEL_ID (defaultmidiconfig)
KORVEL_ID (name)
} // namespace AnalogLab
} // namespace IDs

namespace IDs
{
// Settings: where the synthesizer whose MIDI configurations presets carry is installed (not set by default)
KORVEL_ID (AnalogLabProgramFile)
KORVEL_ID (AnalogLabPreferencesFile)
} // namespace IDs
