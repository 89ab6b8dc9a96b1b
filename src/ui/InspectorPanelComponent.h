#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    One panel in the row of an inspector page: a rounded panel with a title
    strip, above content that the subclass paints and lays out. The page
    gives it the width it asks for as long as the row has room.
*/
class InspectorPanelComponent : public juce::Component,
                                public juce::SettableTooltipClient
{
public:
    explicit InspectorPanelComponent (const juce::String& title);

    /** Replaces the title and repaints. */
    void setPanelTitle (const juce::String& newTitle);
    const juce::String& getPanelTitle() const noexcept { return panelTitle; }

    virtual void paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea) = 0;
    virtual void layoutContent (juce::Rectangle<int> contentArea) = 0;

    /** The width the panel wants in the row: 25 for a narrow graph, 100 to 360 for wider panels. */
    virtual int getPreferredWidth() = 0;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The bounds below the title strip. */
    juce::Rectangle<int> getContentArea() const;

private:
    juce::String panelTitle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectorPanelComponent)
};
