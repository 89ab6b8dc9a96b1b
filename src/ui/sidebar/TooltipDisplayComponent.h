#pragma once

#include "ui/sidebar/SidebarPanelComponentChild.h"

/**
    The "Info" panel: the main window's tooltips show inside it rather than
    beside the mouse, because their tooltip window is a child of this panel.
*/
class TooltipDisplayComponent : public SidebarPanelComponentChild
{
public:
    static constexpr int tooltipDelayMs = 300;

    TooltipDisplayComponent() = default;

    juce::String getPanelTitle() override { return "Info"; }

    juce::TooltipWindow& getTooltipWindow() noexcept { return tooltipWindow; }

private:
    juce::TooltipWindow tooltipWindow { this, tooltipDelayMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipDisplayComponent)
};
