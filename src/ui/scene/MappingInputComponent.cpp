#include "ui/scene/MappingInputComponent.h"

#include "core/ModelIDs.h"
#include "ui/scene/SceneComponent.h"

MappingInputComponent::MappingInputComponent (const juce::ValueTree& inputTree)
    : NodeTile (inputTree),
      element (*this, (juce::int64) inputTree[IDs::UniqueId], 0, 2)
{
    updateAltSendPort();
    element.setPortTitles (getDisplayedText());
}

void MappingInputComponent::updateAltSendPort()
{
    // Only toggle and gate events (not movements) send on the second port.
    element.setSecondSendPortActive ((int) tree[IDs::ToggleMode] != 0 && (int) tree[IDs::Type] != 1);
}

void MappingInputComponent::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    NodeTile::valueTreePropertyChanged (node, property);

    if (property == IDs::InputMessageSent || property == IDs::InputMessageEnd)
        element.setSendIndicatorActive (0, property == IDs::InputMessageSent);
    else if (property == IDs::AltInputMessageSent || property == IDs::AltInputMessageEnded)
        element.setSendIndicatorActive (1, property == IDs::AltInputMessageSent);
    else if (node == tree && property == IDs::Name)
        element.setPortTitles (getDisplayedText());
    else if (node == tree && (property == IDs::ToggleMode || property == IDs::Type))
    {
        updateAltSendPort();

        if (auto* canvas = findCanvas())
        {
            canvas->resized();
            canvas->repaint();
        }
    }
}

void MappingInputComponent::mouseDown (const juce::MouseEvent& event)
{
    NodeTile::mouseDown (event);

    if (auto* canvas = findCanvas(); canvas != nullptr && event.mods.isAltDown())
        canvas->highlightConnectionsFrom (element);
}

void MappingInputComponent::mouseUp (const juce::MouseEvent& event)
{
    auto* canvas = findCanvas();

    if (canvas == nullptr)
        return;

    if (event.mods.isAltDown())
    {
        canvas->setAlphaOfAllNodeTiles (1.0f);
        canvas->repaint();
    }
    else
    {
        canvas->mouseUp (event);
    }
}
