#pragma once

#include "ui/sidebar/SidebarPanelComponentChild.h"

#include <functional>

class ArrangementManager;
class ColourPalette;
class Engine;
class KorvelEngine;
class Scene;

/**
    The "Scenes" panel: one row per scene of the current arrangement with its
    colour, flags and title. Choosing a row makes its scene current; rows are
    reordered by dragging, renamed by a double-click and deleted after a
    question; a right click opens the scene's menu. A scene that had to cut a
    value short on its way shows a warning, and its row's tooltip says why.
    It follows the ARRANGEMENT tree live; none of its edits enters the undo
    history.
*/
class SceneListComponent : public SidebarPanelComponentChild,
                           public juce::ListBoxModel,
                           public juce::ValueTree::Listener,
                           public juce::DragAndDropTarget,
                           public juce::MessageListener
{
public:
    /** Row menu item ids. */
    enum MenuItem
    {
        copyItem = 1,
        cutItem,
        duplicateItem,
        deleteItem,
        alwaysActiveItem,
        exclusiveItem,
        startUpItem,
        sendInitialisersItem,
        saveAsPresetItem,
        colourItem,
        removeColourItem
    };

    /** Lists the scenes of the engine's current arrangement. */
    explicit SceneListComponent (KorvelEngine& engine);
    ~SceneListComponent() override;

    juce::String getPanelTitle() override { return "Scenes"; }
    void addButtonClicked() override;
    void currentArrangementChanged (juce::ValueTree newArrangement) override;
    void resized() override;

    int getNumRows() override;
    juce::String getNameForRow (int row) override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int row) override;
    void returnKeyPressed (int) override {}
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;
    juce::String getTooltipForRow (int row) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    void handleMessage (const juce::Message& message) override;

    /** Opens the row's menu and carries out the chosen item. */
    void showRowMenu (int row);

    /** The menu of a row, as showRowMenu presents it; the palette is the colour item's. */
    juce::PopupMenu makeRowMenu (const juce::ValueTree& scene, ColourPalette& palette);

    /** Carries out a row menu item; the palette's chosen colour is read for the colour item. */
    void performMenuItem (int itemId, int row, juce::Colour chosenColour);

    /** Opens the rename window for the row. */
    void renameScene (int row);

    /** Asks whether to delete the row's scene, and deletes it on OK. */
    void askToDeleteScene (int row);

    juce::ListBox& getListBox() noexcept { return listBox; }
    juce::ValueTree getArrangementTree() const { return arrangementTree; }
    int getDropRow() const noexcept { return dropRow; }
    bool isDragOver() const noexcept { return dragOver; }

    static constexpr int tooltipId = 120;

private:
    int rowAt (juce::Point<int> position) const;
    void selectCurrentSceneRow (bool scroll);
    juce::ValueTree sceneOfRow (int row) const { return arrangementTree.getChild (row); }

    /** The model object of the row's scene, while the list shows the bound arrangement. */
    const Scene* sceneObjectOfRow (int row) const;

    Engine& engine;
    ArrangementManager& arrangements;
    juce::ListBox listBox { {}, this };
    juce::ValueTree arrangementTree;
    bool dragOver = false;
    int dropRow = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneListComponent)
};
