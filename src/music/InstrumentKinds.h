#pragma once

class MidiOutputManager;
class SceneInstrumentKinds;

/**
    Adds the music tools of this layer to the kinds scenes make from their
    INSTRUMENT nodes (the chord machine for Type "CHORDMACHINE", the note
    matrix for "NOTEMATRIX", the legacy grid for "NOTEMATRIXLEGACY"), each
    made with the MIDI ports given, which outlive the kinds. The program calls
    it once at start-up for the arrangement manager's kinds; tests call it for
    their own scenes. Message thread.
*/
void registerInstrumentKinds (SceneInstrumentKinds& kinds, MidiOutputManager& midiOutputs);
