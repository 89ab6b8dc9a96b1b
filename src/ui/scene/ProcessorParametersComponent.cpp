#include "ui/scene/ProcessorParametersComponent.h"

#include "core/ModelIDs.h"
#include "model/UndoController.h"

ProcessorParametersComponent::ProcessorParametersComponent (const juce::ValueTree& processorTree) : tree (processorTree)
{
    for (auto parameter : tree.getChildWithName (IDs::PARAMETERS))
    {
        auto& row = *rows.emplace_back (std::make_unique<Row>());
        row.name.setText (parameter[IDs::ParameterID].toString(), juce::dontSendNotification);
        row.box.value.referTo (parameter.getPropertyAsValue (IDs::Value, UndoController::getUndoManager()));
        addAndMakeVisible (row.name);
        addAndMakeVisible (row.box);
    }

    setSize (labelWidth + boxWidth + 3 * margin, juce::jmax (1, (int) rows.size()) * rowHeight + 2 * margin);
}

void ProcessorParametersComponent::resized()
{
    auto area = getLocalBounds().reduced (margin);

    for (auto& row : rows)
    {
        auto line = area.removeFromTop (rowHeight);
        row->name.setBounds (line.removeFromLeft (labelWidth));
        line.removeFromLeft (margin);
        row->box.setBounds (line.removeFromLeft (boxWidth).reduced (0, 2));
    }
}
