/*
 * Ties each music tool's type text to a function that makes the tool for a given node and scene.
 */
#include "music/InstrumentKinds.h"

#include "model/SceneInstrumentKinds.h"
#include "music/ChordMachine.h"
#include "music/NoteMatrix.h"
#include "music/NoteMatrixLegacy.h"

void registerInstrumentKinds (SceneInstrumentKinds& kinds, MidiOutputManager& midiOutputs)
{
    // The function runs after this one has returned, so it holds the ports by reference. The tool
    // needs a shared_ptr owner, because ChordMachine derives from enable_shared_from_this.
    kinds.add (IDs::CHORDMACHINE.toString(), [&midiOutputs] (juce::ValueTree& node, Scene* scene)
               { return std::make_shared<ChordMachine> (node, scene, midiOutputs); });
    kinds.add (IDs::NOTEMATRIX.toString(), [&midiOutputs] (juce::ValueTree& node, Scene* scene)
               { return std::make_shared<NoteMatrix> (node, scene, midiOutputs); });
    kinds.add (IDs::NOTEMATRIXLEGACY.toString(), [&midiOutputs] (juce::ValueTree& node, Scene* scene)
               { return std::make_shared<NoteMatrixLegacy> (node, scene, midiOutputs); });
}
