#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The content of a tool window whose view is not part of this build yet: a
    plain panel with the window's title and a sentence saying so, so that the
    command that opens it still answers visibly.
*/
class ToolWindowPlaceholder final : public juce::Component
{
public:
    explicit ToolWindowPlaceholder (const juce::String& title);

    void paint (juce::Graphics& g) override;

    static constexpr int defaultWidth = 400, defaultHeight = 200;
    static constexpr const char* notAvailableText = "This window is not available in this version of Korvel yet.";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolWindowPlaceholder)
};
