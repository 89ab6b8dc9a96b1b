#include "music/Chord.h"
#include "outputs/MidiOutputManager.h"
#include "support/MidiOutputTest.h"

#include <atomic>
#include <thread>

using ByteList = std::vector<std::vector<juce::uint8>>;

namespace
{
class ChordTest : public MidiOutputTest
{
protected:
    void SetUp() override
    {
        MidiOutputTest::SetUp();
        openVirtualPort();
    }
};
} // namespace

TEST_F (ChordTest, StartsWithItsDefaultsAndKeepsItsNotesAscendingWithoutDuplicates)
{
    Chord chord { midi() };
    EXPECT_EQ (chord.getVelocity(), 100);
    EXPECT_EQ (chord.getChannel(), 1);
    EXPECT_EQ (chord.getNoteSpread(), 0);
    EXPECT_EQ (chord.getPortIndex(), MidiOutputManager::virtualPortIndex);

    for (int n : { 67, 60, 64, 60 })
        chord.addNote (n);

    EXPECT_EQ (chord.getNotes(), juce::Array<int> ({ 60, 64, 67 }));
    chord.removeNote (64);
    chord.removeNote (12);
    EXPECT_EQ (chord.getNotes(), juce::Array<int> ({ 60, 67 }));

    // Numbers past 127 go out as their low seven bits; a velocity past 127 as 127.
    chord.addNote (200);
    chord.setVelocity (300);
    chord.start();
    deliverDue();
    EXPECT_EQ (virtualDriver.getSentBytes(), (std::vector<std::vector<juce::uint8>> {
                                                 { 0x90, 60, 127 }, { 0x90, 67, 127 }, { 0x90, 200 & 0x7f, 127 } }));
}

TEST_F (ChordTest, APlayerNeverSeesHalfAnEditOfTheNotes)
{
    Chord chord { midi() };
    const juce::Array<int> a { 60, 64, 67 }, b { 62, 65, 69, 72 };

    for (auto n : a)
        chord.addNote (n);

    // The player marks each block with its own channel and velocity (unique over any 16 × 127 blocks in a row),
    // so that the blocks can be told apart at the port, also around a block of no notes.
    constexpr int numBlocks = 300;
    std::atomic<bool> playerDone { false };

    std::thread player (
        [&]
        {
            // A busy machine can hold the editor off the processor for all of these blocks, just after it
            // cleared the list: the player goes on until it has played notes.
            bool played = false;

            for (int i = 0; i < numBlocks || ! played; ++i)
            {
                chord.setChannel (1 + i % 16);
                chord.setVelocity (1 + i % 127);
                chord.start();
                played = played || chord.isSounding();
                std::this_thread::yield();
            }

            playerDone.store (true);
        });

    for (int round = 0; ! playerDone.load(); ++round)
    {
        chord.clearNotes();

        for (auto n : (round % 2 == 0 ? b : a))
            chord.addNote (n);
    }

    player.join();
    deliverDue();

    // Every block is a list as the editor left it between two of its steps: a beginning of one of the two chords.
    std::vector<juce::Array<int>> blocks;
    int lastMark = -1;

    for (const auto& message : virtualDriver.getSent())
    {
        // Each start ends the chord before: those note-offs belong to no block.
        if ((message.bytes[0] & 0xf0) != 0x90)
            continue;

        const auto mark = (message.bytes[0] & 0x0f) * 128 + message.bytes[2];

        if (mark != lastMark)
            blocks.emplace_back();

        blocks.back().add (message.bytes[1]);
        lastMark = mark;
    }

    int torn = 0;

    for (const auto& block : blocks)
    {
        const auto& whole = block[0] == a[0] ? a : b;

        for (int i = 0; i < block.size(); ++i)
            torn += (i >= whole.size() || block[i] != whole[i]) ? 1 : 0;
    }

    EXPECT_GT (blocks.size(), 0u);
    EXPECT_EQ (torn, 0);
}

TEST_F (ChordTest, AnEndSendsOneNoteOffForEachNoteStartedWhereItWasStarted)
{
    hardware.plug ("Synth");
    const auto synth = openHardwarePort ("Synth");
    Chord chord { midi() };

    for (int n : { 64, 60 })
        chord.addNote (n);

    chord.setChannel (3);
    EXPECT_FALSE (chord.start()) << "no strum: nothing more to come";
    EXPECT_TRUE (chord.isSounding());

    // Moved to another channel and port while it sounds: the notes still end where they began.
    chord.setChannel (5);
    chord.setPortIndex (synth);
    chord.end();
    chord.end(); // ended already: nothing more
    deliverDue();

    EXPECT_FALSE (chord.isSounding());
    EXPECT_EQ (virtualDriver.getSentBytes(),
               ByteList ({ { 0x92, 60, 100 }, { 0x92, 64, 100 }, { 0x82, 60, 0 }, { 0x82, 64, 0 } }));
    EXPECT_TRUE (hardware.getSent().empty());

    // Started again where it now is; starting it once more ends it there first.
    chord.start();
    chord.start();
    chord.endNote (60);
    chord.end();
    deliverDue();
    EXPECT_EQ (hardware.getSentBytes ("Synth"), ByteList ({ { 0x94, 60, 100 },
                                                            { 0x94, 64, 100 },
                                                            { 0x84, 60, 0 },
                                                            { 0x84, 64, 0 },
                                                            { 0x94, 60, 100 },
                                                            { 0x94, 64, 100 },
                                                            { 0x84, 60, 0 },
                                                            { 0x84, 64, 0 } }));

    // A velocity of 0 would make each note-on a note-off: nothing starts, nothing is sent.
    const auto before = hardware.getSent().size();
    chord.setVelocity (0);
    chord.start();
    chord.playPreview();
    chord.end();
    deliverDue();
    EXPECT_FALSE (chord.isSounding());
    EXPECT_EQ (hardware.getSent().size(), before);
}

TEST_F (ChordTest, AStrumCutShortEndsTheNotesItStartedAndNeverStartsTheRest)
{
    Chord chord { midi() };

    for (int n : { 60, 64, 67, 72 })
        chord.addNote (n);

    chord.setNoteSpread (100);
    EXPECT_TRUE (chord.start());
    clock.advance (99);
    EXPECT_TRUE (chord.continueStrum());
    clock.advance (1);
    EXPECT_TRUE (chord.continueStrum());
    deliverDue();
    EXPECT_EQ (virtualDriver.getSentBytes(), ByteList ({ { 0x90, 60, 100 }, { 0x90, 64, 100 } }));

    // Taken out of the chord: 60 ends now, 67 will never start; the strum goes on with 72.
    chord.endNote (60);
    chord.endNote (67);
    clock.advance (200);
    EXPECT_FALSE (chord.continueStrum());
    deliverDue();
    EXPECT_EQ (virtualDriver.getSentBytes(),
               ByteList ({ { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x80, 60, 0 }, { 0x90, 72, 100 } }));

    // Ended halfway through the next strum: only what started ends, and the rest never comes.
    const auto earlier = virtualDriver.getSentBytes().size();
    chord.start();
    clock.advance (150);
    chord.continueStrum();
    chord.end();
    deliverDue();
    clock.advance (1000);
    EXPECT_FALSE (chord.continueStrum());
    deliverDue();
    const auto sent = virtualDriver.getSentBytes();
    EXPECT_EQ (ByteList (sent.begin() + (std::ptrdiff_t) earlier, sent.end()), ByteList ({ { 0x80, 64, 0 },
                                                                                           { 0x80, 72, 0 },
                                                                                           { 0x90, 60, 100 },
                                                                                           { 0x90, 64, 100 },
                                                                                           { 0x80, 60, 0 },
                                                                                           { 0x80, 64, 0 } }));
}
