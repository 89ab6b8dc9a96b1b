#pragma once

#include "model/MusicIDs.h"
#include "music/ChordMachine.h"
#include "music/InstrumentKinds.h"
#include "outputs/MidiOutputManager.h"
#include "support/ArrangementManagerTest.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "support/MidiOutputTest.h"
#include "support/RecordingVirtualMidiDriver.h"

/**
    Fixture for the chord machine's panels: one arrangement with one scene
    holding a chord machine, whose previews reach the virtual MIDI port
    double; alerts are answered by the test.
*/
class ChordPanelTest : public ArrangementManagerTest
{
protected:
    ChordPanelTest() { platformSeams.set<VirtualMidiDriver> (&virtualDriver); }

    void SetUp() override
    {
        ArrangementManagerTest::SetUp();
        testing_support::openSteppedVirtualPort (*engine);
        addMusicTools (arrangements().getInstrumentKinds());

        bindArrangements (1, 1);
        Scene::createInstrument (arrangementNode().getChild (0), 0, nullptr);
        settle();
        machineTree = arrangementNode().getChild (0).getChildWithName (IDs::INSTRUMENTLIST).getChild (0);
        machine = std::dynamic_pointer_cast<ChordMachine> (
            arrangements().getArrangement().findInstrumentForTree (machineTree));
    }

    void TearDown() override
    {
        machine = nullptr;
        settle();
        testing_support::closeSteppedMidiOutput();
        ArrangementManagerTest::TearDown();
    }

    juce::ValueTree chord (int index) { return machineTree.getChildWithName (IDs::CHORDLIST).getChild (index); }

    /** The chord's MIDI numbers in child order. */
    juce::Array<int> notesOf (int index)
    {
        juce::Array<int> notes;

        for (const auto& note : chord (index).getChildWithName (IDs::NOTELIST))
            notes.add ((int) note[IDs::MidiNumber]);

        return notes;
    }

    /**
        The notes whose note-on reached the port since the last call, in order;
        what the device thread was asked to play, and what falls due now, is sent first.
    */
    juce::Array<int> takeNoteOns()
    {
        settle();
        engine->midiOutputs().processDueMessages();
        const auto sent = virtualDriver.getSent();
        juce::Array<int> notes;

        for (auto i = midiSeen; i < sent.size(); ++i)
            if (sent[i].bytes.size() == 3 && (sent[i].bytes[0] & 0xf0) == 0x90 && sent[i].bytes[2] > 0)
                notes.add (sent[i].bytes[1]);

        midiSeen = sent.size();
        return notes;
    }

    RecordingVirtualMidiDriver virtualDriver { clock };
    juce::ValueTree machineTree;
    std::shared_ptr<ChordMachine> machine;
    size_t midiSeen = 0;
};
