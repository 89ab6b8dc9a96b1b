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
KORVEL_ID (NoteNumber)
KORVEL_ID (NoteLengthInMs)

// The note matrix (its NoteLength parameter is named by the outputs' NoteLength)
KORVEL_ID (CurrentMelody)
KORVEL_ID (EndNotesUponSceneSwitch)
KORVEL_ID (RetriggerNotesWithQualifiers)

// Announced only, on the note matrix's node or below it: plays the current melody as a sequence
KORVEL_ID (PlayCurrentMelody)

// The legacy note matrix: a grid over a scale, its row and column chosen by two movement inputs
KORVEL_ID (Tonic)
KORVEL_ID (NumColumns)
KORVEL_ID (NumRows)
KORVEL_ID (ColumnInterval)
KORVEL_ID (TonicRow)
KORVEL_ID (NoteVelocity)
KORVEL_ID (HorizontalInputMin)
KORVEL_ID (HorizontalInputMax)
KORVEL_ID (VerticalInputMin)
KORVEL_ID (VerticalInputMax)
KORVEL_ID (CurrentRow)
KORVEL_ID (CurrentColumn)
KORVEL_ID (InvertColumn)
KORVEL_ID (ROWINPUT)
KORVEL_ID (COLUMNINPUT)
KORVEL_ID (QUALIFIERLIST)

// Announced only, on the legacy grid's node: the last accepted input value becomes that bound
KORVEL_ID (SetVerticalInputMin)
KORVEL_ID (SetVerticalInputMax)
KORVEL_ID (SetHorizontalInputMin)
KORVEL_ID (SetHorizontalInputMax)

// What every kind keeps on its INSTRUMENT node (beside Name, Type, Mute, Solo, LabelColour, MidiOutputPort)
KORVEL_ID (MidiChannel)

// The settings a performer can drive from a movement input: INSTRUMENTPARAMETER children of INSTRUMENTPARAMETERS
KORVEL_ID (INSTRUMENTPARAMETERS)
KORVEL_ID (INSTRUMENTPARAMETER)
KORVEL_ID (parameterId)
inline const juce::Identifier parameterName { "name" }; // spelled in lower case, as stored

// The chord machine: twelve CHORD children of its CHORDLIST, each with a NOTELIST of NOTE nodes
KORVEL_ID (CurrentChord)
KORVEL_ID (Mode)
KORVEL_ID (EndChordsUponSceneSwitch)
KORVEL_ID (CHORDLIST)
KORVEL_ID (CHORD)
KORVEL_ID (Velocity)
KORVEL_ID (NoteSpread)
KORVEL_ID (ChordName)
KORVEL_ID (ChordShortName)
KORVEL_ID (NOTELIST)
KORVEL_ID (NOTE)
KORVEL_ID (MidiNumber)

// Set after each chord played from an input; not declared, so not kept in files
KORVEL_ID (ChordPlayed)

// Announced only (a change message without a stored value), to audition one chord or silence all
KORVEL_ID (SendChord)
KORVEL_ID (StopAllChords)

} // namespace IDs
