#pragma once

#include "ui/InspectorPanelComponent.h"
#include "ui/mapping/OutputListComponent.h"

class KorvelEngine;

/** The "Outputs" panel of the mapping output inspector: the output list in a viewport that scrolls without bars. */
class OutputListPanel : public InspectorPanelComponent
{
public:
    OutputListPanel (KorvelEngine& engine, juce::ValueTree mappingOutput, juce::Component* commandTarget);
    ~OutputListPanel() override;

    OutputListComponent& getOutputListComponent() noexcept { return list; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    /** Brings the selected row into view: the top of the view unless it is already within the first screen. */
    void scrollToSelectedOutput();

    int getPreferredWidth() override { return 280; }
    void layoutContent (juce::Rectangle<int> contentArea) override;
    void paintContent (juce::Graphics&, juce::Rectangle<int>) override {}

private:
    juce::Viewport viewport;
    OutputListComponent list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputListPanel)
};
