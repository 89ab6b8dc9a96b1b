#pragma once

#include "model/ProjectFiles.h"
#include "presets/Preset.h"
#include "presets/PresetIDs.h"
#include "presets/PresetSaveDialog.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace preset_testing
{
/** The save dialog answered as a user would: saving to the chosen file, or cancelling when there is none. */
class ChosenFileSaveDialog final : public PresetSaveDialog
{
public:
    ChosenFileSaveDialog() { install (this); }
    ~ChosenFileSaveDialog() override { uninstall (this); }

    void saveWithDialog (const juce::ValueTree& presetTree, std::function<void (bool)> onDone) override
    {
        ++asked;
        const bool written = chosen != juce::File() && writeValueTreeToXmlFile (presetTree, chosen, false);

        if (onDone)
            onDone (written);
    }

    juce::File chosen;
    int asked = 0;
};

/** Every file and folder below the folder, as paths relative to it, sorted. */
inline juce::StringArray listBelow (const juce::File& folder)
{
    juce::StringArray paths;

    for (const auto& entry : juce::RangedDirectoryIterator (
             folder, true, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles,
             juce::File::FollowSymlinks::no))
        paths.add (entry.getFile().getRelativePathFrom (folder));

    paths.sort (false);
    return paths;
}

inline juce::File presetData (const juce::String& name)
{
    return juce::File (KORVEL_TEST_DATA_DIR).getChildFile ("presets").getChildFile (name);
}

/** The ASSOCIATEDPROJECT children of the preset's list. */
inline std::vector<juce::ValueTree> attachmentsOf (const Preset& preset)
{
    std::vector<juce::ValueTree> nodes;

    for (const auto& child : preset.getTree().getChildWithName (IDs::ASSOCIATEDPROJECTLIST))
        nodes.push_back (child);

    return nodes;
}
} // namespace preset_testing
