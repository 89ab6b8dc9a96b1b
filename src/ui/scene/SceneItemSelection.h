#pragma once

#include "ui/scene/SelectableComponent.h"

/** The one selection of scene tiles, shared by every canvas; entries are weak, so a deleted tile leaves a null entry.
 */
using SceneItemSelection = juce::SelectedItemSet<juce::Component::SafePointer<SelectableComponent>>;

extern SceneItemSelection selectedSceneItems;

/** Appends the tile unless it is already selected. */
void addSceneItemToSelection (SelectableComponent* tile);

/** Leaves the tile as the only selected item. */
void selectOnlySceneItem (SelectableComponent* tile);

void deselectSceneItem (SelectableComponent* tile);
bool isSceneItemSelected (const SelectableComponent* tile);
void deselectAllSceneItems();
