#pragma once

#include "ui/scene/SelectableComponent.h"

#include <optional>
#include <unordered_map>
#include <vector>

class Engine;
class KorvelEngine;

/**
    The one selection of scene items of a user interface, shared by every canvas: the nodes selected, in the order
    they were, each with the tile it was selected by, if any. A node stays selected whether or not it has a tile (a
    scene of a hundred thousand nodes gives tiles only to the few in view), so selecting a whole scene makes no
    tiles, and a tile that goes (out of the view, or destroyed) leaves its node selected; a tile that was selected
    by itself stays with the selection while it lasts. Whether a node or a tile is selected is one look-up, and
    selecting, keeping or clearing any number of them is one pass. A tile that shows no node (a tile of a test) is
    selected by itself, and a destroyed one leaves an empty entry. Each change is broadcast (asynchronously).
*/
class SceneItemSelection : public juce::ChangeBroadcaster
{
public:
    using Item = juce::Component::SafePointer<SelectableComponent>;

    /** One selected node, and the tile it was selected by (empty when none, or when that tile has gone). */
    struct Entry
    {
        juce::ValueTree node;
        Item tile;
    };

    SceneItemSelection() = default;

    int getNumSelected() const noexcept { return (int) (entries.size() - numDeselected); }

    /** The tile of the index-th entry; an empty one when there is none. */
    Item getSelectedItem (int index) const;

    /** The entries in order. */
    const std::vector<Entry>& getEntries() const;

    /** Whether the tile's node, or the tile itself, is selected. */
    bool isSelected (const SelectableComponent* tile) const;
    bool isSelected (const juce::ValueTree& node) const;

    /** Whether the tile itself holds an entry: it stays while it lasts, in or out of the view. */
    bool holds (const SelectableComponent* tile) const;

    /** Appends the tile's node, with the tile, unless it is selected already. */
    void addToSelection (SelectableComponent* tile);

    void deselect (const SelectableComponent* tile);

    /** Takes the nodes out, those that are selected, however they were. */
    void deselect (const std::vector<juce::ValueTree>& nodes);

    /** Leaves the tile's node as the only entry, with the tile. */
    void selectOnly (SelectableComponent* tile);

    void deselectAll();

    /** Keeps the entries that are among these, in their order, then appends the others in the order given. */
    void setTo (const std::vector<Entry>& wanted);

    /** The tile is being destroyed: its node stays selected, and a tile made later in its place holds nothing. */
    void forget (const SelectableComponent* tile);

private:
    /** Closes the gaps deselection left, and finds every entry again. */
    void compact() const;
    void add (const Entry& entry);
    std::optional<size_t> find (const SelectableComponent* tile) const;
    std::optional<size_t> find (const juce::ValueTree& node) const;
    void remove (size_t position);
    void clear();

    // A deselected entry leaves a gap, closed when the entries are next read in order: taking many out one by one
    // never moves the rest each time.
    mutable std::vector<Entry> entries;
    mutable std::vector<bool> deselected;
    mutable size_t numDeselected = 0;
    mutable std::unordered_map<juce::int64, std::vector<size_t>> byNode; // by the node's id, since a tree has no other
    mutable std::unordered_map<const SelectableComponent*, size_t> byTile;

    JUCE_DECLARE_NON_COPYABLE (SceneItemSelection)
};

/** The selection of scene tiles of the engine's user interface; nullptr once it has gone. */
SceneItemSelection* selectedSceneItems (const Engine& engine);

/**
    The scene-item clipboard, in memory only: copied node trees followed by the
    cords among them, or one copied SCENE. Each entry is a tree of its own, so
    later edits of the scene never reach it, and a paste copies it again.
    nullptr once the engine's user interface has gone.
*/
juce::Array<juce::ValueTree>* sceneItemClipboard (const Engine& engine);

/**
    The colour last taken by a tile menu's "Copy Colour", which "Paste Colour"
    gives the selected items; transparent black (nothing copied) at first.
    nullptr once the engine's user interface has gone.
*/
juce::Colour* copiedSceneItemColour (const Engine& engine);

//==============================================================================
/** Appends the tile unless it is already selected. */
void addSceneItemToSelection (const Engine& engine, SelectableComponent* tile);

/** Leaves the tile as the only selected item. */
void selectOnlySceneItem (const Engine& engine, SelectableComponent* tile);

/** As selectOnlySceneItem, unless the tile is selected already: a right-click keeps a selection that holds it. */
void selectSceneItemIfNotSelected (const Engine& engine, SelectableComponent* tile);

void deselectSceneItem (const Engine& engine, SelectableComponent* tile);
bool isSceneItemSelected (const Engine& engine, const SelectableComponent* tile);
void deselectAllSceneItems (const Engine& engine);

int getNumSelectedSceneItems (const Engine& engine);

/** The index-th entry, or nullptr when there is none or its tile is gone. */
SelectableComponent* getSelectedSceneItem (const Engine& engine, int index);

/** Whether the tile is the one and only entry. */
bool isOnlySelectedSceneItem (const Engine& engine, const SelectableComponent* tile);

/** True when every selected tile that still exists shows a MAPPINGOUTPUT; true for an empty selection. */
bool areAllSelectedSceneItemsMappingOutputs (const Engine& engine);

//==============================================================================
// Edits of the selected items. Each edit is one named undo step of the undo controller.

/** Replaces the clipboard with copies of the selected nodes and of the cords joining two of them. */
void copySelectedSceneItems (const Engine& engine);

/** Copy, then delete, the deletion as the undo step "Cut Selected Items". */
void cutSelectedSceneItems (Engine& engine);

/**
    Adds copies of the clipboard entries, with new ids, to the engine's current
    scene (nodes and cords) or to its current arrangement (a scene), as the undo
    step "Paste". Without a current scene no node or cord is added.
*/
void pasteSceneItems (KorvelEngine& engine);

/** Copy, then paste, when the engine has a project open. */
void duplicateSelectedSceneItems (KorvelEngine& engine);

/** Removes the selected nodes (and their cords) as the undo step "Delete Selected Items", then clears the selection. */
void deleteSelectedSceneItems (Engine& engine);

/** Sets the label colour of the selected items that have one, as the undo step "Set colour of selected items". */
void setColourOfSelectedSceneItems (Engine& engine, juce::uint32 argb);

/** Mutes every selected mapping output and music tool unless all are muted, then unmutes them all. */
void toggleMuteOfSelectedSceneItems (Engine& engine);

/** As the mute toggle, for solo. */
void toggleSoloOfSelectedSceneItems (Engine& engine);

/**
    Merges the selected mapping outputs into the first of them, named "Group":
    it takes the outputs of the others in selection order, all their cords go,
    and the others are removed. Then the selection is cleared.
*/
void groupSelectedMappingOutputs (Engine& engine, juce::ValueTree sceneTree);

//==============================================================================
// The context menu entries every scene tile shares. Each tile keeps its own item numbering.

class ColourPalette;

/** A tile's ids for the shared entries. */
struct SceneItemMenuIds
{
    int copy, cut, duplicate, remove, copyColour, pasteColour, colourSelector;
};

/** "Copy", "Cut", "Duplicate", "Delete", then a separator. */
void addSceneItemEditItems (juce::PopupMenu& menu, int copy, int cut, int duplicate, int remove);

/** "Copy Colour", "Paste Colour", a separator, then the palette as "Colour Selector"; the palette must outlive the
 * menu. */
void addSceneItemColourItems (juce::PopupMenu& menu, const SceneItemMenuIds& ids, ColourPalette& palette);

/**
    Carries out a shared entry on the selection, for a tile of the given colour
    and the palette its menu showed, in the engine of the tile's scene; false
    when the result is none of them.
*/
bool performSceneItemMenuItem (KorvelEngine& engine, int result, const SceneItemMenuIds& ids, juce::Colour tileColour,
                               const ColourPalette& palette);

/**
    Shows a tile's menu of the shared entries alone and carries out the choice. The tile may be gone once a command
    has run (Cut, Delete): nothing of it is touched afterwards.
*/
void showSceneItemMenu (KorvelEngine& engine, const SceneItemMenuIds& ids, juce::Colour tileColour);

/**
    A tile's face: a rounded gradient from top left to bottom right, outlined in the accent while it is selected in the
    engine's user interface.
*/
void paintSceneItemTile (const Engine& engine, juce::Graphics& g, const SelectableComponent& tile, juce::Colour topLeft,
                         juce::Colour bottomRight);

/** Starts dragging the tile with the description, unless a drag is already under way or no container holds it. */
void startDraggingSceneItem (juce::Component& tile, const juce::var& description);

//==============================================================================
/** Clears the clipboard and puts one copy of the tree into it. */
void copyTreeToSceneItemClipboard (const Engine& engine, const juce::ValueTree& tree);

void clearSceneItemClipboard (const Engine& engine);

/** Appends copies of the scene's cords whose two ends are both among the clipboard's nodes. */
void addConnectionsAmongClipboardItems (const Engine& engine, const juce::ValueTree& sceneTree);

/** Opens a named transaction of the engine's undo manager and hands the manager out; nullptr after shutdown. */
juce::UndoManager* beginSceneUndoStep (Engine& engine, const juce::String& name);

namespace SceneItemUndoSteps
{
inline constexpr const char* cut = "Cut Selected Items";
inline constexpr const char* paste = "Paste";
inline constexpr const char* remove = "Delete Selected Items";
inline constexpr const char* colour = "Set colour of selected items";
inline constexpr const char* mute = "Toggle Mute of Selected Items";
inline constexpr const char* solo = "Toggle Solo of Selected Items";
inline constexpr const char* group = "Group Mapping Outputs";
} // namespace SceneItemUndoSteps
