/*
 * Sorts a chord's notes after each edit, and starts a new chord on the virtual MIDI port.
 */
#include "outputs/Chord.h"

#include "outputs/MidiOutputManager.h"

Chord::Chord() : manager (MidiOutputManager::getInstance()), portIndex (MidiOutputManager::virtualPortIndex) {}

void Chord::addNote (int note)
{
    notes.addIfNotAlreadyThere (note);
    notes.sort();
}

void Chord::removeNote (int note)
{
    notes.removeAllInstancesOf (note);
    notes.sort();
}
