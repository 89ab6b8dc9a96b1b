#pragma once

#include "presets/Preset.h"

#include <memory>

/** Orders presets by the text of one column of the preset table, in natural order ignoring case. */
struct PresetColumnComparator
{
    int columnId = 1;
    bool forwards = true;

    /** Whether a goes before b; a column without text never puts a preset first. */
    bool operator() (const std::shared_ptr<Preset>& a, const std::shared_ptr<Preset>& b) const;

    /** What the column shows of the preset: its name, creator, lists joined with ", " or group. */
    static juce::String getColumnText (const Preset& preset, int columnId);

    /** "User" for a preset of the user's library, "Core" otherwise. */
    static juce::String getGroupText (const Preset& preset);
};
