#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ConfigScreens
{
/**
    The network set-up wizard's loading overlay: darkens the page behind it,
    says what is going on along its bottom and takes the page's clicks while
    it is shown.
*/
class ScanningComponent final : public juce::Component
{
public:
    explicit ScanningComponent (const juce::String& text = "Scanning...");

    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics&) override;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScanningComponent)
};
} // namespace ConfigScreens
