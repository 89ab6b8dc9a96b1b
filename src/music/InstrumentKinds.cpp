#include "music/InstrumentKinds.h"

#include "music/ChordMachine.h"

void registerInstrumentKinds()
{
    SceneInstrument::registerKind (IDs::CHORDMACHINE.toString(), [] (juce::ValueTree& node, Scene* scene)
                                   { return std::make_shared<ChordMachine> (node, scene); });
}
