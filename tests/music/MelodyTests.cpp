/*
 * Checks a melody on its own: which note an input value selects, how the note list is sorted and
 * cleaned of duplicates, and which state survives an edit. The tests fill the node's NOTES child
 * with addNotes, bind the melody to the node, then change the node and read the melody's getters
 * straight away, which holds the melody to following its tree at once. Notes added before bind()
 * test loading, notes added after it test live changes.
 */
#include "InstrumentTest.h"
#include "core/SignalMonitor.h"
#include "music/Melody.h"
#include "music/NoteMatrix.h"

#include <set>

#include <gtest/gtest.h>

namespace
{
juce::ValueTree noteNode (int number, juce::int64 createdAt)
{
    return juce::ValueTree (IDs::NOTE, { { IDs::NoteNumber, number }, { IDs::CreationTimeMs, createdAt } });
}
} // namespace

/** A melody of its own, without a note matrix: nothing is previewed. */
class MelodyTest : public InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        owned = std::make_unique<Melody> (nullptr, &signalMonitor(), manager());
    }

    void TearDown() override
    {
        // The melody was built on the fixture's signal monitor and manager, so it goes before they
        // are torn down.
        owned = nullptr;
        InstrumentTest::TearDown();
    }

    void bind() { melody().setTree (node); }
    Melody& melody() { return *owned; }

    void addNotes (std::initializer_list<std::pair<int, juce::int64>> notes)
    {
        // Works before bind() too, when the node has no NOTES child yet.
        auto list = node.getOrCreateChildWithName (IDs::NOTES, nullptr);

        for (auto [number, createdAt] : notes)
            list.appendChild (noteNode (number, createdAt), nullptr);
    }

    juce::ValueTree node { IDs::MELODY };
    std::unique_ptr<Melody> owned;
};

TEST_F (MelodyTest, ABoundNodeGetsItsDefaultsAndChildren)
{
    bind();

    EXPECT_EQ ((int) node[IDs::NoteLengthInMs], 1000);
    EXPECT_EQ ((int) node[IDs::Velocity], 100);
    EXPECT_EQ ((int) node[IDs::NoteOrder], 1);
    EXPECT_EQ ((double) node[IDs::InputMin], 0.0);
    EXPECT_EQ ((double) node[IDs::InputMax], 1.0);
    EXPECT_TRUE (node.getChildWithName (IDs::NOTES).isValid());
    EXPECT_TRUE (node.getChildWithName (IDs::INPUTCOMBINATION).isValid());
    EXPECT_EQ (melody().getNumNotes(), 0);
    // With no notes the answer is -1, which is no MIDI note number.
    EXPECT_EQ (melody().getNoteForValue (0.5f), -1);
    EXPECT_EQ (melody().getRandomNote(), -1);
    EXPECT_EQ (melody().getLastNote(), -1);
    EXPECT_EQ (melody().getLastRandomNote(), -1);
}

TEST_F (MelodyTest, TheInputRangeIsDividedIntoOneEqualBandPerNote)
{
    addNotes ({ { 60, 1 }, { 62, 2 }, { 64, 3 }, { 65, 4 } });
    bind();

    // The band is the whole part of value × 4: 0.24 gives 0, 0.25 gives 1. The value 1.0 would
    // give 4 and is held at 3, values outside the range go to the nearest end, and NaN selects the
    // first note.
    const struct
    {
        float value;
        int entry;
    } cases[] = { { 0.0f, 0 }, { 0.24f, 0 }, { 0.25f, 1 }, { 0.5f, 2 },          { 0.99f, 3 },
                  { 1.0f, 3 }, { -0.5f, 0 }, { 1.5f, 3 },  { std::nanf (""), 0 } };
    const int notes[] = { 60, 62, 64, 65 };

    for (const auto& c : cases)
        EXPECT_EQ (melody().getNoteForValue (c.value), notes[c.entry]) << "value " << c.value;

    // A narrower range spreads the same four bands over it.
    node.setProperty (IDs::InputMin, 0.2, nullptr);
    node.setProperty (IDs::InputMax, 0.6, nullptr);
    // Each band is now 0.4 / 4 = 0.1 wide: 0.29 lies in 0.2..0.3, 0.31 in the next band and 0.59
    // in the last.
    EXPECT_EQ (melody().getNoteForValue (0.29f), 60);
    EXPECT_EQ (melody().getNoteForValue (0.31f), 62);
    EXPECT_EQ (melody().getNoteForValue (0.59f), 65);

    // No range at all, or an upside-down one: every value selects the first note.
    for (auto max : { 0.2, 0.1 })
    {
        // InputMin is still 0.2, so a maximum of 0.2 leaves no range and 0.1 turns it upside down.
        node.setProperty (IDs::InputMax, max, nullptr);

        for (auto value : { 0.0f, 0.2f, 0.5f, 1.0f })
            EXPECT_EQ (melody().getNoteForValue (value), 60) << "max " << max << " value " << value;
    }
}

TEST_F (MelodyTest, EachNoteOrderSortsTheListItsOwnWay)
{
    // Created in this order; 64 and 62 share a time.
    addNotes ({ { 67, 100 }, { 64, 200 }, { 62, 200 }, { 60, 300 } });
    bind();

    const struct
    {
        int order;
        juce::Array<int> expected;
    } cases[] = {
        { 1, { 67, 62, 64, 60 } }, // by creation, ties by pitch
        { 2, { 60, 62, 64, 67 } }, // latest first, ties by pitch
        { 3, { 60, 62, 64, 67 } }, { 4, { 67, 64, 62, 60 } },
        { 5, { 60, 62, 64, 67 } }, // random keeps the list ascending
        { 0, { 60, 62, 64, 67 } }, { 9, { 60, 62, 64, 67 } },
    };

    for (const auto& c : cases)
    {
        node.setProperty (IDs::NoteOrder, c.order, nullptr);
        EXPECT_EQ (melody().getNotes(), c.expected) << "order " << c.order;
        // An order outside 1..5 is reported as it stands, though the list falls back to ascending.
        EXPECT_EQ (melody().getNoteOrder(), c.order);

        for (int i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (melody().getNoteAt (i), c.expected[i]) << "order " << c.order << " entry " << i;
    }

    EXPECT_EQ (melody().getNoteAt (4), -1);
    EXPECT_EQ (melody().getNoteAt (-1), -1);

    // A note added later takes its place in the order at once.
    node.setProperty (IDs::NoteOrder, 4, nullptr);
    addNotes ({ { 65, 400 } });
    EXPECT_EQ (melody().getNotes(), juce::Array<int> ({ 67, 65, 64, 62, 60 }));
}

TEST_F (MelodyTest, ANumberListedTwiceKeepsItsFirstNodeAndRemovingItTakesEveryEntry)
{
    // With its time of 50 the second 62 would put 62 ahead of 60; the time 500 counts, so the list
    // is 60, 62.
    addNotes ({ { 62, 500 }, { 60, 100 }, { 62, 50 } }); // the second 62 would sort first if it counted
    bind();
    EXPECT_EQ (melody().getNotes(), juce::Array<int> ({ 60, 62 }));

    addNotes ({ { 60, 10 } });
    EXPECT_EQ (melody().getNotes(), juce::Array<int> ({ 60, 62 })) << "a note listed already changes nothing";
    EXPECT_TRUE (melody().containsNote (60));

    melody().setLastNote (62);
    melody().setLastRandomNote (60);
    auto notes = node.getChildWithName (IDs::NOTES);
    notes.removeChild (0, nullptr); // one node of 62
    // The 62 created at 50 is still in the tree, yet the number leaves the list: a duplicate does
    // not step in for the node that was listed.
    EXPECT_EQ (melody().getNotes(), juce::Array<int> ({ 60 }));
    EXPECT_FALSE (melody().containsNote (62));
    EXPECT_EQ (melody().getLastNote(), 62) << "notes remain";

    NoteMatrix::removeNoteFromMelody (node, 60); // both nodes of 60
    EXPECT_EQ (notes.getNumChildren(), 1) << "the other 62 stays in the tree";
    EXPECT_EQ (melody().getNumNotes(), 0);
    // An emptied list clears the last note, but not the last random one.
    EXPECT_EQ (melody().getLastNote(), -1);
    EXPECT_EQ (melody().getLastRandomNote(), 60);
}

TEST_F (MelodyTest, SettingsFollowTheNodeAndARefreshKeepsTheLastNote)
{
    addNotes ({ { 60, 1 }, { 72, 2 } });
    bind();
    node.setProperty (IDs::NoteLengthInMs, 250, nullptr);
    node.setProperty (IDs::Velocity, 70, nullptr);
    EXPECT_EQ (melody().getNoteLengthMs(), 250);
    EXPECT_EQ (melody().getVelocity(), 70);

    melody().setLastNote (72);
    // Binding the same node again must not forget what was played last.
    melody().setTree (node);
    EXPECT_EQ (melody().getLastNote(), 72);
    EXPECT_EQ (melody().getNotes(), juce::Array<int> ({ 60, 72 }));
}

TEST_F (MelodyTest, AnnouncingTheSelectionMakesItTheMovementSourceWhateverTheValue)
{
    bind();
    auto& monitor = signalMonitor();

    node.setProperty (IDs::SelectedAsCurrentMovementSignalSource, false, nullptr);
    node.sendPropertyChangeMessage (IDs::SelectedAsCurrentMovementSignalSource);
    EXPECT_EQ (monitor.currentMovementSignalSource.load(), static_cast<SignalSource*> (&melody()));
}

TEST_F (MelodyTest, RandomNotesComeFromTheListAndReachEveryNote)
{
    addNotes ({ { 60, 1 }, { 64, 2 }, { 67, 3 } });
    bind();
    std::set<int> seen;

    // With three equally likely notes, the chance that one of them stays out of 300 draws is about
    // 3 × (2/3)^300, which is practically nil.
    for (int i = 0; i < 300; ++i)
        seen.insert (melody().getRandomNote());

    EXPECT_EQ (seen, (std::set<int> { 60, 64, 67 }));
}
