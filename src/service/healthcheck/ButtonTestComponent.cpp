/*
 * Waits for a press of the glove's button and records for the wizard whether one came. Values
 * arrive through qualifierUpdate, while handleCommandMessage decides whether a press may count
 * yet. Both outcomes lead to the vibration motor page: a press after a delay, the no-response
 * button at once.
 */
#include "service/healthcheck/ButtonTestComponent.h"

#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "devices/Glove.h"
#include "service/healthcheck/GloveHealthcheckComponent.h"
#include "service/healthcheck/HealthcheckPage.h"
#include "ui/look/IconPaths.h"

namespace Healthcheck
{
ButtonTestComponent::ButtonTestComponent (GloveHealthcheckComponent& wizardToFill, Glove& glove)
    : DeviceInputMessageThreadReceiver (glove),
      wizard (wizardToFill)
{
    setUpTitle (title, "Button");
    setUpCaption (instruction, "Press the button on your glove...", 16.0f, true);
    addAndMakeVisible (title);
    addAndMakeVisible (instruction);

    // The icon shows the glove's button: a click on it is no press.
    iconButton.setIcon (IconPaths::pushButton, 10);
    iconButton.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (iconButton);

    noResponseButton.onClick = [this]
    {
        wizard.setButtonPressDetected (false);
        wizard.showPage (GloveHealthcheckComponent::vibrationMotorTestPage);
    };
    addAndMakeVisible (noResponseButton);

    // The input is registered before receiving starts, so the page is already listening for it
    // when values begin to arrive.
    addInputListener (IDs::ButtonDown);
    startReceiving();
}

// Receiving ends while the icon and the other members used by qualifierUpdate still exist.
ButtonTestComponent::~ButtonTestComponent() { stopReceiving(); }

void ButtonTestComponent::handleCommandMessage (int commandId) { armed = commandId != 0; }

void ButtonTestComponent::qualifierUpdate (const juce::Identifier& input, int value)
{
    if (input != IDs::ButtonDown)
        return;

    // Set ahead of the checks below, so the icon also follows presses that do not count.
    iconButton.setToggleState (value != 0, juce::dontSendNotification);

    // Only a press counts: letting go of a button held down before the page showed is no proof that it works.
    if (detected || ! armed || value == 0)
        return;

    // Stays set for the page's lifetime, so further presses neither record again nor schedule a
    // second page change.
    detected = true;
    wizard.setButtonPressDetected (true);

    // The page may be deleted during the delay; the pointer is then null and the callback does
    // nothing.
    juce::Component::SafePointer<ButtonTestComponent> self (this);
    wizard.getGlove().getDeviceManager().getEngine().callAfterDelay (
        moveOnDelayMs,
        [self]
        {
            if (self != nullptr)
                self->wizard.showPage (GloveHealthcheckComponent::vibrationMotorTestPage);
        });
}

void ButtonTestComponent::resized()
{
    const auto w = getWidth();
    title.setBounds (50, 80, juce::jmax (0, w - 100), titleHeight);
    instruction.setBounds (50, title.getBottom() + 60, juce::jmax (0, w - 100), 30);
    iconButton.setBounds ((w - 100) / 2, instruction.getBottom() + 60, 100, 100);
    noResponseButton.setBounds ((w - 150) / 2, iconButton.getBottom() + 60, 150, 30);
}
} // namespace Healthcheck
