/*
 * Shows one named value with an optional verdict beside it. Both icons and the message start
 * hidden, and setExpectedVersionMessage decides which of them appear. resized then reads that
 * visibility to place them, so no separate flag records the verdict.
 */
#include "service/healthcheck/GlovePropertyComponent.h"

#include "service/healthcheck/HealthcheckPage.h"
#include "ui/look/ThemeColours.h"

namespace Healthcheck
{
GlovePropertyComponent::GlovePropertyComponent (const juce::String& propertyName)
    : matchIcon ("check_circle_24px", getColourForId (ColourIds::success), getColourForId (ColourIds::success)),
      mismatchIcon ("cancel_24px", getColourForId (ColourIds::error), getColourForId (ColourIds::error))
{
    setUpCaption (nameLabel, propertyName, 16.0f, false, juce::Justification::centredRight);
    setUpCaption (valueLabel, {}, 16.0f, true, juce::Justification::centredLeft);
    setUpCaption (messageLabel, {}, 14.0f, false, juce::Justification::centredLeft);

    addAndMakeVisible (nameLabel);
    addAndMakeVisible (valueLabel);
    addChildComponent (matchIcon);
    addChildComponent (mismatchIcon);
    addChildComponent (messageLabel);
    // Called by hand so that the message has its own colours from the start, not only after a
    // theme change.
    messageLabel.lookAndFeelChanged();
}

void GlovePropertyComponent::MessageLabel::lookAndFeelChanged()
{
    // The base class goes first, so that the colour set next has the last word.
    RegularLabel::lookAndFeelChanged();
    setColour (juce::Label::textColourId, getThemedColour (41, 42));
}

void GlovePropertyComponent::setExpectedVersionMessage (const juce::String& message)
{
    const auto matches = message.isEmpty();
    matchIcon.setVisible (matches);
    mismatchIcon.setVisible (! matches);
    messageLabel.setVisible (! matches);

    if (! matches)
        messageLabel.setText (message, juce::dontSendNotification);

    // Needed because the row's size has not changed, so the framework would not lay it out again.
    resized();
}

void GlovePropertyComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    nameLabel.setBounds (0, 0, juce::jmax (0, w / 2 - 10), h);

    // At width 600 and height 30 the name ends at 290, the value spans 310 to 420, the icon 430 to
    // 460, and the message starts at 470 with 130 left.
    const auto valueX = w / 2 + 10;
    valueLabel.setBounds (valueX, 0, juce::jlimit (0, 110, w - valueX), h);

    auto x = valueLabel.getRight() + 10;
    auto* shown = mismatchIcon.isVisible() ? &mismatchIcon : (matchIcon.isVisible() ? &matchIcon : nullptr);

    if (shown != nullptr)
    {
        shown->setBounds (x, 0, h, h);
        x = shown->getRight();
    }

    if (messageLabel.isVisible())
        messageLabel.setBounds (x + 10, 0, juce::jmax (0, w - x - 10), h);
}
} // namespace Healthcheck
