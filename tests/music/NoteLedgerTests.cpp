// Every note a music tool starts is ended, once, on the port and channel it
// was started on, whatever the performer and the editor do meanwhile: each
// tool is driven through long random runs of what can happen on stage, and
// the MIDI that reached the ports is read back as a ledger of notes.

#include "InstrumentTest.h"
#include "devices/DeviceIDs.h"
#include "music/ChordMachine.h"
#include "music/InstrumentKinds.h"
#include "music/NoteMatrix.h"
#include "music/NoteMatrixLegacy.h"
#include "support/InstrumentScene.h"
#include "support/NoteLedger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <thread>

namespace
{
/** The seeds a run uses: KORVEL_LEDGER_SEED replays one, else a fixed few so that every run is the same. */
std::vector<unsigned> seeds()
{
    // A text that is not a number reads as 0, which then runs as seed 0.
    if (const auto* chosen = std::getenv ("KORVEL_LEDGER_SEED"))
        return { (unsigned) std::strtoul (chosen, nullptr, 10) };

    return { 1u, 2u, 3u };
}

constexpr int stepsPerSeed = 1200;

// Common ground of the random runs. Each seed goes through begin(), which resets the generator and
// the shared flags, then the making of the tool, then run(), which draws the actions, removes the
// tool and reads the ledger. The tool's notes may come from the same generator, so this order is
// part of what makes a seed repeatable.
class NoteLedgerTest : public InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        // A second port beside the virtual one, so that MidiOutputPort can change while notes
        // sound.
        hardware.plug ("Synth");
        engine->midiOutputs().getPortIndex ("Synth");
        settle();
    }

    /** What reached the ports since the marks, read into a ledger. */
    NoteLedger readPorts (size_t virtualFrom, size_t hardwareFrom) const
    {
        // The ports are read one after the other: the order within each is kept, and the port's
        // name goes with every message, so that equal note numbers on two ports can be told apart.
        NoteLedger ledger;
        const auto virtualSent = virtualDriver.getSent();
        const auto hardwareSent = hardware.getSent();

        for (auto i = virtualFrom; i < virtualSent.size(); ++i)
            ledger.read ("Korvel", virtualSent[i].bytes);

        for (auto i = hardwareFrom; i < hardwareSent.size(); ++i)
            ledger.read (hardwareSent[i].port, hardwareSent[i].bytes);

        return ledger;
    }

    /** Lets time pass a few milliseconds at a time, delivering what falls due. */
    void pass (int milliseconds)
    {
        // 400 ms take 57 steps of 7 ms and one of 1 ms. A single long jump would hand over
        // everything due within it at once.
        for (int left = milliseconds; left > 0; left -= 7)
        {
            advance (juce::jmin (7, left));
            settle();
            deliverDue();
        }

        // With 0 ms the loop does not run; what is due already still goes out here.
        settle();
        deliverDue();
    }

    /** Runs the actions at random for the seed, with a little time between them, and checks the ledger. */
    void run (unsigned seed, const std::vector<std::function<void()>>& actions, const std::function<void()>& finish)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed) + " (KORVEL_LEDGER_SEED=" + std::to_string (seed) +
                      " replays it)");
        // Marks taken before the first step: the ports keep what earlier seeds sent, and only what
        // comes later is judged.
        const auto virtualFrom = virtualDriver.getSent().size(), hardwareFrom = hardware.getSent().size();

        for (int step = 0; step < stepsPerSeed; ++step)
        {
            // Every entry is equally likely, so one listed twice is drawn twice as often. A
            // changed list gives the same seed another run.
            actions[(size_t) pick (0, (int) actions.size() - 1)]();
            settle();
            deliverDue();
            // One step in four may wait up to 400 ms, which gives short notes time to end by
            // themselves; the others wait 30 ms at most, so that actions can fall into sounding
            // notes.
            pass (pick (0, 3) == 0 ? pick (0, 400) : pick (0, 30));
        }

        // The tool goes while notes may still sound, so they have to end without it.
        finish();
        pass (4000); // the longest note of any tool has ended by then

        const auto ledger = readPorts (virtualFrom, hardwareFrom);
        // A run without notes would have no faults either, so at least 61 have to start (1200 / 20
        // = 60).
        EXPECT_GT (ledger.numStarted(), stepsPerSeed / 20) << "the run played too little to tell";
        EXPECT_EQ (ledger.faults(), "") << "seed " << seed;
    }

    /** Starts a seed's run from the same state every time. */
    void begin (unsigned seed)
    {
        // The last run left the flags and the scene's state wherever its actions had put them, and
        // a muted or inactive start would change the run.
        rng.seed (seed);
        flags().globalMute.store (false);
        flags().soloCount.store (0);
        scene->setActive (true);
        settle();
    }

    // Both ends are included, and low must not exceed high. Another standard library may work the
    // distribution out differently, and a seed then gives another run there.
    int pick (int low, int high) { return std::uniform_int_distribution<int> (low, high) (rng); }
    bool coin() { return pick (0, 1) == 1; }

    void toggle (juce::ValueTree node, const juce::Identifier& property)
    {
        // A property not set yet reads as false and so becomes true.
        node.setProperty (property, ! (bool) node[property], nullptr);
    }

    /** Settings every tool shares: mute, solo, the global ones, the channel and the port, the scene. */
    std::vector<std::function<void()>> commonActions (std::function<juce::ValueTree()> tool)
    {
        // Each action asks for the tool's node when it runs, and not when the list is made: a run
        // may delete the tool and make another, and a node captured early would still be the old
        // one. The function is copied into the actions, since they outlive this call.
        return {
            // On for a while now and then: the tool mostly plays.
            [this, tool] { tool().setProperty (IDs::Mute, pick (0, 4) == 0, nullptr); },
            [this, tool] { tool().setProperty (IDs::Solo, pick (0, 4) == 0, nullptr); },
            [this] { flags().globalMute.store (pick (0, 4) == 0); },
            [this] { flags().soloCount.store (pick (0, 4) == 0 ? 1 : 0); },
            [this, tool] { tool().setProperty (IDs::MidiChannel, pick (1, 16), nullptr); },
            [this, tool] { tool().setProperty (IDs::MidiOutputPort, coin() ? "Synth" : "Korvel", nullptr); },
            [this] { scene->setActive (pick (0, 4) != 0); },
        };
    }

    void addInputTo (juce::ValueTree combination, const juce::Identifier& input, DeviceInputType type)
    {
        InputCombination::addInputToTree (device->getDeviceManager(), combination, device->getUniqueId(), {},
                                          input.toString(), (int) type);
    }

    void removeInstrument (int index = 0)
    {
        Scene::removeInstrument (sceneTree.getChildWithName (IDs::INSTRUMENTLIST).getChild (index), nullptr);
    }

    std::mt19937 rng;
};

//==============================================================================
class ChordMachineLedgerTest : public NoteLedgerTest
{
protected:
    /** A machine whose chords 0 and 1 fire from events and chord 2 sounds while a qualifier is held. */
    void addMachine()
    {
        Scene::createInstrument (sceneTree, 0, nullptr);
        settle();
        // The first child is the new machine only when the list was empty, so a former one has to
        // be removed before.
        node = sceneTree.getChildWithName (IDs::INSTRUMENTLIST).getChild (0);
        const auto inputs = { TestDevice::event1, TestDevice::event2, TestDevice::qualifier1 };
        int index = 0;

        for (const auto& input : inputs)
        {
            auto c = chord (index++);

            for (int i = 0; i < 4; ++i)
                ChordMachine::addNoteToChord (c, pick (40, 80));

            addInputTo (c.getChildWithName (IDs::INPUTCOMBINATION), input,
                        input == TestDevice::qualifier1 ? DeviceInputType::Qualifier : DeviceInputType::Event);
        }

        settle();
    }

    // Looks the chord up in the current node on each call, so that the actions keep working after
    // the machine was replaced.
    juce::ValueTree chord (int index) const { return node.getChildWithName (IDs::CHORDLIST).getChild (index); }

    void playChordMachine (bool strums)
    {
        for (auto seed : seeds())
        {
            // Comes before addMachine(), which already draws its notes from the generator.
            begin (seed);
            addMachine();
            // The machine's own actions follow: playing by input and by message, changes of its
            // settings, and edits of chords that may be sounding. Velocity is 0 in one of six
            // draws, a case of its own, as a MIDI note-on with velocity 0 means note-off.
            auto actions = commonActions ([this] { return node; });
            const auto more = std::vector<std::function<void()>> {
                [this] {
                    device->setInputValueFloat (coin() ? TestDevice::event1 : TestDevice::event2,
                                                0.3f + 0.7f * (float) coin());
                },
                [this] { device->setInputValueFloat (TestDevice::event1, 1.0f); },
                [this] { device->setInputValueFloat (TestDevice::qualifier1, (float) coin()); },
                [this] { device->setInputValueFloat (TestDevice::qualifier1, 1.0f); },
                [this] { node.sendPropertyChangeMessage (IDs::StopAllChords); },
                [this] { node.setProperty (IDs::Mode, coin() ? 1 : 0, nullptr); },
                [this] { toggle (node, IDs::EndChordsUponSceneSwitch); },
                [this] { ChordMachine::addNoteToChord (chord (pick (0, 2)), pick (40, 80)); },
                [this]
                {
                    // A note taken out, as a key click, Transpose or Clear in the chord editor do.
                    auto notes = chord (pick (0, 2)).getChildWithName (IDs::NOTELIST);

                    // The check is needed because pick() may not be given an empty range, which
                    // 0..-1 would be.
                    if (notes.getNumChildren() > 0)
                        notes.removeChild (pick (0, notes.getNumChildren() - 1), nullptr);
                },
                [this] { chord (pick (0, 2)).getChildWithName (IDs::NOTELIST).removeAllChildren (nullptr); },
                [this]
                { chord (pick (0, 2)).setProperty (IDs::Velocity, pick (0, 5) == 0 ? 0 : pick (1, 127), nullptr); },
                [this, strums]
                { chord (pick (0, 2)).setProperty (IDs::NoteSpread, strums ? pick (0, 150) : 0, nullptr); },
                [this] { chord (pick (0, 2)).sendPropertyChangeMessage (IDs::SendChord); },
                [this]
                {
                    // The held input's device gone: its input leaves the chord's combination, and comes back.
                    auto combination = chord (2).getChildWithName (IDs::INPUTCOMBINATION);

                    // The qualifier is the only input put into this combination, so no children
                    // means it was taken out, and the action then puts it back.
                    if (combination.getNumChildren() > 0)
                        InputCombination::removeInputsOfType (combination, (int) DeviceInputType::Qualifier);
                    else
                        addInputTo (combination, TestDevice::qualifier1, DeviceInputType::Qualifier);
                },
                [this]
                {
                    // Deleted while it may sound, and another made in its place.
                    if (pick (0, 20) == 0)
                    {
                        // Happens in one draw of 21. settle() lets the scene take in the removal
                        // before the new machine is made, and addMachine() points node at the new
                        // one.
                        removeInstrument();
                        settle();
                        addMachine();
                    }
                },
            };

            actions.insert (actions.end(), more.begin(), more.end());
            run (seed, actions, [this] { removeInstrument(); });
        }
    }

    juce::ValueTree node;
};

TEST_F (ChordMachineLedgerTest, EveryNoteOfAChordMachineEndsWhereItStarted) { playChordMachine (false); }

// NoteSpread is drawn from 0..150 here, so that a stop, an edit or a deletion can come between the
// notes of one chord.
TEST_F (ChordMachineLedgerTest, EveryNoteOfAStrummingChordMachineEndsWhereItStarted) { playChordMachine (true); }

//==============================================================================
class NoteMatrixLedgerTest : public NoteLedgerTest
{
protected:
    /** A matrix whose melody 0 follows movement 1 and melody 1 movement 2 while qualifier 1 is held. */
    void addMatrix()
    {
        Scene::createInstrument (sceneTree, 1, nullptr);
        settle();
        node = sceneTree.getChildWithName (IDs::INSTRUMENTLIST).getChild (0);

        for (int index = 0; index < 2; ++index)
        {
            for (int i = 0; i < 4; ++i)
                NoteMatrix::addNoteToMelody (engine->getClock(), melody (index), pick (40, 80));

            auto combination = melody (index).getChildWithName (IDs::INPUTCOMBINATION);
            addInputTo (combination, index == 0 ? TestDevice::movement1 : TestDevice::movement2,
                        DeviceInputType::Movement);

            if (index == 1)
                addInputTo (combination, TestDevice::qualifier1, DeviceInputType::Qualifier);
        }

        settle();
    }

    juce::ValueTree melody (int index) const { return node.getChildWithName (IDs::MELODYLIST).getChild (index); }

    juce::ValueTree node;
};

TEST_F (NoteMatrixLedgerTest, EveryNoteOfANoteMatrixEndsWhereItStarted)
{
    for (auto seed : seeds())
    {
        begin (seed);
        addMatrix();
        auto actions = commonActions ([this] { return node; });
        // Lengths run from 0 to 600 ms, well inside the 4000 ms that run() waits at the end.
        // Adding and removing draw from the same 41 numbers, so a removal may meet a listed note
        // or one that is not there.
        const auto more = std::vector<std::function<void()>> {
            [this]
            {
                device->setInputValueFloat (coin() ? TestDevice::movement1 : TestDevice::movement2,
                                            (float) pick (0, 100) / 100.0f);
            },
            [this] { device->setInputValueFloat (TestDevice::movement1, (float) pick (0, 100) / 100.0f); },
            [this] { device->setInputValueFloat (TestDevice::qualifier1, (float) coin()); },
            [this]
            {
                // The choice is written first, since the message that follows carries no melody of
                // its own.
                node.setProperty (IDs::CurrentMelody, pick (0, 1), nullptr);
                node.sendPropertyChangeMessage (IDs::PlayCurrentMelody);
            },
            [this] { NoteMatrix::addNoteToMelody (engine->getClock(), melody (pick (0, 1)), pick (40, 80)); },
            [this] { NoteMatrix::removeNoteFromMelody (melody (pick (0, 1)), pick (40, 80)); },
            [this] { melody (pick (0, 1)).setProperty (IDs::NoteLengthInMs, pick (0, 600), nullptr); },
            [this] { melody (pick (0, 1)).setProperty (IDs::Velocity, pick (0, 5) == 0 ? 0 : pick (1, 127), nullptr); },
            [this] { melody (pick (0, 1)).setProperty (IDs::NoteOrder, pick (1, 5), nullptr); },
            [this] { toggle (node, IDs::EndNotesUponSceneSwitch); },
            [this]
            {
                if (pick (0, 20) == 0)
                {
                    // Notes of the deleted matrix may still be sounding when the new one starts,
                    // and those of both have to end.
                    removeInstrument();
                    settle();
                    addMatrix();
                }
            },
        };

        actions.insert (actions.end(), more.begin(), more.end());
        run (seed, actions, [this] { removeInstrument(); });
    }
}

//==============================================================================
class NoteMatrixLegacyLedgerTest : public NoteLedgerTest
{
protected:
    /** A grid from a project: movement 1 moves its row, movement 2 its column, while qualifier 1 is held; holding it
        replays the cell. */
    void addGrid()
    {
        sceneTree.getChildWithName (IDs::INSTRUMENTLIST)
            .appendChild (juce::ValueTree (IDs::INSTRUMENT, { { IDs::Type, "NOTEMATRIXLEGACY" } }), nullptr);
        settle();
        node = sceneTree.getChildWithName (IDs::INSTRUMENTLIST).getChild (0);
        // The node was appended without children, so these three lists are there only once
        // settle() has let the tool be made.
        addInputTo (node.getChildWithName (IDs::ROWINPUT), TestDevice::movement1, DeviceInputType::Movement);
        addInputTo (node.getChildWithName (IDs::COLUMNINPUT), TestDevice::movement2, DeviceInputType::Movement);
        addInputTo (node.getChildWithName (IDs::QUALIFIERLIST), TestDevice::qualifier1, DeviceInputType::Qualifier);
        settle();
    }

    juce::ValueTree node;
};

TEST_F (NoteMatrixLegacyLedgerTest, EveryNoteOfALegacyGridEndsWhereItStarted)
{
    for (auto seed : seeds())
    {
        begin (seed);
        addGrid();
        auto actions = commonActions ([this] { return node; });
        // Movement is listed five times, for the row, the column or either, so that the grid's
        // cell changes often; the qualifier is down in three of four draws, as the movements count
        // only while it is held.
        const auto more = std::vector<std::function<void()>> {
            [this]
            {
                device->setInputValueFloat (coin() ? TestDevice::movement1 : TestDevice::movement2,
                                            (float) pick (0, 100) / 100.0f);
            },
            [this] { device->setInputValueFloat (TestDevice::qualifier1, pick (0, 3) == 0 ? 0.0f : 1.0f); },
            [this] { node.setProperty (IDs::NoteLengthInMs, pick (0, 600), nullptr); },
            [this] { node.setProperty (IDs::NoteVelocity, pick (0, 5) == 0 ? 0 : pick (1, 127), nullptr); },
            [this] { device->setInputValueFloat (TestDevice::movement1, (float) pick (0, 100) / 100.0f); },
            [this] { device->setInputValueFloat (TestDevice::movement1, (float) pick (0, 100) / 100.0f); },
            [this] { device->setInputValueFloat (TestDevice::movement2, (float) pick (0, 100) / 100.0f); },
            [this] { device->setInputValueFloat (TestDevice::movement2, (float) pick (0, 100) / 100.0f); },
            [this] { node.setProperty (IDs::Mode, pick (0, 9), nullptr); },
            [this] { node.setProperty (IDs::Tonic, pick (30, 90), nullptr); },
            [this]
            {
                if (pick (0, 20) == 0)
                {
                    removeInstrument();
                    settle();
                    addGrid();
                }
            },
        };

        actions.insert (actions.end(), more.begin(), more.end());
        run (seed, actions, [this] { removeInstrument(); });
    }
}

//==============================================================================
/**
    The chord machine on the running device thread, with the virtual port's
    own sending thread: a driver thread plays the chords while the message
    thread edits them and the machine's settings; then the program quits
    while chords may ring and auditions wait. Every note still ends.
*/
TEST_F (DeviceThreadTest, AChordMachineEditedWhileItPlaysAndThenQuitLeavesNoNoteSounding)
{
    // Made without the stepped clock, as this test runs in real time. The engine gets its address,
    // so the engine has to end first, which the test sees to below.
    RecordingVirtualMidiDriver virtualDriver;
    engine->changePlatformSeams().set<VirtualMidiDriver> (&virtualDriver);
    testing_support::openVirtualPortQuietly (*engine);
    registerInstrumentKinds (instrumentKinds, engine->midiOutputs());
    auto device = addTestDevice();

    auto playing = std::make_unique<InstrumentScene<ChordMachine>> (0, *engine, instrumentKinds);
    auto node = playing->tool->getTree();
    const auto chord = [&node] (int index) { return node.getChildWithName (IDs::CHORDLIST).getChild (index); };
    const std::pair<juce::Identifier, DeviceInputType> inputs[] = {
        { TestDevice::event1, DeviceInputType::Event }, { TestDevice::qualifier1, DeviceInputType::Qualifier }
    };

    for (int i = 0; i < 2; ++i)
    {
        for (int note : { 60, 64, 67 })
            ChordMachine::addNoteToChord (chord (i), note + i);

        auto combination = chord (i).getChildWithName (IDs::INPUTCOMBINATION);
        InputCombination::addInputToTree (device->getDeviceManager(), combination, device->getUniqueId(), {},
                                          inputs[i].first.toString(), (int) inputs[i].second);
    }

    // The edits so far have to reach the device thread before the driver starts to play.
    ASSERT_TRUE (waitForDeviceThread());
    testing_support::pumpMessages();

    std::atomic<bool> stop { false };
    // Plays the performer: it feeds inputs without waiting for the message thread, so that edits
    // and playing overlap. It uses the test's locals by reference and must be joined before they
    // go.
    std::thread driver (
        [&]
        {
            for (int i = 0; ! stop.load(); ++i)
            {
                // The pattern repeats every six rounds: event 0, qualifier 1, qualifier 0, event
                // 1, qualifier 0, qualifier 1. The qualifier thus stays down from round 5 over
                // round 7 and goes up in round 8.
                device->setInputValueFloat (i % 3 == 0 ? TestDevice::event1 : TestDevice::qualifier1, (float) (i % 2));
                std::this_thread::sleep_for (std::chrono::microseconds (300));
            }
        });

    for (int i = 0; i < 300; ++i)
    {
        const auto index = i % 2;
        // 7 and 36 share no factor, so 36 passes go through every number from 48 to 83 once.
        const auto note = 48 + (i * 7) % 36;

        if (i % 3 == 2)
            ChordMachine::removeNoteFromChord (chord (index), note);
        else
            ChordMachine::addNoteToChord (chord (index), note);

        // The settings change at different paces: the spread on each pass within 0..39, the mode
        // every 7 passes, the channel every 5, and the mute is on for one pass in 11. Thus a chord
        // may start under one setting and have to end under another.
        chord (index).setProperty (IDs::NoteSpread, (i * 13) % 40, nullptr);
        node.setProperty (IDs::Mode, (i / 7) % 2, nullptr);
        node.setProperty (IDs::Mute, i % 11 == 0, nullptr);
        node.setProperty (IDs::MidiChannel, 1 + (i / 5) % 16, nullptr);

        if (i % 40 == 0)
            node.sendPropertyChangeMessage (IDs::StopAllChords);

        testing_support::pumpMessages();
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }

    stop.store (true);
    // The driver uses the device, so it has to be done before the scene and the engine go.
    driver.join();

    // The program quits as it does: its scenes go, then the engine with the device thread and the ports.
    playing = nullptr;
    // The ledger is read only after this, so that the note-offs sent while quitting are in the
    // record too.
    engine = nullptr;

    NoteLedger ledger;

    for (const auto& bytes : virtualDriver.getSentBytes())
        ledger.read ("Korvel", bytes);

    EXPECT_GT (ledger.numStarted(), 50);
    EXPECT_EQ (ledger.faults(), "");
}
} // namespace
