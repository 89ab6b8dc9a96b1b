#pragma once

#include "core/InstallableSeam.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/**
    Where a preset is saved: the user interface installs the application's
    save dialog for ".preset" files; tests install their own choice of file.
*/
class PresetSaveDialog : public InstallableSeam<PresetSaveDialog>
{
public:
    /** Asks where to save the preset and writes it there; onDone answers, later, whether the file was written. */
    virtual void saveWithDialog (const juce::ValueTree& presetTree, std::function<void (bool written)> onDone) = 0;
};
