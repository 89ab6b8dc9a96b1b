/*
 * Switches one dialog between a form and an outcome. The outcome label's text is the only state
 * that decides: showOutcome sets it, and resized() then picks the visible children and lays them
 * out. Subclasses put their rows between text and buttons through layOutRows.
 */
#include "ui/devices/GloveCommandDialog.h"

#include "ui/look/PanelDrawing.h"

GloveCommandDialog::GloveCommandDialog (const juce::String& dialogTitle, const juce::String& dialogIconName,
                                        const juce::String& textToShow, int heightOfText,
                                        const juce::String& firstCaption, const juce::String& secondCaption)
    : title (dialogTitle),
      iconName (dialogIconName),
      textHeight (heightOfText),
      firstButton (firstCaption),
      secondButton (secondCaption)
{
    text.setFont (juce::Font (14.0f));
    text.setText (textToShow, juce::dontSendNotification);
    text.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (text);
    addAndMakeVisible (firstButton);
    addAndMakeVisible (secondButton);

    outcome.setFont (juce::Font (14.0f, juce::Font::bold));
    outcome.setJustificationType (juce::Justification::centred);
    addChildComponent (outcome);
}

void GloveCommandDialog::showOutcome (const juce::String& outcomeText)
{
    outcome.setText (outcomeText, juce::dontSendNotification);
    // Called directly because the dialog's size hasn't changed, so JUCE would not lay it out again
    // by itself.
    resized();
}

void GloveCommandDialog::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanelOnBackground (g, area, true, title, iconName);
}

void GloveCommandDialog::resized()
{
    const bool outcomeView = outcome.getText().isNotEmpty();

    // Goes through all children, so rows added by a subclass are switched too. A row that a
    // subclass hides itself is shown again by the next form layout.
    for (auto* child : getChildren())
        child->setVisible (outcomeView == (child == &outcome));

    const int width = juce::jmax (0, getWidth() - 2 * margin);
    const int height = juce::jmax (0, getHeight() - 2 * margin);
    juce::Rectangle<int> area (margin, margin, width, height);
    area.removeFromTop (headerHeight);

    if (outcomeView)
    {
        outcome.setBounds (area.withSizeKeepingCentre (width, 20));
        return;
    }

    // Each row takes what it asks for, or what is left when the dialog is smaller.
    text.setBounds (area.removeFromTop (textHeight));
    layOutRows (area);

    const auto buttons = area.removeFromTop (buttonHeight);
    const int centre = margin + width / 2;
    // The buttons shrink and the gap stays: a width of 300 gives the full 100 each, 160 gives 80 -
    // 20 = 60, and below 40 they get 0.
    const int widthOfButton = juce::jlimit (0, buttonWidth, width / 2 - buttonGap / 2);
    firstButton.setBounds (centre - buttonGap / 2 - widthOfButton, buttons.getY(), widthOfButton, buttons.getHeight());
    secondButton.setBounds (centre + buttonGap / 2, buttons.getY(), widthOfButton, buttons.getHeight());
}
