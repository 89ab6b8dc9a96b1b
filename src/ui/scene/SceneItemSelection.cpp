#include "ui/scene/SceneItemSelection.h"

SceneItemSelection selectedSceneItems;

namespace
{
int indexOfTile (const SelectableComponent* tile)
{
    for (int i = 0; i < selectedSceneItems.getNumSelected(); ++i)
        if (selectedSceneItems.getSelectedItem (i).getComponent() == tile)
            return i;

    return -1;
}
} // namespace

void addSceneItemToSelection (SelectableComponent* tile)
{
    if (tile != nullptr && indexOfTile (tile) < 0)
        selectedSceneItems.addToSelection (tile);
}

void selectOnlySceneItem (SelectableComponent* tile)
{
    if (tile == nullptr)
        return;

    if (indexOfTile (tile) < 0)
    {
        selectedSceneItems.selectOnly (tile);
        return;
    }

    for (int i = selectedSceneItems.getNumSelected(); --i >= 0;)
        if (auto item = selectedSceneItems.getSelectedItem (i); item.getComponent() != tile)
            selectedSceneItems.deselect (item);
}

void deselectSceneItem (SelectableComponent* tile)
{
    if (const auto index = indexOfTile (tile); index >= 0)
        selectedSceneItems.deselect (selectedSceneItems.getSelectedItem (index));
}

bool isSceneItemSelected (const SelectableComponent* tile) { return tile != nullptr && indexOfTile (tile) >= 0; }

void deselectAllSceneItems() { selectedSceneItems.deselectAll(); }

//==============================================================================
bool SelectableComponent::selectFromMouseEvent (const juce::MouseEvent& event)
{
    if (event.eventComponent != this && ! isParentOf (event.eventComponent))
        return false;

    const auto& mods = event.mods;

    if (mods.isShiftDown())
    {
        if (isSceneItemSelected (this))
            deselectSceneItem (this);
        else
            addSceneItemToSelection (this);
    }
    else if (mods.isCommandDown())
    {
        deselectSceneItem (this);
    }
    else if (mods.isPopupMenu())
    {
        if (! isSceneItemSelected (this))
            selectOnlySceneItem (this);
    }
    else if (! mods.isAltDown())
    {
        selectOnlySceneItem (this);
    }

    if (auto* parent = getParentComponent())
        parent->repaint();

    return true;
}
