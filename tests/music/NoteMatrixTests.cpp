/*
 * Checks an instrument whose melodies turn an input's position into notes: the input range is cut
 * into one band per note, and crossing into another band plays a note. A typical test adds a
 * matrix, fills a melody through setUpMelody(), sends values with move() and compares the MIDI
 * text, which takeMidi() hands over and empties. Time is simulated there, so a note's end appears
 * only after runFor(). The last test runs real threads instead, one sending movements while
 * another edits the melody, and so checks which notes may occur and not when.
 */
#include "InstrumentTest.h"
#include "core/SignalMonitor.h"
#include "devices/DeviceIDs.h"
#include "music/InstrumentKinds.h"
#include "music/InstrumentParameter.h"
#include "music/NoteMatrix.h"
#include "support/AllocationCounter.h"
#include "support/InstrumentScene.h"
#include "support/PropertyNames.h"

#include <thread>

#include <gtest/gtest.h>

namespace
{
using testing_support::propertyNames;

// Keeps what the matrix reports as text that can be compared in one go, such as "60,72" or
// "Velocity=99.9". It is registered by address, so it has to be removed from the matrix before it
// goes out of scope.
struct PlayedRecorder : NoteMatrix::Listener
{
    void notePlayed (int note) override { notes.add (juce::String (note)); }
    void parameterValueChanged (const juce::Identifier& id, float value) override
    {
        parameters.add (id.toString() + "=" + juce::String (value));
    }

    juce::StringArray notes, parameters;
};
} // namespace

class NoteMatrixTest : public InstrumentTest
{
protected:
    std::shared_ptr<NoteMatrix> addMatrix (Scene* target = nullptr) { return addInstrument<NoteMatrix> (1, target); }

    // A ValueTree is a handle to shared data, so setting a property on the returned copy changes
    // the matrix's own melody. An index beyond the list gives an invalid tree.
    static juce::ValueTree melodyNode (const std::shared_ptr<NoteMatrix>& matrix, int index)
    {
        return matrix->getTree().getChildWithName (IDs::MELODYLIST).getChild (index);
    }

    /** Adds the notes, a second apart, and makes the input walk through the melody. */
    void setUpMelody (const std::shared_ptr<NoteMatrix>& matrix, int index, std::initializer_list<int> notes,
                      const juce::Identifier& input = TestDevice::movement1)
    {
        auto melody = melodyNode (matrix, index);

        for (auto note : notes)
        {
            // The creation time comes from the simulated clock, which moves on only with runFor().
            // Without the wait below, the notes would have equal times and an order by age could
            // not tell them apart.
            NoteMatrix::addNoteToMelody (engine->getClock(), melody, note);
            settle();
            runFor (1000); // the preview goes out and ends; the next note is created later
        }

        // An input of {} is an invalid identifier and leaves the melody without one, as the
        // sequence test wants.
        if (input.isValid())
            addInput (melody, input, DeviceInputType::Movement);

        takeMidi();
    }

    // Takes the parent of the INPUTCOMBINATION, which may be a melody or one of the instrument's
    // parameters; the velocity test connects both kinds.
    void addInput (juce::ValueTree melody, const juce::Identifier& input, DeviceInputType type)
    {
        auto combination = melody.getChildWithName (IDs::INPUTCOMBINATION);
        InputCombination::addInputToTree (device->getDeviceManager(), combination, device->getUniqueId(), {},
                                          input.toString(), (int) type);
        settle();
    }

    /** A movement value of the test device's input, delivered. */
    void move (float value, const juce::Identifier& input = TestDevice::movement1)
    {
        device->setInputValueFloat (input, value);
        settle();
        deliverDue();
    }

    /** What reached the port, without the times. */
    juce::String takeNotes()
    {
        // Cuts the text at the commas and drops the time after each message: "90 60 100 @5, 80 60
        // 0 @305" becomes "90 60 100, 80 60 0". As it reads through takeMidi(), the messages are
        // gone afterwards.
        juce::StringArray lines;
        lines.addTokens (takeMidi(), ",", {});

        for (auto& line : lines)
            line = line.trim().upToFirstOccurrenceOf (" @", false, false);

        lines.removeEmptyStrings();
        return lines.joinIntoString (", ");
    }

    juce::String at (int ms) const { return " @" + juce::String (ms); }
};

//==============================================================================
TEST_F (NoteMatrixTest, ANewMatrixHasItsDefaultsTwelveEmptyMelodiesAndTwoParameters)
{
    auto matrix = addMatrix();
    ASSERT_NE (matrix, nullptr);
    const auto& node = matrix->getTree();

    EXPECT_EQ (propertyNames (node).joinIntoString (","),
               "Type,LabelColour,Mute,Solo,Name,MidiOutputPort,MidiChannel,CurrentMelody,EndNotesUponSceneSwitch,"
               "RetriggerNotesWithQualifiers");
    EXPECT_EQ (node[IDs::Type].toString(), "NOTEMATRIX");
    EXPECT_EQ (node[IDs::Name].toString(), "Note Matrix");
    EXPECT_EQ ((int) node[IDs::CurrentMelody], 0);
    EXPECT_TRUE ((bool) node[IDs::EndNotesUponSceneSwitch]);
    EXPECT_TRUE ((bool) node[IDs::RetriggerNotesWithQualifiers]);

    const auto melodies = node.getChildWithName (IDs::MELODYLIST);
    ASSERT_EQ (melodies.getNumChildren(), 12);

    for (const auto& melody : melodies)
    {
        EXPECT_EQ (melody.getType(), IDs::MELODY);
        EXPECT_EQ ((int) melody[IDs::NoteLengthInMs], 1000);
        EXPECT_EQ ((int) melody[IDs::Velocity], 100);
        EXPECT_TRUE (melody.getChildWithName (IDs::NOTES).isValid());
        EXPECT_TRUE (melody.getChildWithName (IDs::INPUTCOMBINATION).isValid());
    }

    // The order matters beyond this test: the velocity test fetches the parameters by index, 0 for
    // the velocity and 1 for the note length.
    const auto parameters = node.getChildWithName (IDs::INSTRUMENTPARAMETERS);
    ASSERT_EQ (parameters.getNumChildren(), 2);
    EXPECT_EQ (parameters.getChild (0)[IDs::parameterId].toString(), "Velocity");
    EXPECT_EQ (parameters.getChild (0)[IDs::parameterName].toString(), "Velocity");
    EXPECT_EQ ((double) parameters.getChild (0)[IDs::OutputMin], 0.0);
    EXPECT_EQ ((double) parameters.getChild (0)[IDs::OutputMax], 127.0);
    EXPECT_EQ (parameters.getChild (1)[IDs::parameterId].toString(), "NoteLength");
    EXPECT_EQ (parameters.getChild (1)[IDs::parameterName].toString(), "Note Length");
    EXPECT_EQ ((double) parameters.getChild (1)[IDs::OutputMin], 50.0);
    EXPECT_EQ ((double) parameters.getChild (1)[IDs::OutputMax], 3000.0);
}

TEST_F (NoteMatrixTest, ALoadedMatrixBindsOnlyItsFirstTwelveMelodies)
{
    juce::ValueTree node (IDs::INSTRUMENT, { { IDs::Type, "NOTEMATRIX" }, { IDs::MidiChannel, 4 } });
    juce::ValueTree list (IDs::MELODYLIST);

    for (int i = 0; i < 13; ++i)
    {
        juce::ValueTree melody (IDs::MELODY);
        // The melody starts as a bare node and is filled before it belongs to a scene. Its note is
        // therefore already there when the matrix binds it, which makes it loaded content and not
        // an addition to preview.
        NoteMatrix::addNoteToMelody (engine->getClock(), melody, 60 + i);
        list.appendChild (melody, nullptr);
    }

    node.appendChild (list, nullptr);
    sceneTree.getChildWithName (IDs::INSTRUMENTLIST).appendChild (node, nullptr);
    settle();
    auto matrix = std::dynamic_pointer_cast<NoteMatrix> (scene->getInstrument (0));
    ASSERT_NE (matrix, nullptr);

    EXPECT_EQ (list.getNumChildren(), 13);
    EXPECT_EQ (matrix->getMelody (0).getNotes(), juce::Array<int> ({ 60 }));
    EXPECT_EQ (matrix->getMelody (11).getNotes(), juce::Array<int> ({ 71 }));
    // Binding a melody fills in its missing defaults, so an absent Velocity shows that the matrix
    // left this node alone, though it stays in the list.
    EXPECT_FALSE (list.getChild (12).hasProperty (IDs::Velocity)) << "the thirteenth is not bound";
    EXPECT_EQ (takeMidi(), "") << "loading previews nothing";
}

TEST_F (NoteMatrixTest, ANoteSoundsOnEachCrossingIntoAnotherBandAndNotWithinOne)
{
    auto matrix = addMatrix();
    auto melody = melodyNode (matrix, 2);
    melody.setProperty (IDs::NoteLengthInMs, 300, nullptr);
    setUpMelody (matrix, 2, { 60, 62, 64, 65 });

    const auto start = now();
    // Four notes cut the range into bands of 0.25: 0.1, 0.2 and 0.05 lie in the first (60), 0.3 in
    // the second (62).
    move (0.1f);
    EXPECT_EQ (takeMidi(), "90 60 100" + at (start));
    move (0.2f);
    move (0.05f);
    EXPECT_EQ (takeMidi(), "") << "still in the first band";

    move (0.3f);
    move (0.2f);
    move (0.3f);
    EXPECT_EQ (takeNotes(), "90 62 100, 90 60 100, 90 62 100");
    EXPECT_EQ (matrix->getMelody (2).getLastNote(), 62);

    // No time has passed since the first movement, so all four notes are still sounding. They end
    // together, one message for each start, in the order in which they began.
    runFor (300);
    EXPECT_EQ (takeNotes(), "80 60 0, 80 62 0, 80 60 0, 80 62 0") << "each note ends after its length";
}

TEST_F (NoteMatrixTest, InRandomOrderABandChangePlaysExactlyOneNoteOfTheMelody)
{
    auto matrix = addMatrix();
    melodyNode (matrix, 0).setProperty (IDs::NoteOrder, 5, nullptr);
    setUpMelody (matrix, 0, { 60, 64, 67, 71 });
    auto& melody = matrix->getMelody (0);

    // The values visit bands 0, 1, 2, 3, 0 and 3, so each one is a change, and the 0.01 added
    // below stays inside the band. The band decides whether a note is played, the draw decides
    // which.
    for (auto value : { 0.1f, 0.4f, 0.6f, 0.9f, 0.1f, 0.9f })
    {
        move (value);
        auto notes = juce::StringArray::fromTokens (takeNotes(), ",", {});
        ASSERT_EQ (notes.size(), 1) << "value " << value;
        const auto played =
            notes[0].fromFirstOccurrenceOf ("90 ", false, false).upToFirstOccurrenceOf (" ", false, false);
        EXPECT_TRUE (melody.containsNote (played.getIntValue())) << played;
        EXPECT_EQ (melody.getLastRandomNote(), played.getIntValue());
        EXPECT_EQ (melody.getLastNote(), melody.getNoteForValue (value)) << "the band's note, not the drawn one";

        move (value + 0.01f);
        EXPECT_EQ (takeMidi(), "") << "staying in the band plays nothing more";
        // The default length of 1000 ms has to pass, or the end of this note would count as a
        // second message in the next round.
        runFor (1000);
        takeMidi();
    }
}

TEST_F (NoteMatrixTest, VelocityAndLengthComeFromTheParametersWithAnInputElseFromTheMelody)
{
    auto matrix = addMatrix();
    auto melody = melodyNode (matrix, 0);
    melody.setProperty (IDs::Velocity, 80, nullptr);
    melody.setProperty (IDs::NoteLengthInMs, 5, nullptr);
    setUpMelody (matrix, 0, { 60, 72 });
    PlayedRecorder recorder;
    matrix->addListener (&recorder);

    // Without an input a parameter's value is not used, whatever it is.
    auto& velocity = *matrix->getVelocityParameter();
    // Handed in directly, as the parameter has no input yet. 0.5 maps to a velocity of 63.5, but
    // the melody's 80 must still be the one that plays.
    velocity.movementInputReceived (velocity.getCombination(), 0.5f);
    auto start = now();
    move (0.1f);
    runFor (20);
    EXPECT_EQ (takeMidi(), "90 60 80" + at (start) + ", 80 60 0" + at (start + 10)) << "5 ms plays as 10";

    // Velocity mapped 0..1 onto 0..127.000: 0.7866 gives 99.9, which plays 99.
    auto parameters = matrix->getTree().getChildWithName (IDs::INSTRUMENTPARAMETERS);
    addInput (parameters.getChild (0), TestDevice::movement2, DeviceInputType::Movement);
    move (99.9f / 127.0f, TestDevice::movement2);
    EXPECT_NEAR (velocity.getCurrentValue(), 99.9f, 0.001f);

    // The length's parameter mapped onto 50..3000: 0.5 gives 1525.
    addInput (parameters.getChild (1), TestDevice::qualifier2, DeviceInputType::Movement);
    auto& length = *matrix->getNoteLengthParameter();
    // The input just added only makes the parameter count as connected; its value is handed in
    // here without the device.
    length.movementInputReceived (length.getCombination(), 0.5f);

    start = now();
    move (0.9f);
    runFor (1600);
    EXPECT_EQ (takeMidi(), "90 72 99" + at (start) + ", 80 72 0" + at (start + 1525));
    EXPECT_EQ (matrix->getPlayVelocity(), 99);
    EXPECT_EQ (matrix->getPlayNoteLengthMs(), 1525);

    settle();
    EXPECT_EQ (recorder.notes.joinIntoString (","), "60,72");
    EXPECT_TRUE (recorder.parameters.contains ("Velocity=99.9")) << recorder.parameters.joinIntoString (",");
    EXPECT_TRUE (recorder.parameters.contains ("NoteLength=1525")) << recorder.parameters.joinIntoString (",");
    matrix->removeListener (&recorder);
}

TEST_F (NoteMatrixTest, TheCurrentMelodyPlaysAsASequenceEvenWhileMuted)
{
    auto matrix = addMatrix();
    auto node = matrix->getTree();
    melodyNode (matrix, 3).setProperty (IDs::NoteLengthInMs, 100, nullptr);
    melodyNode (matrix, 3).setProperty (IDs::NoteOrder, 2, nullptr); // latest first
    setUpMelody (matrix, 3, { 60, 64, 67 }, {});
    node.setProperty (IDs::CurrentMelody, 3, nullptr);
    node.setProperty (IDs::Mute, true, nullptr);
    scene->setActive (false);
    settle();
    deliverDue();
    takeMidi();

    auto start = now();
    node.sendPropertyChangeMessage (IDs::PlayCurrentMelody);
    settle();
    runFor (900);
    // The steps are 250 ms apart and the first comes one step after the command: 67 at 250, 64 at
    // 500 and 60 at 750, each ending 100 ms later. The last end, at 850, falls within the 900 ms
    // run.
    EXPECT_EQ (takeMidi(), "90 67 100" + at (start + 250) + ", 80 67 0" + at (start + 350) + ", 90 64 100" +
                               at (start + 500) + ", 80 64 0" + at (start + 600) + ", 90 60 100" + at (start + 750) +
                               ", 80 60 0" + at (start + 850));
    EXPECT_EQ (matrix->getMelody (3).getLastNote(), 60);
    EXPECT_EQ (manager().getNumIntervalTimers(), 0) << "the sequence is over";

    // Announced on a node below the tool; notes removed meanwhile end the sequence early.
    start = now();
    melodyNode (matrix, 3).sendPropertyChangeMessage (IDs::PlayCurrentMelody);
    // 260 ms takes the sequence just past its first step at 250. The removals then leave 60 alone,
    // so there is no second note for the step at 500, and only the end of 67 still goes out.
    runFor (260);
    NoteMatrix::removeNoteFromMelody (melodyNode (matrix, 3), 67);
    NoteMatrix::removeNoteFromMelody (melodyNode (matrix, 3), 64);
    runFor (800);
    EXPECT_EQ (takeNotes(), "90 67 100, 80 67 0");

    // No melody at that index, or an empty one: nothing.
    for (int index : { 12, -1, 5 })
    {
        // Indices 12 and -1 lie outside the twelve melodies, 0 to 11; melody 5 exists but has no
        // notes.
        node.setProperty (IDs::CurrentMelody, index, nullptr);
        node.sendPropertyChangeMessage (IDs::PlayCurrentMelody);
        runFor (800);
        EXPECT_EQ (takeMidi(), "") << "index " << index;
    }
}

TEST_F (NoteMatrixTest, EveryNoteAddedIsPreviewedAlsoAgainAndWhileMuted)
{
    auto matrix = addMatrix();
    auto melody = melodyNode (matrix, 1);
    melody.setProperty (IDs::Velocity, 90, nullptr);
    melody.setProperty (IDs::NoteLengthInMs, 200, nullptr);
    matrix->getTree().setProperty (IDs::Mute, true, nullptr);
    matrix->getTree().setProperty (IDs::MidiChannel, 2, nullptr);
    scene->setActive (false);
    settle();
    deliverDue();
    takeMidi();

    auto start = now();
    NoteMatrix::addNoteToMelody (engine->getClock(), melody, 64);
    settle();
    deliverDue();
    runFor (250);
    EXPECT_EQ (takeMidi(), "91 64 90" + at (start) + ", 81 64 0" + at (start + 200));
    // The note carries the clock's time at its addition, and 250 ms have run since. It is read as
    // 64 bits because milliseconds of a calendar clock do not fit into an int.
    EXPECT_EQ ((juce::int64) melody.getChildWithName (IDs::NOTES).getChild (0)[IDs::CreationTimeMs],
               clock.currentTimeMillis() - 250);

    // The helper adds a number only once; a second node of it (a paste) is heard again and listed once.
    NoteMatrix::addNoteToMelody (engine->getClock(), melody, 64);
    runFor (250);
    EXPECT_EQ (takeMidi(), "");
    melody.getChildWithName (IDs::NOTES)
        .appendChild (juce::ValueTree (IDs::NOTE, { { IDs::NoteNumber, 64 } }), nullptr);
    runFor (250);
    EXPECT_EQ (takeNotes(), "91 64 90, 81 64 0");
    EXPECT_EQ (matrix->getMelody (1).getNotes(), juce::Array<int> ({ 64 }));

    // A note no MIDI port can take is dropped.
    melody.getChildWithName (IDs::NOTES)
        .appendChild (juce::ValueTree (IDs::NOTE, { { IDs::NoteNumber, 128 } }), nullptr);
    melody.getChildWithName (IDs::NOTES)
        .appendChild (juce::ValueTree (IDs::NOTE, { { IDs::NoteNumber, -3 } }), nullptr);
    runFor (250);
    EXPECT_EQ (takeMidi(), "");
}

TEST_F (NoteMatrixTest, LeavingTheSceneEndsAllNotesOnTheChannelUnlessSwitchedOff)
{
    auto matrix = addMatrix();
    auto node = matrix->getTree();

    // A control change has status 0xb0 plus the channel counted from 0, and controller 123 is
    // MIDI's All Notes Off. Channels out of range are limited to 1 to 16, so 0 acts as 1 (b0) and
    // 20 as 16 (bf).
    for (const auto& [channel, status] :
         { std::pair { 1, "b0" }, std::pair { 16, "bf" }, std::pair { 0, "b0" }, std::pair { 20, "bf" } })
    {
        node.setProperty (IDs::MidiChannel, channel, nullptr);
        scene->setActive (true);
        scene->setActive (false);
        settle();
        deliverDue();
        EXPECT_EQ (takeNotes(), juce::String (status) + " 123 0") << "channel " << channel;
    }

    node.setProperty (IDs::EndNotesUponSceneSwitch, false, nullptr);
    scene->setActive (true);
    scene->setActive (false);
    settle();
    deliverDue();
    EXPECT_EQ (takeMidi(), "");
}

TEST_F (NoteMatrixTest, WhileTheToolMayNotPlayNothingSoundsAndTheMelodyStaysWhereItWas)
{
    auto matrix = addMatrix();
    setUpMelody (matrix, 0, { 60, 72 });
    auto node = matrix->getTree();
    auto& melody = matrix->getMelody (0);

    move (0.1f);
    EXPECT_EQ (takeNotes(), "90 60 100");

    const struct
    {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        { "scene not active", [&] { scene->setActive (false); } },
        { "muted", [&] { node.setProperty (IDs::Mute, true, nullptr); } },
        { "global mute", [this] { flags().globalMute.store (true); } },
        { "another item soloed", [this] { flags().soloCount.store (1); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.arrange();
        settle();
        deliverDue();
        takeMidi(); // leaving the scene ends its notes
        // 0.9 lies in the band of 72, so it would play if the tool were allowed to. The last note
        // has to stay at 60: had the blocked movement counted, going back to 0.1 below would be a
        // crossing and sound again.
        move (0.9f);
        EXPECT_EQ (takeMidi(), "");
        EXPECT_EQ (melody.getLastNote(), 60);

        // Undoes all four arrangements whichever was used, so the next case starts from a tool
        // that may play.
        node.setProperty (IDs::Mute, false, nullptr);
        flags().globalMute.store (false);
        flags().soloCount.store (0);
        scene->setActive (true);
        move (0.1f);
        EXPECT_EQ (takeMidi(), "") << "back in the band it last played";
    }

    flags().soloCount.store (1);
    node.setProperty (IDs::Solo, true, nullptr);
    move (0.9f);
    EXPECT_EQ (takeNotes(), "90 72 100") << "soloed itself";
}

TEST_F (NoteMatrixTest, AMelodysQualifiersBecomingActiveAgainReplayItsLastNote)
{
    auto matrix = addMatrix();
    setUpMelody (matrix, 0, { 60, 72 });
    addInput (melodyNode (matrix, 0), TestDevice::qualifier1, DeviceInputType::Qualifier);

    move (1.0f, TestDevice::qualifier1);
    move (0.9f);
    EXPECT_EQ (takeNotes(), "90 72 100") << "nothing played before: only the movement's note";

    move (0.0f, TestDevice::qualifier1);
    move (0.95f);
    EXPECT_EQ (takeMidi(), "") << "no movement passes while the qualifier is off";

    // The qualifier itself causes the replay. The last note is 72 and 0.95 still lies in its band,
    // so the movement after it adds nothing and exactly one start is expected.
    move (1.0f, TestDevice::qualifier1);
    move (0.95f);
    EXPECT_EQ (takeNotes(), "90 72 100") << "replayed once, then the same band plays nothing";

    matrix->getTree().setProperty (IDs::RetriggerNotesWithQualifiers, false, nullptr);
    move (0.0f, TestDevice::qualifier1);
    move (1.0f, TestDevice::qualifier1);
    move (0.96f);
    EXPECT_EQ (takeMidi(), "");
}

TEST_F (NoteMatrixTest, TheSelectedMelodyShowsItsRawMovementValue)
{
    auto matrix = addMatrix();
    setUpMelody (matrix, 4, { 60 });
    auto& monitor = signalMonitor();

    melodyNode (matrix, 4).sendPropertyChangeMessage (IDs::SelectedAsCurrentMovementSignalSource);
    move (0.375f);
    EXPECT_EQ (monitor.currentMovementSignalValue.load(), 0.375f);
}

TEST_F (NoteMatrixTest, ARemovedMatrixPlaysNothingOnceReleasedAndIsDeletedAfterTheSweep)
{
    auto matrix = addMatrix();
    setUpMelody (matrix, 0, { 60, 62, 64 });
    matrix->getTree().sendPropertyChangeMessage (IDs::PlayCurrentMelody);
    runFor (300);
    EXPECT_EQ (takeNotes(), "90 60 100");

    std::weak_ptr<NoteMatrix> weak = matrix;
    matrix = nullptr;
    Scene::removeInstrument (sceneTree.getChildWithName (IDs::INSTRUMENTLIST).getChild (0), nullptr);
    drainDeviceThread();

    move (0.9f);
    // This reaches 900 ms after the command: past the steps due at 500 and 750, but short of 1250,
    // where the first note's own end would fall.
    runFor (600);
    EXPECT_EQ (takeMidi(), "") << "neither movements nor the running sequence";
    EXPECT_FALSE (weak.expired());

    runFor (SafeDeleter::sweepIntervalMs);
    EXPECT_TRUE (weak.expired());
}

TEST_F (NoteMatrixTest, AMovementPlayedFromTheDeviceThreadAllocatesNothing)
{
    auto matrix = addMatrix();
    setUpMelody (matrix, 0, { 60, 62, 64, 65, 67, 69, 71, 72 });
    melodyNode (matrix, 0).setProperty (IDs::NoteLengthInMs, 50, nullptr);
    // Plays one note ahead of the count, so that anything set up on first use is already there. It
    // also leaves the melody in band 0, which makes the loop's first value a change.
    move (0.0f);
    runFor (100);
    takeMidi();

    size_t allocations = 0;

    // Eight notes make bands of 0.125, and (i % 8) / 8 + 0.01 lands just inside band i % 8.
    // Neighbouring rounds differ in band, even from 7 back to 0 at i = 8, so each of the 15 rounds
    // plays a note: 15 starts and 15 ends make the 30 messages.
    for (int i = 1; i < 16; ++i)
    {
        device->setInputValueFloat (TestDevice::movement1, (float) (i % 8) / 8.0f + 0.01f);

        {
            // The count covers the draining of the device thread alone: setting the input before
            // it and running the clock after it may allocate.
            const testing_support::ScopedAllocationCounter counter;
            drainDeviceThread();
            allocations += counter.getNumAllocations();
        }

        runFor (60);
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (juce::StringArray::fromTokens (takeNotes(), ",", {}).size(), 30);
}

//==============================================================================
/**
    The note matrix on the running device thread, with the virtual port's own
    sending thread: a driver thread streams movements while the message thread
    edits the melody, its order and the tool's settings and asks for sequences.
*/
TEST_F (DeviceThreadTest, AMelodyEditedWhileItPlaysOnTheDeviceThreadOnlyEverPlaysItsNotes)
{
    // Has to outlive the engine, which is given its address; that is why the engine is dropped
    // explicitly at the end of the test.
    RecordingVirtualMidiDriver virtualDriver;
    engine->changePlatformSeams().set<VirtualMidiDriver> (&virtualDriver);
    testing_support::openVirtualPortQuietly (*engine);
    registerInstrumentKinds (instrumentKinds, engine->midiOutputs());
    auto device = addTestDevice();

    // Held by pointer so that the scene can be destroyed before the sent bytes are read. The
    // reference matrix points into it and must not be used after that.
    auto playing = std::make_unique<InstrumentScene<NoteMatrix>> (1, *engine, instrumentKinds);
    auto& matrix = playing->tool;
    ASSERT_NE (matrix, nullptr);

    auto melody = matrix->getTree().getChildWithName (IDs::MELODYLIST).getChild (0);
    melody.setProperty (IDs::NoteLengthInMs, 20, nullptr);
    auto combination = melody.getChildWithName (IDs::INPUTCOMBINATION);
    InputCombination::addInputToTree (device->getDeviceManager(), combination, device->getUniqueId(), {},
                                      TestDevice::movement1.toString(), (int) DeviceInputType::Movement);

    for (int note = 60; note < 68; ++note)
        NoteMatrix::addNoteToMelody (engine->getClock(), melody, note);

    ASSERT_TRUE (waitForDeviceThread());
    testing_support::pumpMessages();

    std::atomic<bool> stop { false };
    std::thread driver (
        [&]
        {
            for (int i = 0; ! stop.load(); ++i)
            {
                device->setInputValueFloat (TestDevice::movement1, (float) (i % 40) / 40.0f);
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });

    for (int i = 0; i < 300; ++i)
    {
        // As 7 and 36 share no factor, the numbers run through all of 48 to 83 every 36 rounds. 36
        // is divisible by 3, so a given number is either always added or always removed: the
        // removals hit 50, 53, 56 and so on, among them 62 and 65 of the first eight. The melody
        // therefore never runs empty.
        const auto note = 48 + (i * 7) % 36;

        if (i % 3 == 2)
            NoteMatrix::removeNoteFromMelody (melody, note);
        else
            NoteMatrix::addNoteToMelody (engine->getClock(), melody, note);

        melody.setProperty (IDs::NoteOrder, 1 + i % 5, nullptr);
        melody.setProperty (IDs::InputMax, i % 7 == 0 ? 0.5 : 1.0, nullptr);
        matrix->getTree().setProperty (IDs::Mute, i % 11 == 0, nullptr);

        if (i % 50 == 0)
            matrix->getTree().sendPropertyChangeMessage (IDs::PlayCurrentMelody);

        testing_support::pumpMessages();
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }

    stop.store (true);
    // The thread uses the device and the flag by reference, so it has to end before they do. Only
    // then can the wait below cover the last movement sent.
    driver.join();
    ASSERT_TRUE (waitForDeviceThread());

    playing = nullptr;

    int noteOns = 0;

    for (const auto& bytes : virtualDriver.getSentBytes())
    {
        // The upper half of the status byte is 0x90 for a note start on any channel. The limit of
        // 84 is exclusive: 48 + 35 = 83 is the highest number ever added.
        if (bytes.size() == 3 && (bytes[0] & 0xf0) == 0x90)
        {
            ++noteOns;
            EXPECT_TRUE (bytes[1] >= 48 && bytes[1] < 84) << (int) bytes[1];
        }
    }

    // Without a single note the loop above would check nothing and pass.
    EXPECT_GT (noteOns, 0);
    engine = nullptr; // its virtual port goes before the driver
}
