/*
 * Plays chord machines from a test device and compares the MIDI that comes out, note by note and
 * to the millisecond. A typical test adds a machine to the scene, gives a chord notes and an input
 * with setUpChord(), fires that input and reads the result with takeMidi(), which also empties the
 * record. Changes made in the tree reach the output through the device thread, so settle() and
 * deliverDue() or runFor() must come before takeMidi(). Messages read as "status note velocity
 * @time", with status and channel in hex: 90 starts and 80 ends a note on channel 1.
 */
#include "ChordMachineTest.h"
#include "support/PropertyNames.h"

#include "core/Palette.h"
#include "devices/DeviceIDs.h"
#include "model/SoloManager.h"
#include "music/InstrumentParameter.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using testing_support::propertyNames;

// Keeps the order of the children, so comparing the joined names checks the order too.
juce::StringArray childTypes (const juce::ValueTree& node)
{
    juce::StringArray types;

    for (const auto& child : node)
        types.add (child.getType().toString());

    return types;
}

/** Counts the ChordPlayed changes heard on a node, announced or stored. */
struct ChordPlayedRecorder : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
    {
        // Reads the value from the node instead of comparing it with an earlier one, so an
        // announcement that repeats the same chord is recorded again.
        if (property == IDs::ChordPlayed)
            heard.add (node[IDs::ChordPlayed].toString());
    }

    juce::StringArray heard;
};

// Records each value as "id=value", in the order heard, so that a test can look at the last one.
struct ParameterRecorder : ChordMachine::Listener
{
    void parameterValueChanged (const juce::Identifier& id, float value) override
    {
        heard.add (id.toString() + "=" + juce::String (value));
    }

    juce::StringArray heard;
};
} // namespace

//==============================================================================
TEST_F (ChordMachineTest, ANewMachineHasItsDefaultsTwelveEmptyChordsAndTwoParameters)
{
    auto machine = addMachine();
    ASSERT_NE (machine, nullptr);
    const auto& node = machine->getTree();

    // The joined list pins the order of the properties and also shows that nothing else is stored,
    // for example no ChordPlayed.
    EXPECT_EQ (propertyNames (node).joinIntoString (","),
               "Type,LabelColour,Mute,Solo,Name,MidiOutputPort,MidiChannel,CurrentChord,Mode,"
               "EndChordsUponSceneSwitch");
    EXPECT_EQ (node[IDs::Type].toString(), "CHORDMACHINE");
    EXPECT_EQ (node[IDs::Name].toString(), "Chord Machine");
    EXPECT_EQ (node[IDs::MidiOutputPort].toString(), "Korvel");
    EXPECT_EQ ((int) node[IDs::MidiChannel], 1);
    EXPECT_FALSE ((bool) node[IDs::Mute]);
    EXPECT_FALSE ((bool) node[IDs::Solo]);
    EXPECT_EQ ((int) node[IDs::CurrentChord], 0);
    EXPECT_EQ ((int) node[IDs::Mode], 1);
    EXPECT_TRUE ((bool) node[IDs::EndChordsUponSceneSwitch]);
    EXPECT_EQ (childTypes (node).joinIntoString (","), "INSTRUMENTPARAMETERS,CHORDLIST");

    const auto chords = node.getChildWithName (IDs::CHORDLIST);
    ASSERT_EQ (chords.getNumChildren(), 12);

    for (const auto& chord : chords)
    {
        EXPECT_EQ ((int) chord[IDs::Velocity], 100);
        EXPECT_EQ ((int) chord[IDs::NoteSpread], 0);
        EXPECT_EQ (chord[IDs::ChordName].toString(), "");
        EXPECT_FALSE (chord.hasProperty (IDs::ChordShortName));
        EXPECT_EQ (childTypes (chord).joinIntoString (","), "NOTELIST,INPUTCOMBINATION");
        EXPECT_EQ (chord.getChildWithName (IDs::NOTELIST).getNumChildren(), 0);
    }

    const auto parameters = node.getChildWithName (IDs::INSTRUMENTPARAMETERS);
    ASSERT_EQ (parameters.getNumChildren(), 2);
    const struct
    {
        const char* id;
        const char* name;
        double outputMax;
    } expected[] = { { "Velocity", "Velocity", 127.0 }, { "NoteSpread", "Note Spread", 300.0 } };

    // The two parameters differ only in id, name and output maximum; both start as a straight line
    // from 0..1, without any input assigned.
    for (int i = 0; i < 2; ++i)
    {
        const auto parameter = parameters.getChild (i);
        EXPECT_EQ (propertyNames (parameter).joinIntoString (","),
                   "parameterId,name,InputMin,InputMax,OutputMin,OutputMax,WarpFactor");
        EXPECT_EQ (parameter[IDs::parameterId].toString(), expected[i].id);
        EXPECT_EQ (parameter[IDs::parameterName].toString(), expected[i].name);
        EXPECT_EQ ((double) parameter[IDs::InputMin], 0.0);
        EXPECT_EQ ((double) parameter[IDs::InputMax], 1.0);
        EXPECT_EQ ((double) parameter[IDs::OutputMin], 0.0);
        EXPECT_EQ ((double) parameter[IDs::OutputMax], expected[i].outputMax);
        EXPECT_EQ ((double) parameter[IDs::WarpFactor], 0.0);
        EXPECT_EQ (childTypes (parameter).joinIntoString (","), "INPUTCOMBINATION");
    }
}

TEST_F (ChordMachineTest, ALoadedMachineKeepsItsSettingsIsFilledToTwelveChordsAndLosesUndeclaredProperties)
{
    // Mode is missing here and gets its default of 1 on loading, while ChordPlayed and "Stray" are
    // present and must be gone afterwards.
    juce::ValueTree node (IDs::INSTRUMENT, { { IDs::Type, "CHORDMACHINE" },
                                             { IDs::LabelColour, "ff123456" },
                                             { IDs::Name, "Pads" },
                                             { IDs::MidiOutputPort, "Synth" },
                                             { IDs::MidiChannel, 5 },
                                             { IDs::ChordPlayed, 3 },
                                             { "Stray", 1 } });
    juce::ValueTree chords (IDs::CHORDLIST);
    juce::ValueTree chord (IDs::CHORD, { { IDs::Velocity, 80 }, { IDs::NoteSpread, 20 } });
    chord.appendChild (juce::ValueTree (IDs::NOTELIST), nullptr);
    // Added in falling order, before the chord belongs to any machine; the chord built from it
    // must still list 60 before 67.
    ChordMachine::addNoteToChord (chord, 67);
    ChordMachine::addNoteToChord (chord, 60);
    chords.appendChild (chord, nullptr);
    node.appendChild (chords, nullptr);

    // Appending the node makes the scene build the machine at once, which the next line relies on.
    // A ValueTree is a handle to shared data, so the checks on node below see what loading
    // changed.
    sceneTree.getChildWithName (IDs::INSTRUMENTLIST).appendChild (node, nullptr);
    auto machine = std::dynamic_pointer_cast<ChordMachine> (scene->getInstrument (0));
    ASSERT_NE (machine, nullptr);

    EXPECT_EQ (node[IDs::LabelColour].toString(), "ff123456");
    EXPECT_EQ (node[IDs::Name].toString(), "Pads");
    EXPECT_EQ (node[IDs::MidiOutputPort].toString(), "Synth");
    EXPECT_EQ ((int) node[IDs::MidiChannel], 5);
    EXPECT_FALSE (node.hasProperty (IDs::ChordPlayed));
    EXPECT_FALSE (node.hasProperty ("Stray"));
    EXPECT_EQ ((int) node[IDs::Mode], 1);
    EXPECT_EQ (node.getChildWithName (IDs::CHORDLIST).getNumChildren(), 12);

    // The stored chord is the one played; the added ones are empty.
    EXPECT_EQ (machine->getChord (0).getNotes(), juce::Array<int> ({ 60, 67 }));
    EXPECT_EQ (machine->getChord (0).getVelocity(), 80);
    EXPECT_EQ (machine->getChord (0).getNoteSpread(), 20);
    EXPECT_EQ (machine->getChord (0).getChannel(), 5);
    EXPECT_TRUE (machine->getChord (1).getNotes().isEmpty());
}

TEST_F (ChordMachineTest, ScenesBuildMachinesByTypeAndNothingForAnUnknownType)
{
    auto list = sceneTree.getChildWithName (IDs::INSTRUMENTLIST);
    list.appendChild (juce::ValueTree (IDs::INSTRUMENT, { { IDs::Type, "CHORDMACHINE" } }), nullptr);
    list.appendChild (juce::ValueTree (IDs::INSTRUMENT, { { IDs::Type, "HARP" }, { "Keep", 1 } }), nullptr);
    Scene::createInstrument (sceneTree, 0, nullptr);

    // Rebuilt from the tree as a loaded scene is.
    scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);
    // The unknown type still takes a place: its entry is null, so that instrument indices go on
    // matching the positions in the tree.
    ASSERT_EQ (scene->getNumInstruments(), 3);
    EXPECT_NE (std::dynamic_pointer_cast<ChordMachine> (scene->getInstrument (0)), nullptr);
    EXPECT_EQ (scene->getInstrument (1), nullptr);
    EXPECT_NE (std::dynamic_pointer_cast<ChordMachine> (scene->getInstrument (2)), nullptr);

    // The unknown node stays in the tree as it was.
    EXPECT_EQ (list.getNumChildren(), 3);
    EXPECT_EQ (list.getChild (1)[IDs::Type].toString(), "HARP");
    EXPECT_TRUE (list.getChild (1).hasProperty ("Keep"));
    // A machine would have added its parameter and chord lists to the node; an instrument that
    // could not be built adds nothing.
    EXPECT_EQ (list.getChild (1).getNumChildren(), 0);
}

TEST_F (ChordMachineTest, NewMachinesTakeSuccessivePaletteHuesFromFourToNineteen)
{
    // Turns a stored colour back into its palette index. A colour from outside the palette gives
    // -1, which fails the lower bound below.
    auto hueOf = [] (const juce::ValueTree& node)
    {
        for (int hue = 0; hue < numPaletteHues; ++hue)
            if (node[IDs::LabelColour].toString() == getPaletteSwatchColour (hue).toString())
                return hue;

        return -1;
    };

    int previous = -1;

    // Hues 4 to 19 are 16 values, so 17 machines are sure to pass the step from 19 back to 4,
    // whichever hue the first one gets.
    for (int i = 0; i < 17; ++i)
    {
        const auto hue = hueOf (addMachine()->getTree());
        ASSERT_GE (hue, 4) << "machine " << i;
        ASSERT_LE (hue, 19) << "machine " << i;

        if (previous >= 0)
        {
            EXPECT_EQ (hue, previous == 19 ? 4 : previous + 1) << "machine " << i;
        }

        previous = hue;
    }
}

//==============================================================================
TEST_F (ChordMachineTest, AChordPlaysItsNotesAscendingSpreadOverTimeInOneBlock)
{
    auto machine = addMachine();
    chordNode (machine, 0).setProperty (IDs::NoteSpread, 50, nullptr);
    setUpChord (machine, 0, { 64, 60, 67 });

    const auto start = now();
    fire();
    runFor (120);

    const auto at = [start] (int ms) { return " @" + juce::String (start + ms); };
    // The notes were added as 64, 60, 67 but sound in rising order, each 50 ms after the one
    // before: 0, 50 and 100.
    EXPECT_EQ (takeMidi(), "90 60 100" + at (0) + ", 90 64 100" + at (50) + ", 90 67 100" + at (100));
}

TEST_F (ChordMachineTest, TriggerModeEndsTheSoundingChordBeforeTheNextOneAndGateModeEndsAChordWithItsEvent)
{
    auto machine = addMachine();
    setUpChord (machine, 0, { 60, 64 }, TestDevice::event1);
    setUpChord (machine, 2, { 62, 65 }, TestDevice::event2);
    // Mode 0 is Trigger, where a chord rings until something ends it; 1, the default, is Gate,
    // where it ends with its event.
    machine->getTree().setProperty (IDs::Mode, 0, nullptr);
    settle();

    fire (TestDevice::event1);
    takeMidi();
    runFor (300);
    EXPECT_EQ (takeMidi(), "") << "a chord in Trigger mode rings past its event's end";

    // The chord that sounds ends first, where it sounds; the other chords started nothing to end.
    const auto t = " @" + juce::String (now());
    fire (TestDevice::event2);
    EXPECT_EQ (takeMidi(), "80 60 0" + t + ", 80 64 0" + t + ", 90 62 100" + t + ", 90 65 100" + t);

    // Gate: the chord ringing from Trigger mode ends with the change; then each chord's note-offs follow the
    // end of its event, 250 ms later.
    machine->getTree().setProperty (IDs::Mode, 1, nullptr);
    settle();
    deliverDue();
    EXPECT_EQ (takeMidi(), "80 62 0" + t + ", 80 65 0" + t);
    // Lets the second event run out, so that the Gate part starts with no event pending and an
    // empty record.
    runFor (300);
    takeMidi();
    const auto eventTime = now();
    fire (TestDevice::event1);
    EXPECT_EQ (takeMidi(), "90 60 100 @" + juce::String (eventTime) + ", 90 64 100 @" + juce::String (eventTime));
    runFor (300);
    const auto end = " @" + juce::String (eventTime + InputCombination::eventEndDelayMs);
    EXPECT_EQ (takeMidi(), "80 60 0" + end + ", 80 64 0" + end);
}

TEST_F (ChordMachineTest, AStrumCutShortEndsTheNotesItStartedAndNeverStartsTheRest)
{
    // With a spread of 200 the three notes are due at 0, 200 and 400 ms.
    auto machine = addMachine();
    chordNode (machine, 0).setProperty (IDs::NoteSpread, 200, nullptr);
    setUpChord (machine, 0, { 60, 64, 67 });

    // Gate: the event ends at 250 ms, before the third note's turn at 400 ms.
    auto start = now();
    fire();
    runFor (500);

    const auto at = [&start] (int ms) { return " @" + juce::String (start + ms); };
    // No note-on for 67 and no note-off either: only the two notes that had started are ended.
    EXPECT_EQ (takeMidi(),
               "90 60 100" + at (0) + ", 90 64 100" + at (200) + ", 80 60 0" + at (250) + ", 80 64 0" + at (250));

    // Trigger: a new chord, Stop all and a scene switch each cut a strum short the same way.
    auto& node = machine->getTree();
    node.setProperty (IDs::Mode, 0, nullptr);
    runFor (10);

    struct Cut
    {
        const char* what;
        std::function<void()> cut;
        const char* then; // what the cut starts anew
    };

    // All the cuts come 100 ms into the strum, when only 60 has started. The new strum of the
    // re-trigger therefore has its notes at 100, 300 and 500, counted from the start of the old
    // one.
    const Cut cuts[] = {
        { "re-trigger", [this] { fire(); }, ", 90 60 100 @100, 90 64 100 @300, 90 67 100 @500" },
        { "Stop all", [&node] { node.sendPropertyChangeMessage (IDs::StopAllChords); }, "" },
        { "scene switch", [this] { scene->setActive (false); }, "" },
    };

    for (const auto& [what, cut, then] : cuts)
    {
        SCOPED_TRACE (what);
        // Needed because a cut may leave the scene inactive, and then the strum of the next row
        // would not start.
        scene->setActive (true);
        settle();
        takeMidi();
        start = now();
        fire();
        runFor (100);
        cut();
        settle();
        deliverDue();
        // Long enough for the rest of the old strum, due at 200 and 400, to show up if it had not
        // been cancelled, and for the new strum to finish at 500.
        runFor (600);

        // Times relative to the strum's start, for the comparison.
        juce::StringArray lines;
        lines.addTokens (takeMidi(), ",", {});

        // The pieces keep the blank after each comma, hence the trim. The text up to and including
        // the "@" stays, and the absolute time after it is replaced by the distance from the
        // start.
        for (auto& line : lines)
        {
            line = line.trim();
            const auto time = line.fromLastOccurrenceOf ("@", false, false).getIntValue();
            line = line.upToLastOccurrenceOf ("@", true, false) + juce::String (time - start);
        }

        EXPECT_EQ (lines.joinIntoString (", "), "90 60 100 @0, 80 60 0 @100" + juce::String (then));

        // In Trigger mode the chord of the re-trigger row is still ringing here; it has to end
        // now, or its note-offs would appear in the next row.
        node.sendPropertyChangeMessage (IDs::StopAllChords);
        settle();
        deliverDue();
        takeMidi();
    }
}

TEST_F (ChordMachineTest, AHeldChordEndsWhereItBeganWhateverHappensBeforeItsRelease)
{
    // A second port that really exists, so that a note-off going to the newly chosen port instead
    // of the old one would arrive somewhere and be missing from takeMidi().
    hardware.plug ("Synth");
    engine->midiOutputs().getPortIndex ("Synth");
    settle();

    struct Case
    {
        const char* what;
        std::function<void (ChordMachine&)> meanwhile;
        const char* atOnce;    // what the change itself sends
        const char* onRelease; // what the release then sends
    };

    // Makes a change that writes one property of the machine's node, without undo.
    const auto set = [] (const juce::Identifier& property, juce::var value)
    { return [property, value] (ChordMachine& m) { m.getTree().setProperty (property, value, nullptr); }; };

    // Either the change ends the notes or the release does, never both and never neither: in each
    // row atOnce and onRelease together hold one note-off for 60 and one for 64. Muting the
    // machine ends the chord at once, while the global mute and a solo elsewhere only keep new
    // chords from starting, so a held one waits for its release.
    const Case cases[] = {
        { "nothing", [] (ChordMachine&) {}, "", "80 60 0, 80 64 0" },
        { "muted", set (IDs::Mute, true), "80 60 0, 80 64 0", "" },
        { "global mute", [this] (ChordMachine&) { flags().globalMute.store (true); }, "", "80 60 0, 80 64 0" },
        { "solo elsewhere", [this] (ChordMachine&) { flags().soloCount.store (1); }, "", "80 60 0, 80 64 0" },
        { "scene left, chords ringing on",
          [this] (ChordMachine& m)
          {
              m.getTree().setProperty (IDs::EndChordsUponSceneSwitch, false, nullptr);
              scene->setActive (false);
          },
          "", "80 60 0, 80 64 0" },
        { "channel changed", set (IDs::MidiChannel, 9), "", "80 60 0, 80 64 0" },
        { "port changed", set (IDs::MidiOutputPort, "Synth"), "", "80 60 0, 80 64 0" },
        { "note taken out",
          [this] (ChordMachine& m) { ChordMachine::removeNoteFromChord (chordNode (m.shared_from_this(), 0), 64); },
          "80 64 0", "80 60 0" },
        { "held input gone",
          [this] (ChordMachine& m)
          {
              InputCombination::removeInputsOfType (
                  chordNode (m.shared_from_this(), 0).getChildWithName (IDs::INPUTCOMBINATION),
                  (int) DeviceInputType::Qualifier);
          },
          "80 60 0, 80 64 0", "" },
        { "machine deleted",
          [this] (ChordMachine&)
          { Scene::removeInstrument (sceneTree.getChildWithName (IDs::INSTRUMENTLIST).getChild (0), nullptr); },
          "80 60 0, 80 64 0", "" },
    };

    // Drops the times, since this test is about which notes end and at which moment of the
    // scenario. The status byte stays, so a note-off on channel 9 would read 88 and not match the
    // 80 expected.
    const auto notesOnly = [] (const juce::String& midi)
    {
        juce::StringArray lines;
        lines.addTokens (midi, ",", {});

        for (auto& line : lines)
            line = line.trim().upToFirstOccurrenceOf (" @", false, false);

        lines.removeEmptyStrings();
        return lines.joinIntoString (", ");
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto machine = addMachine();
        ChordMachine::addNoteToChord (chordNode (machine, 0), 60);
        ChordMachine::addNoteToChord (chordNode (machine, 0), 64);
        auto combination = chordNode (machine, 0).getChildWithName (IDs::INPUTCOMBINATION);
        // A qualifier is held from value 1 until value 0, so the test decides when the release
        // comes; an event would end by itself after 250 ms.
        InputCombination::addInputToTree (device->getDeviceManager(), combination, device->getUniqueId(), {},
                                          TestDevice::qualifier1.toString(), (int) DeviceInputType::Qualifier);
        settle();
        runFor (2000);
        takeMidi();

        fire (TestDevice::qualifier1, 1.0f); // held
        EXPECT_EQ (notesOnly (takeMidi()), "90 60 100, 90 64 100");

        c.meanwhile (*machine);
        settle();
        deliverDue();
        EXPECT_EQ (notesOnly (takeMidi()), c.atOnce);
        // Nothing may go to the hardware port, not even after the machine's port was changed to it
        // while the chord sounds.
        EXPECT_TRUE (hardware.getSent().empty());

        fire (TestDevice::qualifier1, 0.0f); // released
        runFor (10);
        EXPECT_EQ (notesOnly (takeMidi()), c.onRelease);

        // Back to the start, with no machine.
        machine = nullptr;
        auto list = sceneTree.getChildWithName (IDs::INSTRUMENTLIST);

        // The row that deletes the machine has already emptied the list.
        if (list.getNumChildren() > 0)
            Scene::removeInstrument (list.getChild (0), nullptr);

        flags().globalMute.store (false);
        flags().soloCount.store (0);
        scene->setActive (true);
        // Gives the deleter time to sweep the removed machine, and shows that removing one whose
        // chord has already ended sends nothing more.
        runFor (SafeDeleter::sweepIntervalMs);
        EXPECT_EQ (takeMidi(), "");
    }
}

TEST_F (ChordMachineTest, ThePlayRuleDecidesWhetherAnEventPlaysAndWhetherItIsShownAsATrigger)
{
    auto machine = addMachine();
    setUpChord (machine, 1, { 60 });
    auto& node = machine->getTree();

    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        float value;
        bool triggerShown;
        bool plays;
    };

    // Being shown and being played are separate answers. An event that is too weak (under 0.4,
    // with 0.4 itself still playing) or that comes while the scene is inactive is shown but not
    // played; one that is silenced by a mute or by another item's solo is neither. Soloing the
    // machine itself lifts the silence of a solo, but not the global mute.
    const Case cases[] = {
        { "plain", [] {}, 0.9f, true, true },
        { "below the threshold", [] {}, 0.3f, true, false },
        { "at the threshold", [] {}, 0.4f, true, true },
        { "muted", [&] { node.setProperty (IDs::Mute, true, nullptr); }, 0.8f, false, false },
        { "global mute", [this] { flags().globalMute.store (true); }, 0.7f, false, false },
        { "another item soloed", [this] { flags().soloCount.store (1); }, 0.6f, false, false },
        { "soloed itself",
          [&]
          {
              flags().soloCount.store (1);
              node.setProperty (IDs::Solo, true, nullptr);
          },
          0.55f, true, true },
        { "soloed but globally muted",
          [&]
          {
              node.setProperty (IDs::Solo, true, nullptr);
              flags().globalMute.store (true);
          },
          0.45f, false, false },
        { "scene not active", [&] { scene->setActive (false); }, 0.85f, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A value no event has, so an unchanged slot can be told from one that was written. It is
        // set before the fire, and the rows use different event values so that none can pass on a
        // leftover.
        machine->setLatestTriggerValue (1, -1.0f);
        c.arrange();
        fire (TestDevice::event1, c.value);

        EXPECT_EQ (machine->getLatestTriggerValue (1), c.triggerShown ? c.value : -1.0f);
        EXPECT_EQ (takeMidi().contains ("90 60"), c.plays);

        // Back to a playing state, the chord ended and forgotten.
        node.setProperty (IDs::Mute, false, nullptr);
        node.setProperty (IDs::Solo, false, nullptr);
        flags().globalMute.store (false);
        flags().soloCount.store (0);
        scene->setActive (true);
        // Longer than the 250 ms an event lasts, so the Gate chord ends and its note-offs are
        // discarded before the next row.
        runFor (300);
        takeMidi();
    }
}

TEST_F (ChordMachineTest, AMachineOfAGlobalSceneStopsPlayingWhileAnExclusiveSceneIsCurrent)
{
    // A second scene, marked global, beside the fixture's own scene, which is the current one and
    // decides whether global scenes are heard.
    juce::ValueTree globalTree (IDs::SCENE, { { IDs::IsGlobal, 1 } });
    globalTree.appendChild (juce::ValueTree (IDs::INSTRUMENTLIST), nullptr);
    Scene global (globalTree, *engine, instrumentKinds);
    auto machine = addMachine (&global);
    setUpChord (machine, 0, { 72 });

    fire();
    EXPECT_TRUE (takeMidi().contains ("90 72")) << "the current scene does not ignore global scenes";
    runFor (300);
    takeMidi();

    // Set on the current scene, not on the global one: it is the exclusive scene that silences the
    // others.
    sceneTree.setProperty (IDs::IgnoreGlobalScenes, 1, nullptr);
    fire();
    EXPECT_EQ (takeMidi(), "");

    // Nothing was played, but the input's event still has to run out before the next fire counts
    // as a new one.
    runFor (300);
    sceneTree.setProperty (IDs::IgnoreGlobalScenes, 0, nullptr);
    fire();
    EXPECT_TRUE (takeMidi().contains ("90 72"));
    runFor (300);
    takeMidi();

    // Without any current scene a global scene plays too.
    scene->setActive (false);
    fire();
    EXPECT_TRUE (takeMidi().contains ("90 72"));
}

TEST_F (ChordMachineTest, ChannelsOutsideOneToSixteenAreClampedAndAnAbsentPortSendsNothing)
{
    auto machine = addMachine();
    setUpChord (machine, 0, { 60 });
    auto& node = machine->getTree();

    // The low hex digit of the status is the channel minus one: channel 0 is raised to 1 and gives
    // 90, 17 is lowered to 16 and gives 9f, and 10 gives 99 unchanged.
    for (const auto& [channel, status] : { std::pair { 0, "90" }, std::pair { 17, "9f" }, std::pair { 10, "99" } })
    {
        node.setProperty (IDs::MidiChannel, channel, nullptr);
        fire();
        EXPECT_TRUE (takeMidi().startsWith (juce::String (status) + " 60 100")) << "channel " << channel;
        runFor (300);
        takeMidi();
    }

    node.setProperty (IDs::MidiOutputPort, "No Such Synth", nullptr);
    settle();
    fire();
    runFor (300);
    // Neither output receives anything: a port name that matches no port does not fall back to
    // another one.
    EXPECT_EQ (takeMidi(), "");
    EXPECT_TRUE (hardware.getSent().empty());
}

TEST_F (ChordMachineTest, AVelocityParameterWithAnInputOverridesTheChordsVelocityClampedTo127)
{
    auto machine = addMachine();
    setUpChord (machine, 0, { 60 });
    ParameterRecorder recorder;
    // The recorder is a local object and the scene keeps the machine alive longer, so it must be
    // taken off again before the test ends.
    machine->addListener (&recorder);

    // Mapped 0..1 to 0..1000, so that a movement of 0.1507 gives 150.7.
    auto velocityNode = machine->getTree().getChildWithName (IDs::INSTRUMENTPARAMETERS).getChild (0);
    velocityNode.setProperty (IDs::OutputMax, 1000.0, nullptr);

    // Without an input the parameter's value is not used, whatever it is.
    auto& parameter = *machine->getVelocityParameter();
    // Handed to the parameter directly, without a device, so that it holds a value of 150.7 while
    // its combination still has no input. The chord's own velocity of 100 must win.
    parameter.movementInputReceived (parameter.getCombination(), 0.1507f);
    fire();
    EXPECT_EQ (takeMidi().upToFirstOccurrenceOf (" @", false, false), "90 60 100");
    runFor (300);
    takeMidi();

    auto combination = velocityNode.getChildWithName (IDs::INPUTCOMBINATION);
    InputCombination::addInputToTree (device->getDeviceManager(), combination, device->getUniqueId(), {},
                                      TestDevice::movement1.toString(), (int) DeviceInputType::Movement);
    // The new input has to be in place before the movement arrives, and the movement has to be
    // processed before the value is read.
    settle();
    device->setInputValueFloat (TestDevice::movement1, 0.1507f);
    settle();
    EXPECT_NEAR (parameter.getCurrentValue(), 150.7f, 0.01f);

    fire();
    // 150.7 is above the largest MIDI velocity, so the note gets 127, while the parameter and its
    // listeners keep the unclamped value.
    EXPECT_EQ (takeMidi().upToFirstOccurrenceOf (" @", false, false), "90 60 127");

    // Listeners are told later than the note is sent, so pending messages must be handled before
    // the record is looked at.
    settle();
    ASSERT_FALSE (recorder.heard.isEmpty());
    EXPECT_TRUE (recorder.heard[recorder.heard.size() - 1].startsWith ("Velocity=150.7"))
        << recorder.heard.joinIntoString (",");
    machine->removeListener (&recorder);
}

TEST_F (ChordMachineTest, EveryChordPlayedIsAnnouncedAlsoARepeatAndAnEmptyChord)
{
    auto machine = addMachine();
    setUpChord (machine, 0, { 60 }, TestDevice::event1);
    setUpChord (machine, 4, {}, TestDevice::event2);
    ChordPlayedRecorder recorder;
    // JUCE keeps listeners in the ValueTree object, not in the data it refers to. getTree()
    // returns the machine's own object; on a temporary copy the listener would be lost.
    machine->getTree().addListener (&recorder);

    fire (TestDevice::event1);
    runFor (300);
    fire (TestDevice::event1);
    runFor (300);
    takeMidi();

    fire (TestDevice::event2);
    runFor (300);
    EXPECT_EQ (takeMidi(), "") << "an empty chord sends nothing";

    // The second 0 is the repeat: setting a ValueTree property to the value it already has calls
    // no listener, so the machine must announce each chord explicitly.
    EXPECT_EQ (recorder.heard.joinIntoString (","), "0,0,4");
    machine->getTree().removeListener (&recorder);
}

TEST_F (ChordMachineTest, PreviewsStopAllAndSceneSwitchesReachThePortThroughTheDeviceThread)
{
    auto machine = addMachine();
    auto chord = chordNode (machine, 3);
    chord.setProperty (IDs::NoteSpread, 30, nullptr);
    chord.setProperty (IDs::Velocity, 90, nullptr);

    // Adding a note auditions the chord as it now is, even while muted.
    machine->getTree().setProperty (IDs::Mute, true, nullptr);
    auto start = now();
    ChordMachine::addNoteToChord (chord, 64);
    ChordMachine::addNoteToChord (chord, 64); // a duplicate adds nothing and plays nothing
    EXPECT_EQ (chord.getChildWithName (IDs::NOTELIST).getNumChildren(), 1);
    EXPECT_EQ (deliverDue(), 0) << "nothing is sent from the message thread";
    settle();
    deliverDue();
    runFor (1600);
    // The audition uses the chord's velocity of 90 and ends after 1500 ms. A second audition for
    // the duplicate would show as more messages.
    EXPECT_EQ (takeMidi(), "90 64 90 @" + juce::String (start) + ", 80 64 0 @" + juce::String (start + 1500));

    // Asked for with SendChord: not while muted.
    ChordMachine::addNoteToChord (chord, 60);
    // Adding the 60 plays an audition too, muted or not; it has to finish and be discarded so that
    // the next check sees only the answer to SendChord.
    runFor (1600);
    takeMidi();
    chord.sendPropertyChangeMessage (IDs::SendChord);
    runFor (1600);
    EXPECT_EQ (takeMidi(), "");

    machine->getTree().setProperty (IDs::Mute, false, nullptr);
    start = now();
    chord.sendPropertyChangeMessage (IDs::SendChord);
    settle();
    deliverDue();
    runFor (1600);
    const auto at = [start] (int ms) { return " @" + juce::String (start + ms); };
    // Each note sounds for 1500 ms from its own start, so the spread of 30 ms shows in the
    // note-offs as well: 1500 and 1530.
    EXPECT_EQ (takeMidi(),
               "90 60 90" + at (0) + ", 90 64 90" + at (30) + ", 80 60 0" + at (1500) + ", 80 64 0" + at (1530));

    // Stop all, and leaving the scene while chords should end there, end the chord that sounds, where it
    // sounds, and send nothing when nothing sounds.
    auto& node = machine->getTree();
    // In Trigger mode the chord goes on sounding until the action under test ends it; in Gate mode
    // the end of the event would interfere.
    node.setProperty (IDs::Mode, 0, nullptr);
    setUpChord (machine, 0, { 48 });
    // Runs the action and carries its effect through to the output without moving the clock, so
    // the messages still have the time at which the action was made.
    const auto endAfter = [this, &node] (const std::function<void()>& action)
    {
        action();
        settle();
        deliverDue();
        return takeMidi();
    };

    const auto stopAll = [&node] { node.sendPropertyChangeMessage (IDs::StopAllChords); };
    const auto leaveScene = [this]
    {
        scene->setActive (false);
        // The leave has to be handled before the scene comes back, so that it is seen as a switch
        // of its own.
        settle();
        scene->setActive (true);
    };

    for (const auto& [what, action] : { std::pair { "Stop all", std::function<void()> (stopAll) },
                                        std::pair { "scene switch", std::function<void()> (leaveScene) } })
    {
        SCOPED_TRACE (what);
        runFor (300); // the input takes a new event
        takeMidi();
        fire();
        node.setProperty (IDs::MidiChannel, 7, nullptr); // later chords go there; this one ends where it began
        auto t = " @" + juce::String (now());
        // The record was not emptied after the fire, so the note-on comes first. Both messages are
        // on channel 1: a note-off on the new channel 7 would read 86 and leave the note hanging.
        EXPECT_EQ (endAfter (action), "90 48 100" + t + ", 80 48 0" + t);
        EXPECT_EQ (endAfter (action), "") << "nothing sounds any more";
        node.setProperty (IDs::MidiChannel, 1, nullptr);
    }

    // A chord that should ring on past the scene switch does so until Stop all.
    node.setProperty (IDs::EndChordsUponSceneSwitch, false, nullptr);
    runFor (300);
    fire();
    takeMidi();
    // With EndChordsUponSceneSwitch off, leaving and coming back sends nothing, and the machine
    // still knows the chord, so Stop all can end it afterwards.
    EXPECT_EQ (endAfter (leaveScene), "");
    const auto t = " @" + juce::String (now());
    EXPECT_EQ (endAfter (stopAll), "80 48 0" + t);
}

TEST_F (ChordMachineTest, EditingNotesKeepsTheChordAscendingAndRemovesEveryCopyOfANote)
{
    auto machine = addMachine();
    auto notes = chordNode (machine, 0).getChildWithName (IDs::NOTELIST);

    // Two NOTE nodes of one number, as a hand-edited file may hold.
    for (int n : { 67, 60, 64, 60 })
        notes.appendChild (juce::ValueTree (IDs::NOTE, { { IDs::MidiNumber, n } }), nullptr);

    EXPECT_EQ (machine->getChord (0).getNotes(), juce::Array<int> ({ 60, 64, 67 }));

    // Child 1 is the first 60; the nodes left are 67, 64 and 60. Taking out one copy silences the
    // number altogether, even though the tree still has a node for it.
    notes.removeChild (1, nullptr); // one of the two 60s
    EXPECT_EQ (machine->getChord (0).getNotes(), juce::Array<int> ({ 64, 67 }));

    ChordMachine::removeNoteFromChord (chordNode (machine, 0), 67);
    EXPECT_EQ (machine->getChord (0).getNotes(), juce::Array<int> ({ 64 }));
    // After the 67 is gone too, the nodes are 64 and 60 while the chord plays only 64, so the
    // tree's node count is not the number of notes played.
    EXPECT_EQ (notes.getNumChildren(), 2) << "the tree keeps the other 60";
}

TEST_F (ChordMachineTest, ARemovedMachineSendsNothingOnceReleasedAndIsDeletedAfterTheSweep)
{
    auto machine = addMachine();
    setUpChord (machine, 0, { 60 });
    // Watches the machine without keeping it alive; the test's own shared pointer is dropped next,
    // so that only the program's references count.
    std::weak_ptr<ChordMachine> weak = machine;
    machine = nullptr;

    Scene::removeInstrument (sceneTree.getChildWithName (IDs::INSTRUMENTLIST).getChild (0), nullptr);
    drainDeviceThread(); // the release on the device thread

    // The machine object still exists at this point, but it has let go of its input, so the event
    // no longer reaches it.
    fire();
    runFor (10);
    EXPECT_EQ (takeMidi(), "");
    EXPECT_FALSE (weak.expired()) << "kept until the deleter's sweep";

    runFor (SafeDeleter::sweepIntervalMs);
    EXPECT_TRUE (weak.expired());
}

TEST_F (ChordMachineTest, AChordPlayedFromTheDeviceThreadAllocatesNothing)
{
    auto machine = addMachine();
    chordNode (machine, 1).setProperty (IDs::NoteSpread, 20, nullptr); // a strum, polled by the device thread
    setUpChord (machine, 0, { 60, 64, 67 }, TestDevice::event1);
    setUpChord (machine, 1, { 62, 65, 69 }, TestDevice::event2);
    machine->getTree().setProperty (IDs::Mode, 0, nullptr); // every chord also ends the one that sounds

    // Once through the whole path, so that what is made on first use is made.
    fire (TestDevice::event2);
    runFor (300);
    fire (TestDevice::event1);
    runFor (300);

    size_t allocations = 0;

    for (int i = 0; i < 8; ++i)
    {
        // Set outside the counted scope, so only what the device thread does with the event is
        // counted, not the work of the test that sends it.
        device->setInputValueFloat (i % 2 == 0 ? TestDevice::event2 : TestDevice::event1, 1.0f);

        {
            const testing_support::ScopedAllocationCounter counter;
            drainDeviceThread();
            allocations += counter.getNumAllocations();
        }

        // Lets the strum finish (its last note is due at 40 ms) and the event run out, outside the
        // count as well.
        runFor (300);
    }

    EXPECT_EQ (allocations, 0u);
    // 3 note-offs and 3 note-ons for each of 8 chords make at least 48 messages. Without this
    // check the test would also pass if nothing were played, since that allocates nothing either.
    EXPECT_GE (virtualDriver.getSent().size(), 8u * 6u) << "each chord ends the one before and plays three notes";
}

TEST_F (ChordMachineTest, EachMachineKeepsItsOwnTriggerValues)
{
    auto first = addMachine();
    auto second = addMachine();
    // Different chords on different inputs, so one event writes a single slot in a single machine,
    // and a table shared between machines would show the value in both.
    setUpChord (first, 2, { 60 });
    setUpChord (second, 5, { 64 }, TestDevice::event2);

    fire (TestDevice::event1, 0.75f);
    EXPECT_EQ (first->getLatestTriggerValue (2), 0.75f);
    EXPECT_EQ (second->getLatestTriggerValue (2), 0.0f) << "another machine's chord 2 is not this one's";

    fire (TestDevice::event2, 0.5f);
    EXPECT_EQ (second->getLatestTriggerValue (5), 0.5f);
    EXPECT_EQ (first->getLatestTriggerValue (5), 0.0f);

    // Clearing one machine's values, as its inspector does every tick, leaves the other's.
    first->clearLatestTriggerValues();
    EXPECT_EQ (first->getLatestTriggerValue (2), 0.0f);
    EXPECT_EQ (second->getLatestTriggerValue (5), 0.5f);
}

TEST_F (ChordMachineTest, TheEditorClearsEverySlotWhileTheDeviceThreadWritesThem)
{
    auto machine = addMachine();
    // Valid slots are 0 to 11. A write to 12 or -1 is ignored, and reading slot 12 gives 0.
    machine->setLatestTriggerValue (12, 0.5f);
    machine->setLatestTriggerValue (-1, 0.5f);
    EXPECT_EQ (machine->getLatestTriggerValue (12), 0.0f) << "no slot beyond the twelve";

    // One writer (the device thread), one reader that clears (the editor's timer): no lock, no race.
    std::atomic<bool> stop { false };
    std::thread writer (
        [&stop, &machine]
        {
            for (int i = 0; ! stop.load(); ++i)
                machine->setLatestTriggerValue (i % ChordMachine::numChords, 0.25f);
        });

    // Uses EXPECT and not ASSERT: a failed ASSERT would return from the test with the writer still
    // running, and destroying a joinable std::thread terminates the program.
    for (int tick = 0; tick < 200; ++tick)
    {
        const auto value = machine->getLatestTriggerValue (tick % ChordMachine::numChords);
        // Either cleared or written, nothing in between: the writer stores only 0.25, so another
        // number would be a torn or foreign value.
        EXPECT_TRUE (value == 0.0f || value == 0.25f) << value;
        machine->clearLatestTriggerValues();
    }

    // The flag must be set before the join, since the writer loops until it sees it.
    stop.store (true);
    writer.join();
    // The writer may have stored values after the last clear in the loop; only with the thread
    // gone is a clear final, so that every slot can be expected to be 0.
    machine->clearLatestTriggerValues();

    for (int i = 0; i < ChordMachine::numChords; ++i)
        EXPECT_EQ (machine->getLatestTriggerValue (i), 0.0f) << "slot " << i;
}
