/*
 * Asks for a typed confirmation before it sends a glove the sleep command. The second button runs
 * proceed(), which compares the typed text with the phrase and either fills the error line and
 * leaves the dialog as it is, or sends the command and hands the result to showOutcome(). The
 * first button runs cancel(), which sends the glove nothing.
 */
#include "ui/devices/PutGloveToSleepComponent.h"

#include "devices/gloves/OndoGlove.h"
#include "ui/look/ThemeColours.h"

namespace
{
constexpr int signalColourId = 43;
constexpr int sleepFormTextHeight = 80;
// Adds up to 70 pixels and must match what layOutRows() takes off the area, as the window's height
// is computed from it.
constexpr int rowsHeight = 20 + 20 + 5 + 15 + 10; // gap, confirmation box, gap, error line, gap

const char* const instructions =
    "This will place your glove in Sleep Mode so it can't turn on accidentally (e.g. during transport). After this, "
    "only connecting it via USB and pressing the power button will allow it to turn on again.\n\nPlease type \"I "
    "understand\" below and select Proceed to continue.";
} // namespace

PutGloveToSleepComponent::PutGloveToSleepComponent (OndoGlove& gloveToPutToSleep)
    : GloveCommandDialog ("Put Glove To Sleep", "bedtime_24px", instructions, sleepFormTextHeight, "Cancel", "Proceed"),
      glove (gloveToPutToSleep)
{
    addAndMakeVisible (confirmationBox);

    errorLine.setJustificationType (juce::Justification::centred);
    errorLine.setColour (juce::Label::textColourId, getColourForId (signalColourId));
    addAndMakeVisible (errorLine);

    getFirstButton().onClick = [this] { cancel(); };
    getSecondButton().onClick = [this] { proceed(); };

    // Tall enough for every row at its full height: at 230 pixels the buttons would keep 9.
    setSize (450, heightFor (sleepFormTextHeight, rowsHeight));
}

void PutGloveToSleepComponent::lookAndFeelChanged()
{
    // The label holds its own copy of the colour, so a change of theme shows only once it is set
    // again.
    errorLine.setColour (juce::Label::textColourId, getColourForId (signalColourId));
}

void PutGloveToSleepComponent::layOutRows (juce::Rectangle<int>& area)
{
    area.removeFromTop (20);
    const auto row = area.removeFromTop (20);
    confirmationBox.setBounds (row.withSizeKeepingCentre (juce::jmin (180, row.getWidth()), row.getHeight()));
    area.removeFromTop (5);
    errorLine.setBounds (area.removeFromTop (15));
    area.removeFromTop (10);
}

void PutGloveToSleepComponent::cancel()
{
    // Does nothing when the component does not sit in a dialog window.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

void PutGloveToSleepComponent::proceed()
{
    // Text still in the editor counts as typed.
    if (confirmationBox.isBeingEdited())
        confirmationBox.hideEditor (false);

    // Only the typed side is lowered, so the phrase itself must stay in lower case: "I Understand"
    // passes.
    if (confirmationBox.getText().toLowerCase() != confirmationPhrase)
    {
        errorLine.setText ("Please read the instructions and confirm in the text box above",
                           juce::dontSendNotification);
        return;
    }

    const auto error = glove.putGloveToSleep();
    // An empty string from the glove means success; any other text is shown as it is.
    showOutcome (error.isNotEmpty() ? error : "The glove has been told to sleep and will turn off shortly");
}
