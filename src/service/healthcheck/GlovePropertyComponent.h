#pragma once

#include "ui/look/IconComponent.h"
#include "ui/look/Labels.h"

namespace Healthcheck
{
/** One version row of the save page: its name, the glove's text and, once checked, whether it is the latest. */
class GlovePropertyComponent final : public juce::Component
{
public:
    explicit GlovePropertyComponent (const juce::String& propertyName);

    void setValue (const juce::String& text) { valueLabel.setText (text, juce::dontSendNotification); }

    /** Empty: the version matches (match icon); otherwise the mismatch icon and the message. */
    void setExpectedVersionMessage (const juce::String& message);

    void resized() override;

    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getValueLabel() noexcept { return valueLabel; }
    IconComponent& getMatchIcon() noexcept { return matchIcon; }
    IconComponent& getMismatchIcon() noexcept { return mismatchIcon; }
    juce::Label& getMessageLabel() noexcept { return messageLabel; }

private:
    /** The message in its own colours (41 light, 42 dark), kept when the theme changes. */
    class MessageLabel final : public RegularLabel
    {
    public:
        void lookAndFeelChanged() override;
    };

    RegularLabel nameLabel;
    BoldLabel valueLabel;
    IconComponent matchIcon, mismatchIcon;
    MessageLabel messageLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlovePropertyComponent)
};
} // namespace Healthcheck
