/*
 * Builds the page that opens the glove check and hands its inputs to the wizard. The constructor
 * fills the name and test type from the wizard's settings, and the change handlers write each edit
 * straight back. Both start buttons end in begin, which passes on the name, switches the page and
 * then starts the analysis there. The settings may be null: the name then starts empty and edits
 * are not kept.
 */
#include "service/healthcheck/BeginComponent.h"

#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "service/healthcheck/GloveAnalysisComponent.h"
#include "service/healthcheck/GloveHealthcheckComponent.h"
#include "service/healthcheck/HealthcheckPage.h"
#include "ui/look/IconPaths.h"
#include "ui/look/ThemeColours.h"

namespace Healthcheck
{
namespace
{
void storeSetting (ApplicationSettings* settings, const juce::Identifier& key, const juce::var& value)
{
    // Without settings the edit is dropped silently, so the change handlers need no check of their
    // own.
    if (settings != nullptr)
        settings->setValue (key, value);
}

const char* const descriptionText =
    "This health check will test your glove and save the results to a file, which can be sent to the Ondo team for "
    "analysis. \n\n"
    "In the first test, simply open and close your hand once a second to display the range of the sensors to the "
    "software. After 20 seconds, you will be taken to screens which will test other parts of your glove.\n\n"
    "Press begin below when you are ready. Choose the option with Timer unless you have been told otherwise";
} // namespace

BeginComponent::BeginComponent (GloveHealthcheckComponent& wizardToRun)
    : wizard (wizardToRun),
      icon (IconPaths::heart, juce::Colour (0xffff0000))
{
    setUpTitle (title, "Glove Health Check");
    addAndMakeVisible (title);
    addAndMakeVisible (icon);

    description.setMultiLine (true, true);
    description.setReadOnly (true);
    description.setCaretVisible (false);
    description.setScrollbarsShown (false);
    // A TextEditor's font applies to text inserted afterwards, so it has to be set before setText.
    description.setFont (juce::Font (16.0f));
    description.setJustification (juce::Justification::centred);
    description.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    description.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    description.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    description.setText (descriptionText, false);
    addAndMakeVisible (description);

    setUpCaption (nameLabel, "Name (optional):", 12.0f, false);
    addAndMakeVisible (nameLabel);

    const auto* settings = wizard.getSettings();
    nameBox.setText (settings != nullptr ? settings->getText (IDs::DuverGloveHealthCheckTesterName) : juce::String(),
                     juce::dontSendNotification);
    // The handler asks the wizard for the settings at each edit instead of capturing the
    // constructor's local pointer.
    nameBox.onTextChange = [this]
    { storeSetting (wizard.getSettings(), IDs::DuverGloveHealthCheckTesterName, nameBox.getText()); };
    addAndMakeVisible (nameBox);

    testType.addItem ("Perform Full Test", fullTestId);
    testType.addItem ("Test Vudari Only", withoutSelfTestId);
    // A stored type that names neither item leaves the box without a selection.
    testType.setSelectedId (getStoredTestType (settings), juce::dontSendNotification);
    testType.onChange = [this]
    { storeSetting (wizard.getSettings(), IDs::GloveHealthCheckTestType, testType.getSelectedId()); };
    addAndMakeVisible (testType);

    timedButton.onClick = [this] { begin (true); };
    untimedButton.onClick = [this] { begin (false); };
    addAndMakeVisible (timedButton);
    addAndMakeVisible (untimedButton);

    // Has to follow setText, because the colour is applied to the text already in the editor.
    lookAndFeelChanged();
}

void BeginComponent::lookAndFeelChanged() { description.applyColourToAllText (getThemedColour (41, 20)); }

void BeginComponent::begin (bool timed)
{
    wizard.setTesterName (nameBox.getText());
    wizard.showPage (GloveHealthcheckComponent::analysisPage);

    // The cast gives null for a missing page or one of another type; the wizard has then changed
    // page, but no analysis starts.
    if (auto* analysis =
            dynamic_cast<GloveAnalysisComponent*> (wizard.getPage (GloveHealthcheckComponent::analysisPage)))
        analysis->startAnalysis (timed);
}

void BeginComponent::resized()
{
    const auto w = getWidth();
    // Centres a row across the page: with w = 700, a width of 180 starts at x = 260.
    const auto centredRow = [w] (int y, int width, int height)
    { return juce::Rectangle<int> ((w - width) / 2, y, width, height); };

    title.setBounds (20, 20, juce::jmax (0, w - 40), titleHeight);
    icon.setBounds (centredRow (title.getBottom() + 30, 100, 100));
    description.setBounds (120, icon.getBottom() + 30, juce::jmax (0, w - 200), 150);
    nameLabel.setBounds (centredRow (description.getBottom() + 15, 180, 20));
    nameBox.setBounds (centredRow (nameLabel.getBottom() + 5, 180, 20));
    testType.setBounds (centredRow (nameBox.getBottom() + 20, 180, 20));

    const auto buttonY = testType.getBottom() + 20;
    // Each button stays 220 pixels from its own edge and shrinks before the two can overlap. At w
    // = 700 both are 130 wide and meet at x = 350; at w = 600 they are 80 wide and meet at 300; at
    // 440 or less the width is 0.
    const auto buttonWidth = juce::jmin (130, juce::jmax (0, w / 2 - 220));
    timedButton.setBounds (220, buttonY, buttonWidth, 30);
    untimedButton.setBounds (w - 220 - buttonWidth, buttonY, buttonWidth, 30);
}
} // namespace Healthcheck
