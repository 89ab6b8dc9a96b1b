#pragma once

#include "core/PropertyOwner.h"
#include "ui/look/IconButton.h"
#include "ui/sidebar/SidebarPanelComponentChild.h"

#include <memory>

/**
    The frame of one sidebar panel over its SIDEBARPANEL node: a header with
    the contents' title, icon and optional add button, the contents, and a
    bottom edge that resizes the panel (never below 100 pixels). Dragging the
    header starts a "SidebarPanel" drag, which the list turns into a reorder.
*/
class SidebarPanelComponent : public juce::Component,
                              public PropertyOwner
{
public:
    static constexpr int minimumHeight = 100, headerHeight = 23, resizeStripHeight = 5, initialWidth = 350;

    SidebarPanelComponent (const juce::ValueTree& panelNode, const juce::String& iconName, const juce::String& name,
                           SidebarPanelComponentChild* contents, int defaultHeight, bool hasAddButton,
                           const juce::String& addButtonTitle, bool accessible);
    ~SidebarPanelComponent() override;

    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void refreshFromTree() override;

    SidebarPanelComponentChild& getContents() noexcept { return *contents; }
    juce::Button& getAddButton() noexcept { return addButton; }
    const juce::String& getIconName() const noexcept { return iconName; }

private:
    IconButton addButton { "add_24px", 0.5f, "ButtonStylePrimary" };
    std::unique_ptr<SidebarPanelComponentChild> contents;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ResizableEdgeComponent bottomEdge { this, &constrainer, juce::ResizableEdgeComponent::bottomEdge };
    juce::String iconName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidebarPanelComponent)
};
