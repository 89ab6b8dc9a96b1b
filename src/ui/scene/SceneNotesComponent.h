#pragma once

#include "ui/look/Labels.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ArrangementManager;
class Engine;
class KorvelEngine;

/**
    The notes of the current scene in a multi-line editor: what is typed goes
    straight into the scene's Description, without undo, and a change made
    elsewhere shows at once. It follows the current scene when told to. The
    font size is the user setting SceneNotesFontSize, chosen in a box above.
*/
class SceneNotesComponent : public juce::Component
{
public:
    /** The notes of the current scene of the engine's arrangements. */
    explicit SceneNotesComponent (KorvelEngine& engine);
    ~SceneNotesComponent() override;

    /** Shows the notes of the scene that is current now; with no current scene it keeps what it shows. */
    void refreshFromCurrentScene();

    /** Stores the size chosen in the box and applies it to all the text; a box without a choice changes nothing. */
    void fontSizeChanged();

    juce::TextEditor& getEditor() noexcept { return editor; }
    juce::ComboBox& getFontSizeBox() noexcept { return fontSizeBox; }
    juce::Label& getFontSizeLabel() noexcept { return fontSizeLabel; }
    const juce::ValueTree& getShownScene() const noexcept { return scene; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

    /** The sizes the box offers. */
    static constexpr int fontSizes[] = { 12, 14, 16, 18, 20, 24, 28, 32, 36, 44, 52, 60, 72 };
    static constexpr int defaultFontSize = 14;

private:
    void applyThemeColours();
    void writePendingText();

    Engine& engine;
    ArrangementManager& arrangements;
    juce::ValueTree scene;
    // Keeps the property's value shared with the editor: a source only the editor held would not be written to.
    juce::Value description;
    juce::TextEditor editor;
    juce::ComboBox fontSizeBox;
    PanelLabel fontSizeLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneNotesComponent)
};
