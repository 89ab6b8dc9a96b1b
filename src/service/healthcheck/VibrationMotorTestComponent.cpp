/*
 * Runs the motor test as two states of one page. Begin starts a repeating timer whose callback
 * triggers one pulse; Yes or No stops it, records the answer in the wizard and chooses the next
 * page. The state decides in resized() which controls are visible, so a change of state needs a
 * call to resized() to show.
 */
#include "service/healthcheck/VibrationMotorTestComponent.h"

#include "devices/Glove.h"
#include "service/healthcheck/GloveHealthcheckComponent.h"
#include "service/healthcheck/HealthcheckPage.h"

namespace Healthcheck
{
VibrationMotorTestComponent::VibrationMotorTestComponent (GloveHealthcheckComponent& wizardToFill,
                                                          Glove& gloveUnderTest)
    : ClockTimer (gloveUnderTest.getClock()),
      wizard (wizardToFill),
      glove (gloveUnderTest),
      icon ("airware_24px", juce::Colours::black, juce::Colours::white)
{
    setUpTitle (title, "Vibration Motor");
    setUpCaption (instruction, "Press the button below to test the vibration motor", 16.0f, true);
    setUpCaption (question, "Can you feel at least 5 consecutive pulses?", 16.0f, false);

    for (juce::Component* c : { (juce::Component*) &title, (juce::Component*) &icon, (juce::Component*) &instruction,
                                (juce::Component*) &beginButton })
        addAndMakeVisible (c);

    // Added hidden, because these belong to the pulsing state; resized() shows them.
    addChildComponent (question);
    addChildComponent (yesButton);
    addChildComponent (noButton);

    beginButton.onClick = [this]
    {
        startTimer (pulseIntervalMs);
        state = pulsing;
        // Called directly so that the first pulse comes at once instead of after the first 1000 ms
        // interval.
        timerCallback();
        resized();
    };
    yesButton.onClick = [this] { answer (true); };
    noButton.onClick = [this] { answer (false); };
}

VibrationMotorTestComponent::~VibrationMotorTestComponent() { stopTimer(); }

void VibrationMotorTestComponent::timerCallback() { glove.triggerVibrationMotor (glove.getButtonVibrationEffect()); }

// Pulsing ends before the answer is recorded and the page changes. The self-test page needs both a
// glove that supports it and a stored test type of 1; otherwise the wizard goes straight to the
// save page.
void VibrationMotorTestComponent::answer (bool felt)
{
    stopTimer();
    wizard.setVibrationMotorDetected (felt);

    const auto selfTestFollows = glove.supportsSelfTest() && getStoredTestType (wizard.getSettings()) == 1;
    wizard.showPage (selfTestFollows ? GloveHealthcheckComponent::selfTestPage
                                     : GloveHealthcheckComponent::saveResultsPage);
}

void VibrationMotorTestComponent::resized()
{
    const auto w = getWidth();
    title.setBounds (50, 80, juce::jmax (0, w - 100), titleHeight);
    icon.setBounds ((w - 100) / 2, title.getBottom() + 80, 100, 100);

    const auto started = state == pulsing;
    instruction.setVisible (! started);
    beginButton.setVisible (! started);
    question.setVisible (started);
    yesButton.setVisible (started);
    noButton.setVisible (started);

    // The two labels have different classes, so both are cast to their common base for the
    // conditional. The visible one takes the shared place under the icon.
    auto& caption = started ? (juce::Label&) question : (juce::Label&) instruction;
    caption.setBounds (50, icon.getBottom() + 30, juce::jmax (0, w - 100), 30);
    const auto buttonY = caption.getBottom() + 30;

    if (! started)
    {
        beginButton.setBounds ((w - 100) / 2, buttonY, 100, 30);
        return;
    }

    // "Yes" starts 200 to the right of "No"; the pair, 300 wide, is centred.
    noButton.setBounds ((w - 300) / 2, buttonY, 100, 30);
    // At a width of 500, "No" covers 100 to 200 and "Yes" 300 to 400.
    yesButton.setBounds (noButton.getX() + 200, buttonY, 100, 30);
}
} // namespace Healthcheck
