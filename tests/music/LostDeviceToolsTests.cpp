// The music tools when a device that plays them is taken as lost: a chord it
// holds ends, in "Trigger" mode too, once and where it was started; a melody
// forgets its last note, so that the device plays afresh when it is back.

#include "music/ChordMachine.h"
#include "music/NoteMatrix.h"
#include "support/LostDeviceTest.h"

#include <gtest/gtest.h>

class LostDeviceToolsTest : public LostDeviceTest,
                            public ::testing::WithParamInterface<int>
{
protected:
    template <typename Tool>
    std::shared_ptr<Tool> addTool (int kind)
    {
        Scene::createInstrument (sceneTree, kind, nullptr);
        settle();
        return std::dynamic_pointer_cast<Tool> (scene->getInstrument (scene->getNumInstruments() - 1));
    }

    void addInputTo (juce::ValueTree owner, TestDevice& device, const juce::Identifier& input, DeviceInputType type)
    {
        auto combination = owner.getChildWithName (IDs::INPUTCOMBINATION);
        InputCombination::addInputToTree (manager(), combination, device.getUniqueId(), {}, input.toString(),
                                          (int) type);
        settle();
    }
};

TEST_P (LostDeviceToolsTest, AHeldChordEndsOnceInEitherModeAndTheButtonStillDownPlaysItAfresh)
{
    ASSERT_NO_FATAL_FAILURE (letBHoldNote70());

    auto machine = addTool<ChordMachine> (0);
    ASSERT_NE (machine, nullptr);
    machine->getTree().setProperty (IDs::Mode, GetParam(), nullptr);
    auto chord = machine->getTree().getChildWithName (IDs::CHORDLIST).getChild (0);

    for (auto note : { 60, 64, 67 })
        ChordMachine::addNoteToChord (chord, note);

    addInputTo (chord, *a, TestDevice::qualifier1, DeviceInputType::Qualifier);
    runFor (2000); // the auditions of the added notes are over
    takeMidi();

    report (*a, TestDevice::qualifier1, 1.0f);
    EXPECT_EQ (takeMidi(), "90 60 100, 90 64 100, 90 67 100");

    lose (*a);
    EXPECT_EQ (takeMidi(), "80 60 0, 80 64 0, 80 67 0") << "each note of the chord ends once";
    EXPECT_EQ (ledger.faults(), "Korvel 1/70 sounding") << "B's note sounds on";

    runFor (400);
    EXPECT_EQ (takeMidi(), "");

    // Back with the button still down: the chord again.
    report (*a, TestDevice::qualifier1, 1.0f);
    EXPECT_EQ (takeMidi(), "90 60 100, 90 64 100, 90 67 100");

    // Lost again, back with it up: nothing.
    lose (*a);
    takeMidi();
    report (*a, TestDevice::qualifier1, 0.0f);
    EXPECT_EQ (takeMidi(), "");
    EXPECT_EQ (ledger.faults(), "Korvel 1/70 sounding");
}

INSTANTIATE_TEST_SUITE_P (ChordMachineModes, LostDeviceToolsTest,
                          ::testing::Values ((int) ChordMachine::trigger, (int) ChordMachine::gate),
                          [] (const ::testing::TestParamInfo<int>& info)
                          { return info.param == ChordMachine::trigger ? "Trigger" : "Gate"; });

TEST_F (LostDeviceToolsTest, AMelodyForgetsItsLastNoteSoThatTheSameBendPlaysWhenTheDeviceIsBack)
{
    auto matrix = addTool<NoteMatrix> (1);
    ASSERT_NE (matrix, nullptr);
    auto melody = matrix->getTree().getChildWithName (IDs::MELODYLIST).getChild (0);

    for (auto note : { 60, 64, 67 })
    {
        NoteMatrix::addNoteToMelody (engine->getClock(), melody, note);
        settle();
        runFor (1100); // the preview ends; the next note is made later
    }

    addInputTo (melody, *a, TestDevice::movement1, DeviceInputType::Movement);
    takeMidi();

    report (*a, TestDevice::movement1, 0.5f);
    EXPECT_TRUE (takeMidi().startsWith ("90 64 ")) << "the middle of the range plays the second note";
    runFor (1100);
    takeMidi();

    report (*a, TestDevice::movement1, 0.5f);
    EXPECT_EQ (takeMidi(), "") << "the same band plays nothing again";

    lose (*a);
    EXPECT_EQ (takeMidi(), "") << "its notes end by themselves, each sent with its note-off";

    report (*a, TestDevice::movement1, 0.5f);
    EXPECT_TRUE (takeMidi().startsWith ("90 64 ")) << "back, the finger bent as before plays the note afresh";
    runFor (1100);
    takeMidi();
    EXPECT_EQ (ledger.faults(), "");
}
