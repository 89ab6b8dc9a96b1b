#pragma once

#include "core/Clock.h"
#include "ui/look/IconComponent.h"
#include "ui/look/Labels.h"

class Glove;
class GloveHealthcheckComponent;

namespace Healthcheck
{
/**
    The vibration page: once started, the glove's motor pulses every second
    until the tester says whether five pulses in a row could be felt; then
    the self-test page follows (full test of a glove that has one) or the
    save page.
*/
class VibrationMotorTestComponent final : public juce::Component,
                                          private ClockTimer
{
public:
    static constexpr int pulseIntervalMs = 1000;
    static constexpr int ready = 0, pulsing = 1;

    VibrationMotorTestComponent (GloveHealthcheckComponent& wizard, Glove& glove);
    ~VibrationMotorTestComponent() override;

    /** One pulse of the glove's default effect. */
    void timerCallback() override;

    void resized() override;

    int getState() const noexcept { return state; }
    bool isPulsing() const noexcept { return isTimerRunning(); }
    juce::TextButton& getBeginButton() noexcept { return beginButton; }
    juce::TextButton& getYesButton() noexcept { return yesButton; }
    juce::TextButton& getNoButton() noexcept { return noButton; }
    juce::Label& getTitle() noexcept { return title; }
    juce::Label& getInstruction() noexcept { return instruction; }
    juce::Label& getQuestion() noexcept { return question; }
    IconComponent& getIcon() noexcept { return icon; }

private:
    void answer (bool felt);

    GloveHealthcheckComponent& wizard;
    Glove& glove;
    BoldLabel title, instruction;
    IconComponent icon;
    juce::TextButton beginButton { "Begin Test" };
    RegularLabel question;
    juce::TextButton yesButton { "Yes" }, noButton { "No" };
    int state = ready;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VibrationMotorTestComponent)
};
} // namespace Healthcheck
