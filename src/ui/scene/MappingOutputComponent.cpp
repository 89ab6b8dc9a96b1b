#include "ui/scene/MappingOutputComponent.h"

#include "core/ModelIDs.h"

MappingOutputComponent::MappingOutputComponent (const juce::ValueTree& outputTree)
    : NodeTile (outputTree),
      element (*this, (juce::int64) outputTree[IDs::UniqueId], 1, 0)
{
    element.setPortTitles (getDisplayedText());
}

juce::String MappingOutputComponent::getDisplayedText() const
{
    if (const auto name = tree[IDs::Name].toString().trim(); name.isNotEmpty())
        return name;

    if (tree.getNumChildren() == 0)
        return "Empty Mapping Output";

    return tree.getNumChildren() == 1 ? tree.getChild (0).getType().toString()
                                      : juce::String (tree.getNumChildren()) + " outputs";
}
