#pragma once

#include "ui/InspectorPanelComponent.h"
#include "ui/mapping/OutputFormatSelectorModel.h"

/** The "Output Type" panel of the mapping output inspector: the kinds of output that can be added. */
class OutputFormatSelectorPanel : public InspectorPanelComponent
{
public:
    explicit OutputFormatSelectorPanel (OutputListComponent& outputList);
    ~OutputFormatSelectorPanel() override;

    juce::ListBox& getListBox() noexcept { return listBox; }
    OutputFormatSelectorModel& getModel() noexcept { return model; }

    int getPreferredWidth() override { return 200; }
    void layoutContent (juce::Rectangle<int> contentArea) override { listBox.setBounds (contentArea); }
    void paintContent (juce::Graphics&, juce::Rectangle<int>) override {}

private:
    juce::ListBox listBox;
    OutputFormatSelectorModel model;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputFormatSelectorPanel)
};
