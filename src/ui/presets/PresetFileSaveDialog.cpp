#include "ui/presets/PresetFileSaveDialog.h"

#include "core/ModelIDs.h"
#include "presets/Preset.h"
#include "ui/ProjectFileDialogs.h"

#include <iostream>

PresetFileSaveDialog::PresetFileSaveDialog (Engine& engineToUse) : engine (engineToUse) {}

void PresetFileSaveDialog::saveWithDialog (const juce::ValueTree& presetTree, std::function<void (bool written)> onDone)
{
    // The browser lists only the two libraries: a preset is saved into the user's own unless the user says
    // otherwise, under its name, so that it is found there at once.
    const auto library = Preset::getUserPresetsFolder();

    if (! library.isDirectory() && ! library.createDirectory())
        std::cerr << "Korvel: the user presets folder " << library.getFullPathName() << " could not be made."
                  << std::endl;

    const auto name = juce::File::createLegalFileName (presetTree[IDs::Name].toString().trim());
    const auto start = library.isDirectory() && name.isNotEmpty() ? library.getChildFile (name + ".preset") : library;

    ProjectFileDialogs::saveValueTreeWithDialog (engine, presetTree, Preset::filePattern, start, std::move (onDone));
}
