/*
 * Covers an assignment of a MIDI message: learning it from a message, matching incoming messages
 * against it, and storing it as text in the form name;type;channel;number. Most tests are tables
 * whose rows are built with the helpers bytes, learned and read. Validity is kept apart from the
 * four fields: a failed learn or read clears it while older field values may remain, and matches
 * then refuses everything the tests offer. Types 1, 2 and 3 stand for notes, controllers and
 * program changes.
 */
#include "model/MidiAssignment.h"

#include <gtest/gtest.h>

namespace
{
// Builds a message of one to three bytes; -1 marks a byte left out. That also allows truncated
// messages, such as a lone 0xb0 or a controller without its value.
juce::MidiMessage bytes (int status, int data1 = -1, int data2 = -1)
{
    if (data1 < 0)
        return juce::MidiMessage (status);

    if (data2 < 0)
        return juce::MidiMessage (status, data1);

    return juce::MidiMessage (status, data1, data2);
}

// Starts from a new assignment, so after a message that cannot be learned, type and number show
// their initial 0.
MidiAssignment learned (const juce::String& name, const juce::MidiMessage& message)
{
    MidiAssignment a;
    a.setFromMessage (name, message);
    return a;
}

MidiAssignment read (const juce::String& text)
{
    MidiAssignment a;
    a.fromString (text);
    return a;
}
} // namespace

TEST (MidiAssignment, LearnsNotesControllersAndProgramChangesAndNothingElse)
{
    // The channel is the low four bits of the status byte plus 1: 0x9a gives 11 and 0x8f gives 16.
    // It is stored even when learning fails, as is the device name, so 0xa3 leaves channel 4
    // beside type 0 and number 0.
    struct Case
    {
        juce::MidiMessage message;
        bool valid;
        int type, channel, number;
    } cases[] = {
        { bytes (0x90, 60, 100), true, 1, 1, 60 }, { bytes (0x8f, 61, 0), true, 1, 16, 61 }, // a note-off learns a note
        { bytes (0x9a, 62, 0), true, 1, 11, 62 },  { bytes (0xb1, 7, 0), true, 2, 2, 7 },
        { bytes (0xc9, 5), true, 3, 10, 5 },       { bytes (0xe0, 0, 64), false, 0, 1, 0 }, // pitch bend
        { bytes (0xa3, 60, 10), false, 0, 4, 0 },                                           // polyphonic aftertouch
        { bytes (0xd0, 10), false, 0, 1, 0 },                                               // channel pressure
        { bytes (0xf8), false, 0, 0, 0 }, // clock: a system message has channel 0
        { bytes (0xb0), false, 0, 1, 0 }, // truncated: no number to learn
    };

    for (auto& c : cases)
    {
        const auto a = learned ("Keys", c.message);
        SCOPED_TRACE (juce::String::toHexString (c.message.getRawData(), c.message.getRawDataSize()).toStdString());
        EXPECT_EQ (a.isValid(), c.valid);
        EXPECT_EQ (a.getDeviceName(), "Keys");
        EXPECT_EQ (a.getType(), c.type);
        EXPECT_EQ (a.getChannel(), c.channel);
        EXPECT_EQ (a.getNumber(), c.number);
    }
}

TEST (MidiAssignment, UnlearnableMessageKeepsTheOldTypeAndNumber)
{
    auto a = learned ("Keys", bytes (0xc0, 9));
    // The pitch bend on 0xe2 replaces the name and sets channel 3, but type 3 and number 9 stay
    // from the program change.
    a.setFromMessage ("Pads", bytes (0xe2, 0, 64));

    EXPECT_FALSE (a.isValid());
    EXPECT_EQ (a.getType(), 3);
    EXPECT_EQ (a.getNumber(), 9);
    EXPECT_EQ (a.getChannel(), 3);
    EXPECT_EQ (a.getDeviceName(), "Pads");
    // This message fits the four remaining fields exactly, so the refusal is due to validity
    // alone.
    EXPECT_FALSE (a.matches ("Pads", bytes (0xc2, 9)));
}

TEST (MidiAssignment, MatchesOnlyTriggersOfItsOwnInputChannelAndNumber)
{
    const auto note = read ("X;1;1;60");
    const auto cc = read ("X;2;2;7");
    const auto pc = read ("X;3;10;5");
    // Learning is wider than matching: a note-off can teach the note, but afterwards a note-on is
    // needed to trigger it.
    const auto learnedFromNoteOff = learned ("X", bytes (0x80, 60, 0));

    // The last two rows read as valid, with types 0 and 7, but those types stand for no kind of
    // message and so match nothing.
    struct Case
    {
        // A reference, so rows can share the assignments above. The temporaries from read (...)
        // live as long as the table because brace initialisation of an aggregate extends their
        // lifetime; giving Case a constructor would end that.
        const MidiAssignment& assignment;
        const char* input;
        juce::MidiMessage message;
        bool matches;
    } cases[] = {
        { note, "X", bytes (0x90, 60, 1), true },
        { note, "Y", bytes (0x90, 60, 1), false },
        { note, "X", bytes (0x91, 60, 1), false },
        { note, "X", bytes (0x90, 61, 1), false },
        { note, "X", bytes (0x90, 60, 0), false }, // note-on with velocity 0 is a note-off
        { note, "X", bytes (0x80, 60, 64), false },
        { note, "X", bytes (0xb0, 60, 64), false },
        { learnedFromNoteOff, "X", bytes (0x80, 60, 0), false },
        { learnedFromNoteOff, "X", bytes (0x90, 60, 90), true },
        { cc, "X", bytes (0xb1, 7, 127), true },
        { cc, "X", bytes (0xb1, 7, 0), false }, // controller value 0 never selects
        { cc, "X", bytes (0xb1, 8, 127), false },
        { cc, "X", bytes (0x91, 7, 127), false },
        { cc, "X", bytes (0xb1, 7), false }, // truncated: no value
        { pc, "X", bytes (0xc9, 5), true },
        { pc, "X", bytes (0xc9, 6), false },
        { pc, "X", bytes (0xc8, 5), false },
        { read ("X;1;0;248"), "X", bytes (0xf8), false }, // system messages match nothing
        { read ("X;0;1;60"), "X", bytes (0x90, 60, 100), false },
        { read ("X;7;1;60"), "X", bytes (0x90, 60, 100), false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.assignment.toString().toStdString() + " <- " + c.input + " " +
                      juce::String::toHexString (c.message.getRawData(), c.message.getRawDataSize()).toStdString());
        EXPECT_EQ (c.assignment.matches (c.input, c.message), c.matches);
    }
}

TEST (MidiAssignment, AssignableMessages)
{
    // Assignable is not the same as learnable or matching. A note-off can be learned but is not
    // assignable, while controller value 0 is assignable although it triggers no match.
    struct Case
    {
        juce::MidiMessage message;
        bool assignable;
    } cases[] = {
        { bytes (0x90, 60, 1), true },  { bytes (0x9f, 60, 0), false }, { bytes (0x80, 60, 64), false },
        { bytes (0xb0, 7, 0), true },   { bytes (0xb5, 7, 99), true },  { bytes (0xc0, 0), true },
        { bytes (0xe0, 0, 64), false }, { bytes (0xa0, 60, 9), false }, { bytes (0xd0, 9), false },
        { bytes (0xfa), false },        { bytes (0x90), false },
    };

    for (auto& c : cases)
        EXPECT_EQ (MidiAssignment::isAssignable (c.message), c.assignable)
            << juce::String::toHexString (c.message.getRawData(), c.message.getRawDataSize());
}

TEST (MidiAssignment, TextFormRoundTrips)
{
    const auto a = learned ("Keys", bytes (0xb1, 7, 30));
    // 0xb1 becomes type 2 on channel 2, and 7 is the number. The controller value 30 is not
    // stored.
    EXPECT_EQ (a.toString(), "Keys;2;2;7");

    const auto b = read (a.toString());
    EXPECT_TRUE (b.isValid());
    EXPECT_EQ (b, a);
    EXPECT_TRUE (b.matches ("Keys", bytes (0xb1, 7, 30)));
}

TEST (MidiAssignment, ReadingText)
{
    // Reading needs exactly four parts, and empty ones count, so "Keys;;;" is valid. The numbers
    // are read leniently and without a range check: "x" gives 0, "12abc" gives 12 and -3 stays as
    // it is.
    struct Case
    {
        const char* text;
        bool valid;
        const char* name;
        int type, channel, number;
    } cases[] = {
        { "Keys;3;10;5", true, "Keys", 3, 10, 5 },
        { "Keys;3;10", false, "", 0, 0, 0 },
        { "", false, "", 0, 0, 0 },
        { "My;Keys;1;1;60", false, "", 0, 0, 0 }, // an input name with ";" splits into five
        { ";1;1;60", true, "", 1, 1, 60 },
        { "Keys;;;", true, "Keys", 0, 0, 0 },
        { "Keys;x;12abc;-3", true, "Keys", 0, 12, -3 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto a = read (c.text);
        EXPECT_EQ (a.isValid(), c.valid);
        EXPECT_EQ (a.getDeviceName(), c.name);
        EXPECT_EQ (a.getType(), c.type);
        EXPECT_EQ (a.getChannel(), c.channel);
        EXPECT_EQ (a.getNumber(), c.number);
    }
}

TEST (MidiAssignment, UnreadableTextKeepsTheFieldsButInvalidates)
{
    auto a = read ("Keys;1;1;60");
    // The text has three parts and is refused before a field is overwritten, so neither its 3 nor
    // its 10 shows up in the result.
    a.fromString ("Keys;3;10");
    EXPECT_FALSE (a.isValid());
    EXPECT_EQ (a.toString(), "Keys;1;1;60");
    EXPECT_FALSE (a.matches ("Keys", bytes (0x90, 60, 100)));

    a.fromString ("");
    EXPECT_FALSE (a.isValid());
    EXPECT_EQ (a.toString(), "Keys;1;1;60");
}

TEST (MidiAssignment, InputNameWithSeparatorIsStoredButNeverReadsBack)
{
    // toString writes the name as it is, without escaping the separator, so learning works and the
    // problem appears when the text is read.
    const auto a = learned ("USB;Keys", bytes (0x90, 60, 100));
    EXPECT_TRUE (a.isValid());
    EXPECT_EQ (a.toString(), "USB;Keys;1;1;60");
    EXPECT_FALSE (read (a.toString()).isValid());
}

TEST (MidiAssignment, TypeNames)
{
    EXPECT_EQ (read ("X;1;1;1").getTypeName(), "NOTE");
    EXPECT_EQ (read ("X;2;1;1").getTypeName(), "CC");
    EXPECT_EQ (read ("X;3;1;1").getTypeName(), "PC");
    // Type numbers on either side of 1 to 3 are kept as read and share one name with the
    // default-constructed assignment.
    EXPECT_EQ (read ("X;0;1;1").getTypeName(), "Undefined");
    EXPECT_EQ (read ("X;4;1;1").getTypeName(), "Undefined");
    EXPECT_EQ (MidiAssignment().getTypeName(), "Undefined");
}

TEST (MidiAssignment, EqualityComparesTheFourFieldsNotValidity)
{
    auto a = read ("X;1;1;60");
    auto invalid = read ("X;1;1;60");
    // The text has a single part, so it clears the validity and leaves X;1;1;60 in place. The two
    // still compare equal, so code that needs a usable assignment has to ask isValid as well.
    invalid.fromString ("broken");

    EXPECT_EQ (a, invalid);
    // In each of these comparisons just one field differs, so leaving a field out of the
    // comparison makes one of them fail.
    EXPECT_NE (a, read ("Y;1;1;60"));
    EXPECT_NE (a, read ("X;2;1;60"));
    EXPECT_NE (a, read ("X;1;2;60"));
    EXPECT_NE (a, read ("X;1;1;61"));
}
