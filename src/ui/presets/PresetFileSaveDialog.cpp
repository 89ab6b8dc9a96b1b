#include "ui/presets/PresetFileSaveDialog.h"

#include "presets/Preset.h"
#include "ui/ProjectFileDialogs.h"

PresetFileSaveDialog::PresetFileSaveDialog() { install (this); }

PresetFileSaveDialog::~PresetFileSaveDialog()
{
    if (get() == this)
        install (nullptr);
}

void PresetFileSaveDialog::saveWithDialog (const juce::ValueTree& presetTree, std::function<void (bool written)> onDone)
{
    ProjectFileDialogs::saveValueTreeWithDialog (presetTree, Preset::filePattern, std::move (onDone));
}
