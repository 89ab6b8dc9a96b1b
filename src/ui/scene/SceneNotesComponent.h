#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The notes of the current scene in a multi-line editor: what is typed goes
    straight into the scene's Description, without undo, and a change made
    elsewhere shows at once. It follows the current scene when told to.
*/
class SceneNotesComponent : public juce::Component
{
public:
    SceneNotesComponent();
    ~SceneNotesComponent() override;

    /** Shows the notes of the scene that is current now; with no current scene it keeps what it shows. */
    void refreshFromCurrentScene();

    juce::TextEditor& getEditor() noexcept { return editor; }
    const juce::ValueTree& getShownScene() const noexcept { return scene; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

private:
    void applyThemeColours();

    juce::ValueTree scene;
    juce::TextEditor editor;
    juce::Value notes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneNotesComponent)
};
