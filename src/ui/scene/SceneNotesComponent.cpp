#include "ui/scene/SceneNotesComponent.h"

#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "core/ThemeColours.h"
#include "model/ArrangementManager.h"
#include "ui/look/PanelDrawing.h"

SceneNotesComponent::SceneNotesComponent()
{
    editor.setMultiLine (true, true);
    editor.setReturnKeyStartsNewLine (true);
    editor.setTitle ("Scene Notes");

    auto fontHeight = 14;

    if (auto* settings = ApplicationSettings::getCurrent())
        fontHeight = settings->getPropertiesFile().getIntValue (IDs::SceneNotesFontSize.toString(), fontHeight);

    editor.setFont (juce::Font ((float) juce::jmax (1, fontHeight)));
    applyThemeColours();
    addAndMakeVisible (editor);

    refreshFromCurrentScene();
    setSize (500, 400);
}

SceneNotesComponent::~SceneNotesComponent()
{
    // What is still pending in the editor belongs to the scene shown.
    if (scene.isValid() && scene[IDs::Description].toString() != editor.getText())
        scene.setProperty (IDs::Description, editor.getText(), nullptr);
}

void SceneNotesComponent::refreshFromCurrentScene()
{
    const auto current = ArrangementManager::getCurrentSceneTree();

    if (! current.isValid())
        return;

    // Typing not yet written goes to the scene shown so far, before the editor moves on.
    if (scene.isValid() && scene[IDs::Description].toString() != editor.getText())
        scene.setProperty (IDs::Description, editor.getText(), nullptr);

    scene = current;
    editor.getTextValue().referTo (scene.getPropertyAsValue (IDs::Description, nullptr));
}

void SceneNotesComponent::lookAndFeelChanged()
{
    juce::Component::lookAndFeelChanged();
    applyThemeColours();
}

void SceneNotesComponent::applyThemeColours()
{
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, getThemedColour (41, 20));
    editor.setColour (juce::TextEditor::highlightedTextColourId, getThemedColour (41, 20));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, getThemedColour (23, 42));
    editor.applyColourToAllText (getThemedColour (41, 20));
}

void SceneNotesComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanelOnBackground (g, area, true, {}, {});
}

void SceneNotesComponent::resized()
{
    auto area = getLocalBounds().reduced (8);
    area.removeFromTop (23 + 10);
    editor.setBounds (area);
}
