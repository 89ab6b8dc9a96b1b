#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** An icon that only shows: one colour per theme, fitted to the component. Owners set its tooltip. */
class IconComponent : public juce::Component,
                      public juce::SettableTooltipClient
{
public:
    IconComponent (const juce::String& iconName, juce::Colour lightColour, juce::Colour darkColour);

    const juce::String& getIconName() const noexcept { return iconName; }

    void paint (juce::Graphics&) override;

private:
    juce::String iconName;
    std::shared_ptr<juce::Drawable> lightIcon, darkIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconComponent)
};
