/*
 * Makes a label and a number box per parameter in the constructor, then lays them out in
 * resized(). The two vectors are filled in step, so one index reaches both halves of a row.
 */
#include "ui/scene/ProcessorParametersComponent.h"

#include "core/ModelIDs.h"
#include "ui/look/PanelDrawing.h"

ProcessorParametersComponent::ProcessorParametersComponent (const juce::ValueTree& processorTree) : tree (processorTree)
{
    const auto parameters = tree.getChildWithName (IDs::PARAMETERS);

    for (auto parameter : parameters)
    {
        auto& label = *labels.emplace_back (std::make_unique<PanelLabel>());
        label.setText (parameter[IDs::Name].toString(), juce::dontSendNotification);
        addAndMakeVisible (label);

        // Without the undo manager: the processor follows a parameter as it is typed, not as a history.
        auto& box = *boxes.emplace_back (std::make_shared<FloatNumberBox>());
        box.value.referTo (parameter.getPropertyAsValue (IDs::Value, nullptr, false));
        addAndMakeVisible (box);
    }

    // Comes after the rows are made, because a change of size calls resized(), which places only
    // the rows there are. Two parameters give 30 * 2 + 32 = 92; none gives the least height, 60.
    setBounds (getX(), getY(), width, juce::jmax (rowPitch * parameters.getNumChildren() + 2 * inset, 60));
}

void ProcessorParametersComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanelOnBackground (g, area, false, {}, {});
}

void ProcessorParametersComponent::resized()
{
    const auto content = getLocalBounds().reduced (inset);
    const auto w = juce::jmax (getWidth() - 2 * inset, 0);
    const auto columnWidth = juce::jmin (w, boxWidth);
    // Boxes are aligned to the right: at width 160, w is 128, boxX is 94 and a label gets 68.
    const auto boxX = inset + w - columnWidth;
    const auto labelWidth = juce::jmax (boxX - inset - gap, 0);

    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const auto y = inset + rowPitch * (int) i;
        // A row beyond the bottom inset shrinks, down to no height.
        const auto height = juce::jlimit (0, rowHeight, content.getBottom() - y);
        labels[i]->setBounds (inset, y, labelWidth, height);
        boxes[i]->setBounds (boxX, y, columnWidth, height);
    }
}
