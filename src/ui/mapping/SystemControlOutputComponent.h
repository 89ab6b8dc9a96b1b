#pragma once

#include "ui/look/Labels.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Engine;

/**
    The editor of a system control output: the action and, for "Load File",
    the file it opens, shown by its name (the full path as the label's
    tooltip). Choices are written without the undo manager, and only when the
    user makes them; what the output may open is the file opener's business.
*/
class SystemControlOutputComponent : public juce::Component
{
public:
    /** Edits system-control outputs, asking through the engine's file choosers. */
    explicit SystemControlOutputComponent (Engine& engine);

    /** Binds the editor to a SYSTEMCONTROLOUTPUT node and shows its action. */
    void setOutputTree (juce::ValueTree node);

    /** Shows the name of the node's file, or "[No File]". */
    void updateFileLabel();

    void resized() override;

    // What tests drive, as a person would through the controls.
    juce::ComboBox& getActionChooser() noexcept { return actionChooser; }
    juce::TextButton& getChooseFileButton() noexcept { return chooseFileButton; }
    PanelLabel& getFileLabel() noexcept { return fileLabel; }

private:
    Engine& engine;

    void chooseFile();

    juce::ValueTree node;
    PanelLabel actionLabel;
    juce::ComboBox actionChooser;
    juce::TextButton chooseFileButton { "Choose File..." };
    PanelLabel fileLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemControlOutputComponent)
};
