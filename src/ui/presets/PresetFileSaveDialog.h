#pragma once

#include "presets/PresetSaveDialog.h"

class Engine;

/**
    Saves presets through the application's save dialog for ".preset" files,
    starting in the user's preset library (made when missing) with the
    preset's name. The program provides one to its engine.
*/
class PresetFileSaveDialog final : public PresetSaveDialog
{
public:
    /** Its dialogs are the engine's. */
    explicit PresetFileSaveDialog (Engine& engine);

    void saveWithDialog (const juce::ValueTree& presetTree, std::function<void (bool written)> onDone) override;

private:
    Engine& engine;

    JUCE_DECLARE_NON_COPYABLE (PresetFileSaveDialog)
};
