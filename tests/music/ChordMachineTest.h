#pragma once

#include "InstrumentTest.h"
#include "music/ChordMachine.h"

/** Fixture for the chord machine: the music tools' fixture with chords set up to fire from the test device. */
class ChordMachineTest : public InstrumentTest
{
protected:
    /** Adds a chord machine to the scene (or to another scene tree) as the editor does. */
    std::shared_ptr<ChordMachine> addMachine (Scene* target = nullptr)
    {
        return addInstrument<ChordMachine> (0, target);
    }

    static juce::ValueTree chordNode (const std::shared_ptr<ChordMachine>& machine, int index)
    {
        return machine->getTree().getChildWithName (IDs::CHORDLIST).getChild (index);
    }

    /** Gives the chord these notes, added in this order, and makes the test device's input trigger it. */
    void setUpChord (const std::shared_ptr<ChordMachine>& machine, int index, std::initializer_list<int> notes,
                     const juce::Identifier& input = TestDevice::event1)
    {
        auto chord = chordNode (machine, index);

        for (auto note : notes)
            ChordMachine::addNoteToChord (chord, note);

        auto combination = chord.getChildWithName (IDs::INPUTCOMBINATION);
        InputCombination::addInputToTree (device->getDeviceManager(), combination, device->getUniqueId(), {},
                                          input.toString(), (int) DeviceInputType::Event);
        settle();
        runFor (2000); // the auditions of the added notes go out and are forgotten
        takeMidi();
    }
};
