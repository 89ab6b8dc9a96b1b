/*
 * Binds a text editor to the Description of the current scene through a shared juce::Value and
 * keeps its font size in the application settings. Moving to another scene first saves what the
 * editor holds to the old one, then points the tree, the value and the editor at the new one;
 * destruction saves in the same way. The font size is read once on construction, and later choices
 * go from the box through fontSizeChanged to the settings and the text.
 */
#include "ui/scene/SceneNotesComponent.h"

#include "core/ApplicationSettings.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/ThemeColours.h"

#include <algorithm>
#include <iterator>

namespace
{
bool isOfferedSize (int size)
{
    return std::find (std::begin (SceneNotesComponent::fontSizes), std::end (SceneNotesComponent::fontSizes), size) !=
           std::end (SceneNotesComponent::fontSizes);
}

/** The stored size; a size the box does not offer (hand-edited, or from elsewhere) gives the default. */
int readFontSize (const Engine& engine)
{
    auto size = SceneNotesComponent::defaultFontSize;

    // Without settings, or with nothing stored, the default of 14 stays; a stored 15 is not on
    // offer and gives 14 as well.
    if (auto* settings = engine.findProvided<ApplicationSettings>())
        size = settings->getPropertiesFile().getIntValue (IDs::SceneNotesFontSize.toString(), size);

    return isOfferedSize (size) ? size : SceneNotesComponent::defaultFontSize;
}
} // namespace

SceneNotesComponent::SceneNotesComponent (KorvelEngine& engineToFollow)
    : engine (engineToFollow),
      arrangements (engineToFollow.arrangements())
{
    editor.setMultiLine (true, true);
    editor.setReturnKeyStartsNewLine (true);
    editor.setTitle ("Scene Notes");
    // The font and colours are set before refreshFromCurrentScene brings in the notes, since
    // setFont reaches only text added after it.
    editor.setFont (juce::Font ((float) readFontSize (engine)));
    applyThemeColours();
    addAndMakeVisible (editor);

    // Each item's id is the size itself, so the selected id can be used as a size directly.
    for (const auto size : fontSizes)
        fontSizeBox.addItem (juce::String (size), size);

    fontSizeBox.setTitle ("Font Size");
    fontSizeBox.onChange = [this] { fontSizeChanged(); };
    // Asynchronous, so the handler runs once after construction with the stored size.
    fontSizeBox.setSelectedId (juce::roundToInt (editor.getFont().getHeight()), juce::sendNotificationAsync);
    addAndMakeVisible (fontSizeBox);

    fontSizeLabel.setText ("Font Size:", juce::dontSendNotification);
    fontSizeLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (fontSizeLabel);

    refreshFromCurrentScene();
    setSize (500, 400);
}

SceneNotesComponent::~SceneNotesComponent()
{
    // A change of the box must not call into a component that is being destroyed.
    fontSizeBox.onChange = nullptr;
    writePendingText();
}

// A scene without a Description reads as empty text, so an empty editor does not add the property
// to it.
void SceneNotesComponent::writePendingText()
{
    // Only a real change is written, so closing over unchanged notes announces nothing.
    if (scene.isValid() && scene[IDs::Description].toString() != editor.getText())
        scene.setProperty (IDs::Description, editor.getText(), nullptr);
}

void SceneNotesComponent::refreshFromCurrentScene()
{
    const auto current = arrangements.getCurrentSceneTree();

    // The editor stays bound to the scene shown before, and typing still goes there.
    if (! current.isValid())
        return;

    // Typing not yet written goes to the scene shown so far, before the editor moves on.
    writePendingText();

    scene = current;
    // The editor takes over the source that description has at the time of the call, so
    // description must be pointed at the new scene first. The other way round the editor would go
    // on writing to the old scene.
    description.referTo (scene.getPropertyAsValue (IDs::Description, nullptr));
    editor.getTextValue().referTo (description);
}

void SceneNotesComponent::fontSizeChanged()
{
    const auto size = fontSizeBox.getSelectedId();

    // No choice (id 0) would store and apply a font of no height: the last valid size stays.
    if (! isOfferedSize (size))
        return;

    if (auto* settings = engine.findProvided<ApplicationSettings>())
        settings->setValue (IDs::SceneNotesFontSize, size);

    // Recolouring and resizing work alike: the text already there needs its own call, and true
    // makes later text follow too.
    editor.applyFontToAllText (juce::Font ((float) size), true);
}

void SceneNotesComponent::lookAndFeelChanged()
{
    juce::Component::lookAndFeelChanged();
    applyThemeColours();
}

void SceneNotesComponent::applyThemeColours()
{
    // Lets the panel drawn in paint show through.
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
    // Pieces are cut from the right, so the box comes before the label. At 500 by 400 the box
    // spans x 427 to 487, the label 327 to 427, and the editor gets 484 by 351 from y 41.
    auto area = getLocalBounds().reduced (8);
    auto header = area.removeFromTop (23).reduced (5, 2);
    fontSizeBox.setBounds (header.removeFromRight (60));
    fontSizeLabel.setBounds (header.removeFromRight (100));
    area.removeFromTop (10);
    editor.setBounds (area);
}
