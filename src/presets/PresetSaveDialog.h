#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/**
    Where a preset is saved: the program hands its engine the application's
    save dialog for ".preset" files; tests hand theirs their own choice of file.
*/
class PresetSaveDialog
{
public:
    virtual ~PresetSaveDialog() = default;

    /** Asks where to save the preset and writes it there; onDone answers, later, whether the file was written. */
    virtual void saveWithDialog (const juce::ValueTree& presetTree, std::function<void (bool written)> onDone) = 0;
};
