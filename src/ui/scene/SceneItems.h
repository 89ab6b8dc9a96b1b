#pragma once

#include "ui/UserInterfaceSlots.h"
#include "ui/scene/SelectableComponent.h"

/** The one selection of scene tiles, shared by every canvas; entries are weak, so a deleted tile leaves a null entry.
 */
using SceneItemSelection = juce::SelectedItemSet<juce::Component::SafePointer<SelectableComponent>>;

/** Owner of the scene selection and the clipboard, one per user interface. */
class SceneItems
{
public:
    KORVEL_DECLARE_SERVICE (SceneItems)

    SceneItemSelection selection;
    juce::Array<juce::ValueTree> clipboard;
    juce::Colour copiedColour { juce::Colours::transparentBlack };

private:
    SceneItems() = default;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SceneItems)
};
