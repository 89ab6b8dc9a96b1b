/*
 * Shows how an update ended, reading the wizard's own result string through a reference; empty
 * means success. Painting and clicking look at that string afresh, but the button's text changes
 * only in handleCommandMessage, so the result has to be set before the page is shown, as the
 * wizard's showResult does.
 */
#include "service/firmware/ResultComponent.h"

#include "service/firmware/OndoGloveFirmwareUpdater.h"
#include "ui/WizardComponent.h"
#include "ui/look/Icons.h"
#include "ui/look/ThemeColours.h"

namespace FirmwareScreens
{
namespace
{
constexpr int buttonWidth = 120, buttonHeight = 20;
} // namespace

ResultComponent::ResultComponent (OndoGloveFirmwareUpdater& w) : wizard (w), resultText (w.getResultText())
{
    addAndMakeVisible (button);
    button.onClick = [this] { buttonClicked(); };
    // Gives the button a text before the page is first shown.
    handleCommandMessage (WizardComponent::pageShownCommand);
}

void ResultComponent::handleCommandMessage (int commandId)
{
    if (commandId == WizardComponent::pageShownCommand)
        button.setButtonText (resultText.isNotEmpty() ? "Try Again" : "Close");
}

// On success, a page that is not inside a DialogWindow has nothing to close, and the click does
// nothing.
void ResultComponent::buttonClicked()
{
    // A failed update goes back to where another image or another glove can be chosen; a finished one is done.
    if (resultText.isNotEmpty())
        wizard.showPage (OndoGloveFirmwareUpdater::beginPage);
    else if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

void ResultComponent::resized()
{
    const auto area = getLocalBounds().reduced (10);
    button.setBounds (area.getCentreX() - buttonWidth / 2, area.getBottom() - buttonHeight,
                      juce::jmin (buttonWidth, area.getWidth()), buttonHeight);
}

void ResultComponent::paint (juce::Graphics& g)
{
    const bool failed = resultText.isNotEmpty();
    const auto colour = getThemedColour (ColourIds::black, ColourIds::white);

    auto area = getLocalBounds().reduced (10);
    const auto iconRow = area.removeFromTop (40);
    const auto iconArea = iconRow.withSizeKeepingCentre (juce::jmin (40, iconRow.getWidth()), iconRow.getHeight());

    // When no icon is found, the text is still drawn.
    if (auto icon =
            ondo::Icons::find (wizard.getEngine(), failed ? "sentiment_dissatisfied_24px" : "verified_24px", colour))
        icon->drawWithin (g, iconArea.toFloat(), juce::RectanglePlacement::centred, 1.0f);

    // A failure names its cause: the text takes two lines of the rest of the page when one is too short.
    area.removeFromTop (10);
    // Keeps clear of the button and a gap of 10. On a page 150 high, 60 to 110 is left, and the
    // text box of at most 32 is centred in it.
    area.removeFromBottom (buttonHeight + 10);
    const auto textBox = area.withSizeKeepingCentre (area.getWidth(), juce::jmin (32, area.getHeight()));
    g.setColour (colour);
    g.setFont (juce::Font (14.0f));
    // Text too long for two lines may be squeezed to 90% of its width before it is cut short.
    g.drawFittedText (failed ? resultText : juce::String ("Firmware Updated Successfully"), textBox,
                      juce::Justification::centred, 2, 0.9f);
}
} // namespace FirmwareScreens
