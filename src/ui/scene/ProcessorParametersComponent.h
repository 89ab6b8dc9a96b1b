#pragma once

#include "ui/look/Labels.h"
#include "ui/look/NumberBox.h"

#include <memory>
#include <vector>

/** The parameter editor of a signal processor: one name and number box per parameter, bound to its Value. */
class ProcessorParametersComponent : public juce::Component
{
public:
    explicit ProcessorParametersComponent (const juce::ValueTree& processorTree);

    void resized() override;

    static constexpr int rowHeight = 24, labelWidth = 120, boxWidth = 70, margin = 8;

private:
    struct Row
    {
        RegularLabel name;
        FloatNumberBox box;
    };

    juce::ValueTree tree;
    std::vector<std::unique_ptr<Row>> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorParametersComponent)
};
