#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <utility>

/**
    Names a chord from the set of its pitch classes: a long name for the chord
    editor and a short one for the chord buttons ("F Sus2 / C Sus4" and
    "F Sus2"). Octaves, inversions and doublings do not change the name; one
    or two pitch classes are listed ("C + G"), and three or more that match
    no known chord are named "---". Pure: it touches no tree.
*/
struct ChordNaming
{
    using PitchClasses = std::array<int, 12>;

    /** One known chord: its intervals above the root as twelve 0/1 flags, and how its names are made. */
    struct Template
    {
        PitchClasses intervals;
        const char* longSuffix;
        const char* shortSuffix;

        /** Whether the long name lists the chord's other readings ("C Sus2 / G Sus4", "C / E / G# Aug5"). */
        enum class Readings
        {
            none,
            suspended,
            augmented
        } readings = Readings::none;
    };

    static const std::array<juce::String, 12> noteNames;
    static const std::array<Template, 14> templates;

    /** The name of a pitch class 0-11; empty for any other number. */
    static juce::String getNoteName (int pitchClass);

    /** The long and the short name of the pitch classes flagged 1, of which count are flagged. */
    static std::pair<juce::String, juce::String> getChordNames (const PitchClasses& flags, int count);

    /** The names of the notes of a CHORD tree's NOTELIST; two empty names when it has none. */
    static std::pair<juce::String, juce::String> getChordNamesForChord (const juce::ValueTree& chord);

    /** The root 0-11 at which the chord holds exactly the template's pitch classes, the lowest from C; else -1. */
    static int findRoot (const PitchClasses& flags, const Template& chordTemplate);
};
