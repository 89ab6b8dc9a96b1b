/*
 * Checks that chord names depend on which pitch classes sound, not on octave, order or doubling. A
 * table of note lists is turned into CHORD trees through ChordMachine, and the long and short
 * names read back from each tree are compared with the expected pair. A second test skips the
 * trees and calls the root search and note naming directly with hand-built pitch class sets.
 */
#include "music/ChordMachine.h"
#include "music/ChordNaming.h"

#include <gtest/gtest.h>

namespace
{
/** A CHORD node holding the notes, in this order. */
juce::ValueTree makeChord (std::initializer_list<int> notes)
{
    juce::ValueTree chord (IDs::CHORD);

    for (auto note : notes)
        ChordMachine::addNoteToChord (chord, note);

    return chord;
}
} // namespace

TEST (ChordNaming, NamesChordsByTheirPitchClassesAlone)
{
    const struct
    {
        // MIDI note numbers, where the remainder by 12 is the pitch class and 0 is C: 69, 72, 76
        // give 9, 0, 4, which is A Minor.
        std::initializer_list<int> notes;
        // Where several roots fit, the long name gives them all and the short name only the first:
        // 60, 62, 67 is both "C Sus2" and "G Sus4".
        const char* longName;
        const char* shortName;
    } cases[] = {
        { {}, "", "" },
        { { 60, 64, 67 }, "C Major", "C Major" },
        { { 64, 67, 72 }, "C Major", "C Major" },     // an inversion
        { { 60, 64, 67, 72 }, "C Major", "C Major" }, // a doubled root
        { { 69, 72, 76 }, "A Minor", "A Minor" },
        { { 71, 74, 77 }, "B Dim5", "B Dim5" },
        { { 60, 62, 67 }, "C Sus2 / G Sus4", "C Sus2" },
        { { 60, 65, 67 }, "F Sus2 / C Sus4", "F Sus2" },
        { { 60, 64, 68 }, "C / E / G# Aug5", "C Aug5" },
        { { 64, 68, 72 }, "C / E / G# Aug5", "C Aug5" }, // the lowest pitch class from C is the root
        { { 63, 67, 71 }, "D# / G / B Aug5", "D# Aug5" },
        { { 60, 64, 67, 71 }, "C Major 7", "C Major 7" },
        { { 60, 63, 67, 70 }, "C Minor 7", "C Minor 7" },
        { { 60, 64, 67, 70 }, "C Dom. 7", "C Dom. 7" },
        { { 60, 63, 67, 71 }, "C Minor-Major 7", "C Min-Maj 7" },
        { { 60, 64, 68, 71 }, "C Augmented Major 7", "C Aug Maj 7" },
        { { 60, 64, 68, 70 }, "C Augmented Dom. 7", "C Aug Dom 7" },
        { { 60, 62, 64, 67 }, "C Major add 9", "C Maj add 9" },
        { { 60, 62, 63, 67 }, "C Minor add 9", "C min add 9" },
        { { 60, 62, 64, 67, 71 }, "C Major 9", "C Major 9" },
        { { 62, 66, 69, 72 }, "D Dom. 7", "D Dom. 7" },
        { { 60, 62, 64 }, "---", "---" },             // three pitch classes of no known chord
        { { 60, 61, 62, 63, 64, 65 }, "---", "---" }, // six pitch classes
        { { 60, 61, 64, 67 }, "---", "---" },         // a major chord and the semitone above its root
        { { 48, 72 }, "C", "C" },                     // one pitch class in two octaves
        { { 62 }, "D", "D" },
        { { 67, 72 }, "C + G", "C + G" }, // named from C upwards, not by height
        { { 69, 72 }, "C + A", "C + A" },
        { { 65, 71 }, "F + B", "F + B" },
    };

    for (const auto& c : cases)
    {
        const auto chord = makeChord (c.notes);
        const auto [longName, shortName] = ChordNaming::getChordNamesForChord (chord);
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the XML
        // shows which chord failed.
        EXPECT_EQ (longName, c.longName) << chord.toXmlString();
        EXPECT_EQ (shortName, c.shortName) << chord.toXmlString();
    }

    EXPECT_EQ (ChordNaming::getChordNamesForChord (juce::ValueTree (IDs::CHORD)),
               (std::pair<juce::String, juce::String> {}))
        << "a chord without a note list";
}

TEST (ChordNaming, RootsAndNoteNames)
{
    ChordNaming::PitchClasses augmented {};
    for (int pitchClass : { 0, 4, 8 })
        augmented[(size_t) pitchClass] = 1;

    // Steps of four semitones wrap round the octave, so 0, 4 and 8 all fit as root; the lowest is
    // returned.
    EXPECT_EQ (ChordNaming::findRoot (augmented, ChordNaming::templates[3]), 0);
    // -1 reports that no root fits the template.
    EXPECT_EQ (ChordNaming::findRoot (augmented, ChordNaming::templates[0]), -1);

    ChordNaming::PitchClasses minor {};
    for (int pitchClass : { 9, 0, 4 })
        minor[(size_t) pitchClass] = 1;

    // The search has to wrap past 11: counted from 9, pitch classes 0 and 4 lie 3 and 7 semitones
    // up.
    EXPECT_EQ (ChordNaming::findRoot (minor, ChordNaming::templates[1]), 9);

    EXPECT_EQ (ChordNaming::getNoteName (0), "C");
    EXPECT_EQ (ChordNaming::getNoteName (10), "A#");
    EXPECT_EQ (ChordNaming::getNoteName (11), "B");
    // Numbers outside 0 to 11 give an empty name instead of wrapping, so a MIDI note must be
    // reduced to its pitch class first.
    EXPECT_EQ (ChordNaming::getNoteName (12), "");
    EXPECT_EQ (ChordNaming::getNoteName (-1), "");
}
