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

// A note matrix's melodies: MELODY children of its MELODYLIST, each with its NOTES and INPUTCOMBINATION
KORVEL_ID (MELODYLIST)
KORVEL_ID (MELODY)
KORVEL_ID (NoteOrder)
KORVEL_ID (NOTES)
KORVEL_ID (CreationTimeMs)

} // namespace IDs
