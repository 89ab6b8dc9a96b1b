#pragma once

#include "service/healthcheck/HealthcheckIcon.h"
#include "ui/look/Labels.h"
#include "ui/look/TextBox.h"

class GloveHealthcheckComponent;

namespace Healthcheck
{
/**
    The health check's first page: what the check does, the tester's name and
    the test type (both kept for the next check), and the two ways to start
    the flex-sensor page, counting down or waiting for the tester.
*/
class BeginComponent final : public juce::Component
{
public:
    static constexpr int fullTestId = 1, withoutSelfTestId = 2;

    explicit BeginComponent (GloveHealthcheckComponent& wizard);

    /** Takes the name into the record and starts the analysis page, timed or not. */
    void begin (bool timed);

    void resized() override;
    void lookAndFeelChanged() override;

    juce::Label& getTitle() noexcept { return title; }
    Icon& getIcon() noexcept { return icon; }
    juce::TextEditor& getDescription() noexcept { return description; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    TextBox& getNameBox() noexcept { return nameBox; }
    juce::ComboBox& getTestTypeBox() noexcept { return testType; }
    juce::TextButton& getTimedButton() noexcept { return timedButton; }
    juce::TextButton& getUntimedButton() noexcept { return untimedButton; }

private:
    GloveHealthcheckComponent& wizard;
    BoldLabel title;
    Icon icon;
    juce::TextEditor description;
    RegularLabel nameLabel;
    TextBox nameBox { StyleNames::textBoxPrimary };
    juce::ComboBox testType;
    juce::TextButton timedButton { "Begin (with Timer)" }, untimedButton { "Begin (without Timer)" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BeginComponent)
};
} // namespace Healthcheck
