#pragma once

#include "presets/AttachmentUnpackProgress.h"

class Engine;

/**
    Shows a long unpack of a preset's files in the "Installing Preset Files"
    tool window: a bar that fills as the files are written and a Cancel
    button; closing the window cancels too. The program provides one to its
    engine.
*/
class AttachmentUnpackProgressWindow final : public AttachmentUnpackProgress
{
public:
    /** Shows its window in the engine's user interface. */
    explicit AttachmentUnpackProgressWindow (Engine& engineToServe) : engine (engineToServe) {}

    std::unique_ptr<Shown> show (const juce::String& presetName, std::function<void()> onCancel) override;

private:
    Engine& engine;

    JUCE_DECLARE_NON_COPYABLE (AttachmentUnpackProgressWindow)
};
