#pragma once

#include "ui/look/Labels.h"
#include "ui/look/NumberBox.h"

#include <memory>
#include <vector>

/**
    The parameter editor of a signal processor, shown in a call-out at its
    tile: one row per parameter, its name and a number box bound to its
    Value. Edits take effect at once and are not undoable; changes made
    elsewhere reach the boxes asynchronously. The rows are made once.
*/
class ProcessorParametersComponent : public juce::Component
{
public:
    explicit ProcessorParametersComponent (const juce::ValueTree& processorTree);

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() const noexcept { return (int) boxes.size(); }
    juce::Label& getNameLabel (int row) { return *labels[(size_t) row]; }
    FloatNumberBox& getValueBox (int row) { return *boxes[(size_t) row]; }

    static constexpr int width = 160, rowPitch = 30, rowHeight = 20, inset = 16, boxWidth = 50, gap = 10;

private:
    std::vector<std::unique_ptr<PanelLabel>> labels;
    std::vector<std::shared_ptr<FloatNumberBox>> boxes;
    juce::ValueTree tree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorParametersComponent)
};
