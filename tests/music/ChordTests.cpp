#include "music/Chord.h"
#include "outputs/MidiOutputManager.h"
#include "support/MidiOutputTest.h"

#include <atomic>
#include <thread>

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
    Chord chord;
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
    chord.sendNoteOns();
    deliverDue();
    EXPECT_EQ (virtualDriver.getSentBytes(), (std::vector<std::vector<juce::uint8>> {
                                                 { 0x90, 60, 127 }, { 0x90, 67, 127 }, { 0x90, 200 & 0x7f, 127 } }));
}

TEST_F (ChordTest, APlayerNeverSeesHalfAnEditOfTheNotes)
{
    Chord chord;
    const juce::Array<int> a { 60, 64, 67 }, b { 62, 65, 69, 72 };

    for (auto n : a)
        chord.addNote (n);

    // The player marks each block with its own channel and velocity (unique for the first 16 × 127 blocks),
    // so that the blocks can be told apart at the port, also around a block of no notes.
    constexpr int numBlocks = 300;
    std::atomic<bool> playerDone { false };

    std::thread player (
        [&]
        {
            for (int i = 0; i < numBlocks; ++i)
            {
                chord.setChannel (1 + i % 16);
                chord.setVelocity (1 + i % 127);
                chord.sendNoteOns();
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
