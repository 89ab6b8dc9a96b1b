#include "music/InstrumentKinds.h"

#include "music/ChordMachine.h"
#include "music/NoteMatrix.h"
#include "music/NoteMatrixLegacy.h"

void registerInstrumentKinds()
{
    SceneInstrument::registerKind (IDs::CHORDMACHINE.toString(), [] (juce::ValueTree& node, Scene* scene)
                                   { return std::make_shared<ChordMachine> (node, scene); });
    SceneInstrument::registerKind (IDs::NOTEMATRIX.toString(), [] (juce::ValueTree& node, Scene* scene)
                                   { return std::make_shared<NoteMatrix> (node, scene); });
    SceneInstrument::registerKind (IDs::NOTEMATRIXLEGACY.toString(), [] (juce::ValueTree& node, Scene* scene)
                                   { return std::make_shared<NoteMatrixLegacy> (node, scene); });
}
