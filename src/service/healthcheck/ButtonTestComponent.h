#pragma once

#include "devices/DeviceInputMessageThreadReceiver.h"
#include "ui/look/Labels.h"
#include "ui/look/LegacyIconButton.h"

class Glove;
class GloveHealthcheckComponent;

namespace Healthcheck
{
/**
    The button page: the icon follows the glove's button all the time, and the
    first press while the page is shown is recorded and moves the wizard on
    half a second later. The tester can also say that the button did nothing.
*/
class ButtonTestComponent final : public juce::Component,
                                  public DeviceInputMessageThreadReceiver
{
public:
    static constexpr int moveOnDelayMs = 500;

    ButtonTestComponent (GloveHealthcheckComponent& wizard, Glove& glove);
    ~ButtonTestComponent() override;

    void handleCommandMessage (int commandId) override;

    void movementUpdate (const juce::Identifier&, float) override {}
    void eventUpdate (const juce::Identifier&, float) override {}
    void qualifierUpdate (const juce::Identifier& input, int value) override;

    void resized() override;

    bool isArmed() const noexcept { return armed; }
    bool isDetected() const noexcept { return detected; }
    LegacyIconButton& getIconButton() noexcept { return iconButton; }
    juce::TextButton& getNoResponseButton() noexcept { return noResponseButton; }
    juce::Label& getTitle() noexcept { return title; }
    juce::Label& getInstruction() noexcept { return instruction; }

private:
    GloveHealthcheckComponent& wizard;
    BoldLabel title, instruction;
    LegacyIconButton iconButton;
    juce::TextButton noResponseButton { "(No Response From Button)" };
    bool detected = false, armed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonTestComponent)
};
} // namespace Healthcheck
