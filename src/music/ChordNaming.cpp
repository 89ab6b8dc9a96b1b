/*
 * Turns a set of pitch classes into a long and a short name by comparing it with a table of
 * interval patterns at successive roots. A CHORD tree is first reduced to twelve 0/1 flags and a
 * count of distinct pitch classes; the count then decides between an empty name, a plain list of
 * notes and a search of the table. The first row that fits at some root supplies the name.
 */
#include "music/ChordNaming.h"

#include "model/MusicIDs.h"

namespace
{
using Readings = ChordNaming::Template::Readings;

// A step has to lie in 0 to 11, since it indexes the twelve flags directly: { 0, 4, 7 } sets flags
// 0, 4 and 7 and leaves the others at 0.
constexpr ChordNaming::PitchClasses intervals (std::initializer_list<int> steps)
{
    ChordNaming::PitchClasses flags {};

    for (auto step : steps)
        flags[(size_t) step] = 1;

    return flags;
}
} // namespace

const std::array<juce::String, 12> ChordNaming::noteNames { "C",  "C#", "D",  "D#", "E",  "F",
                                                            "F#", "G",  "G#", "A",  "A#", "B" };

// Tried in this order; no two rows are rotations of each other.
const std::array<ChordNaming::Template, 14> ChordNaming::templates { {
    { intervals ({ 0, 4, 7 }), " Major", " Major" },
    { intervals ({ 0, 3, 7 }), " Minor", " Minor" },
    { intervals ({ 0, 2, 7 }), " Sus4", " Sus2", Readings::suspended },
    { intervals ({ 0, 4, 8 }), " Aug5", " Aug5", Readings::augmented },
    { intervals ({ 0, 3, 6 }), " Dim5", " Dim5" },
    { intervals ({ 0, 4, 7, 11 }), " Major 7", " Major 7" },
    { intervals ({ 0, 3, 7, 10 }), " Minor 7", " Minor 7" },
    { intervals ({ 0, 4, 7, 10 }), " Dom. 7", " Dom. 7" },
    { intervals ({ 0, 3, 7, 11 }), " Minor-Major 7", " Min-Maj 7" },
    { intervals ({ 0, 4, 8, 11 }), " Augmented Major 7", " Aug Maj 7" },
    { intervals ({ 0, 4, 8, 10 }), " Augmented Dom. 7", " Aug Dom 7" },
    { intervals ({ 0, 2, 4, 7 }), " Major add 9", " Maj add 9" },
    { intervals ({ 0, 2, 3, 7 }), " Minor add 9", " min add 9" },
    { intervals ({ 0, 2, 4, 7, 11 }), " Major 9", " Major 9" },
} };

juce::String ChordNaming::getNoteName (int pitchClass)
{
    return juce::isPositiveAndBelow (pitchClass, 12) ? noteNames[(size_t) pitchClass] : juce::String();
}

int ChordNaming::findRoot (const PitchClasses& flags, const Template& chordTemplate)
{
    for (int root = 0; root < 12; ++root)
    {
        bool matches = true;

        // Set and clear flags must both agree, so an extra note spoils a match just as a missing
        // one does. The index wraps at the octave: G B D (7, 11, 2) fits the Major row at root 7,
        // where k = 7 reads flag 14 % 12 = 2.
        for (int k = 0; k < 12 && matches; ++k)
            matches = flags[(size_t) ((root + k) % 12)] == chordTemplate.intervals[(size_t) k];

        if (matches)
            return root;
    }

    return -1;
}

std::pair<juce::String, juce::String> ChordNaming::getChordNames (const PitchClasses& flags, int count)
{
    if (count <= 0)
        return {};

    if (count <= 2)
    {
        juce::StringArray names;

        for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
            if (flags[(size_t) pitchClass] == 1)
                names.add (getNoteName (pitchClass));

        const auto joined = names.joinIntoString (" + ");
        return { joined, joined };
    }

    for (const auto& chordTemplate : templates)
    {
        const auto root = findRoot (flags, chordTemplate);

        if (root < 0)
            continue;

        const auto name = [root] (int interval) { return getNoteName ((root + interval) % 12); };
        const auto shortName = name (0) + chordTemplate.shortSuffix;

        switch (chordTemplate.readings)
        {
            // Intervals 0, 2, 7 on C are C D G, the same notes as Sus4 on G, so the fifth, name
            // (7), is the second root.
            case Readings::suspended: return { name (0) + " Sus2 / " + name (7) + chordTemplate.longSuffix, shortName };
            // Steps of four semitones divide the octave evenly, so the row fits at three roots;
            // findRoot returns the lowest, and the other two are added here.
            case Readings::augmented:
                return { name (0) + " / " + name (4) + " / " + name (8) + chordTemplate.longSuffix, shortName };
            case Readings::none: break;
        }

        return { name (0) + chordTemplate.longSuffix, shortName };
    }

    return { "---", "---" };
}

std::pair<juce::String, juce::String> ChordNaming::getChordNamesForChord (const juce::ValueTree& chord)
{
    PitchClasses flags {};
    int count = 0;

    for (const auto& note : chord.getChildWithName (IDs::NOTELIST))
    {
        if (! note.hasType (IDs::NOTE))
            continue;

        // Negative numbers count from C below zero too, so every number has a pitch class.
        const auto pitchClass = (((int) note[IDs::MidiNumber]) % 12 + 12) % 12;

        // Notes 60 and 72 both give pitch class 0. Counting just the first keeps count equal to
        // the number of set flags, by which getChordNames picks its branch.
        if (flags[(size_t) pitchClass] == 0)
        {
            flags[(size_t) pitchClass] = 1;
            ++count;
        }
    }

    return getChordNames (flags, count);
}
