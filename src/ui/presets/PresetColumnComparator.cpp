/*
 * Turns a column number into a preset's text and orders two presets by comparing those texts.
 */
#include "ui/presets/PresetColumnComparator.h"

bool PresetColumnComparator::operator() (const std::shared_ptr<Preset>& a, const std::shared_ptr<Preset>& b) const
{
    // Without a known column all presets count as equal.
    if (columnId < 1 || columnId > 6)
        return false;

    // Natural order puts "Pad 2" before "Pad 10".
    const auto order = getColumnText (*a, columnId).compareNatural (getColumnText (*b, columnId), false);
    // Equal texts give false in both directions, as a sort's strict ordering requires.
    return forwards ? order < 0 : order > 0;
}

juce::String PresetColumnComparator::getColumnText (const Preset& preset, int columnId)
{
    switch (columnId)
    {
        case 1: return preset.getName();
        case 2: return preset.getCreator();
        case 3: return preset.getDeviceNames().joinIntoString (", ");
        case 4: return preset.getRequirements().joinIntoString (", ");
        case 5: return preset.getTags().joinIntoString (", ");
        case 6: return getGroupText (preset);
        default: return {};
    }
}

juce::String PresetColumnComparator::getGroupText (const Preset& preset)
{
    return preset.isUserPreset() ? "User" : "Core";
}
