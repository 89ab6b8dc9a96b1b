/*
 * Keeps one selection, clipboard and copied colour for the scene's tiles, reached through the
 * engine, and carries out the editing commands that work on them. A selected item is an entry
 * pairing a tree node with a tile, so a node stays selected while it has no tile, and lookups go
 * by tile first and then by node. Changes to the selection's members are announced with a change
 * message. Commands collect the selected nodes, open an Edit, begin an undo step and then change
 * the tree, so listeners can wait for the end of the whole edit.
 */
#include "ui/scene/SceneItemSelection.h"

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "engine/KorvelEngine.h"
#include "model/MusicIDs.h"
#include "model/Project.h"
#include "model/Scene.h"
#include "model/UndoController.h"
#include "outputs/OutputIDs.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/ColourPalette.h"
#include "ui/look/ThemeColours.h"
#include "ui/scene/SceneItems.h"
#include "ui/sidebar/SidebarMenus.h"

#include <unordered_set>

namespace
{
// None once the user interface has gone (a window closing late): a tile then finds nothing selected and
// nothing copied, and what it selects or copies goes nowhere.
SceneItems* sceneItemsOf (const Engine& engine) { return UserInterfaceServices::serviceOf<SceneItems> (engine); }
} // namespace

// The result points into the shared SceneItems and may be null, so callers test it at each use;
// the functions below then act as if nothing were selected.
SceneItemSelection* selectedSceneItems (const Engine& engine)
{
    auto* items = sceneItemsOf (engine);
    return items != nullptr ? &items->selection : nullptr;
}

juce::Array<juce::ValueTree>* sceneItemClipboard (const Engine& engine)
{
    auto* items = sceneItemsOf (engine);
    return items != nullptr ? &items->clipboard : nullptr;
}

juce::Colour* copiedSceneItemColour (const Engine& engine)
{
    auto* items = sceneItemsOf (engine);
    return items != nullptr ? &items->copiedColour : nullptr;
}

//==============================================================================
namespace
{
// A node without the property, or an invalid tree, gives 0, so an id of 0 does not identify a node
// by itself.
juce::int64 nodeIdOf (const juce::ValueTree& node) { return (juce::int64) node[IDs::UniqueId]; }

juce::ValueTree nodeOf (const SelectableComponent* tile)
{
    return tile != nullptr ? const_cast<SelectableComponent*> (tile)->getValueTree() : juce::ValueTree();
}
} // namespace

// Null for an index out of range, but also for a selected node whose tile is gone or was not made.
// A null result therefore does not mean the end of the selection.
SceneItemSelection::Item SceneItemSelection::getSelectedItem (int index) const
{
    compact();
    return juce::isPositiveAndBelow (index, (int) entries.size()) ? entries[(size_t) index].tile : Item();
}

// The reference is to the live list: adding, deselecting or clearing changes it, so copy what is
// needed before altering the selection.
const std::vector<SceneItemSelection::Entry>& SceneItemSelection::getEntries() const
{
    compact();
    return entries;
}

// Gives a position in entries, which holds until the next compact(), clear() or setTo(), as these
// number the entries anew.
std::optional<size_t> SceneItemSelection::find (const juce::ValueTree& node) const
{
    if (! node.isValid())
        return std::nullopt;

    // The id only narrows the search: distinct nodes can carry the same id, so each candidate is
    // compared as a tree. ValueTree equality means the same underlying node, so a copy with equal
    // properties does not match.
    if (const auto same = byNode.find (nodeIdOf (node)); same != byNode.end())
        for (const auto position : same->second)
            if (entries[position].node == node)
                return position;

    return std::nullopt;
}

std::optional<size_t> SceneItemSelection::find (const SelectableComponent* tile) const
{
    if (tile == nullptr)
        return std::nullopt;

    // The tile's own record is tried first. Failing that its node decides, so a tile made anew for
    // a selected node counts as selected although the entry still names no tile or another one.
    if (const auto held = byTile.find (tile); held != byTile.end())
        return held->second;

    return find (nodeOf (tile));
}

bool SceneItemSelection::isSelected (const SelectableComponent* tile) const { return find (tile).has_value(); }
bool SceneItemSelection::isSelected (const juce::ValueTree& node) const { return find (node).has_value(); }
// Stricter than isSelected(): true when this very tile is recorded, not when merely its node is
// selected.
bool SceneItemSelection::holds (const SelectableComponent* tile) const { return byTile.count (tile) > 0; }

// Expects an item that is not selected yet, which the callers check. The entry, its deselected
// flag and both lookups must grow together, as they share the position.
void SceneItemSelection::add (const Entry& entry)
{
    const auto position = entries.size();
    entries.push_back (entry);
    deselected.push_back (false);

    if (entry.node.isValid())
        byNode[nodeIdOf (entry.node)].push_back (position);

    if (auto* tile = entry.tile.getComponent())
        byTile[tile] = position;
}

// The entry is marked and stays in place, so the positions held in the lookups remain right. With
// A, B, C at 0, 1, 2, removing B leaves C at 2; compact() closes the gap later. This makes
// deselecting many nodes cheap, and it sends no message: the callers do.
void SceneItemSelection::remove (size_t position)
{
    const auto& entry = entries[position];
    deselected[position] = true;
    ++numDeselected;

    // An entry without a valid node would look up id 0, so the validity test keeps it from
    // touching the list of real nodes with that id.
    if (const auto same = byNode.find (nodeIdOf (entry.node)); entry.node.isValid() && same != byNode.end())
    {
        auto& positions = same->second;
        positions.erase (std::remove (positions.begin(), positions.end(), position), positions.end());

        if (positions.empty())
            byNode.erase (same);
    }

    if (auto* tile = entry.tile.getComponent())
        byTile.erase (tile);
}

// Empties the entries and both lookups together without a message, as setTo() and compact() also
// use it while rebuilding.
void SceneItemSelection::clear()
{
    entries.clear();
    deselected.clear();
    numDeselected = 0;
    byNode.clear();
    byTile.clear();
}

void SceneItemSelection::addToSelection (SelectableComponent* tile)
{
    if (tile == nullptr || isSelected (tile))
        return;

    add ({ nodeOf (tile), tile });
    sendChangeMessage();
}

void SceneItemSelection::deselect (const SelectableComponent* tile)
{
    if (const auto position = find (tile))
    {
        remove (*position);
        sendChangeMessage();
    }
}

// One message however many nodes go. A node listed twice is not found the second time, since
// remove() has taken it out of the lookup, so it is not counted as removed twice.
void SceneItemSelection::deselect (const std::vector<juce::ValueTree>& nodes)
{
    auto any = false;

    for (const auto& node : nodes)
        if (const auto position = find (node))
        {
            remove (*position);
            any = true;
        }

    if (any)
        sendChangeMessage();
}

void SceneItemSelection::selectOnly (SelectableComponent* tile)
{
    if (tile == nullptr)
        return;

    // Selected alone already: it holds its entry from now on.
    if (getNumSelected() == 1)
        if (const auto position = find (tile))
        {
            // The members stay the same, so the entry is just pointed at this tile and no message
            // is sent.
            entries[*position].tile = tile;
            byTile[tile] = *position;
            return;
        }

    clear();
    add ({ nodeOf (tile), tile });
    sendChangeMessage();
}

// Entries that are marked deselected but still in the list are dropped here too.
void SceneItemSelection::deselectAll()
{
    if (getNumSelected() == 0 && entries.empty())
        return;

    clear();
    sendChangeMessage();
}

// Makes the selection equal to the wanted entries while keeping the order of those already
// selected; new ones follow in wanted order. With A, B, C selected and D, C, A wanted, the result
// is A, C, D and one message goes out. Wanting C, A, B leaves A, B, C and sends none.
void SceneItemSelection::setTo (const std::vector<Entry>& wanted)
{
    // What is wanted, found by node, or by tile for a tile of no node; a node or tile wanted twice counts once.
    std::unordered_map<juce::int64, std::vector<size_t>> wantedByNode;
    std::unordered_map<const SelectableComponent*, size_t> wantedByTile;
    // For each wanted entry, first marks its first mention and taken marks that it was selected
    // before. What is first and not taken is new.
    std::vector<bool> first (wanted.size(), false), taken (wanted.size(), false);

    for (size_t i = 0; i < wanted.size(); ++i)
    {
        if (const auto& node = wanted[i].node; node.isValid())
        {
            auto& same = wantedByNode[nodeIdOf (node)];

            if (std::none_of (same.begin(), same.end(), [&] (size_t j) { return wanted[j].node == node; }))
            {
                same.push_back (i);
                first[i] = true;
            }
        }
        else if (auto* tile = wanted[i].tile.getComponent())
        {
            // emplace() reports false when the tile is already there, so a repeat is not marked
            // first. An entry with neither a valid node nor a living tile is not marked at all and
            // drops out.
            first[i] = wantedByTile.emplace (tile, i).second;
        }
    }

    // Finds the wanted entry that matches a selected one. An entry with no node whose tile has
    // been destroyed looks up null, which is not stored in wantedByTile, so it is dropped from the
    // selection.
    const auto findWanted = [&] (const Entry& entry) -> std::optional<size_t>
    {
        if (entry.node.isValid())
        {
            if (const auto same = wantedByNode.find (nodeIdOf (entry.node)); same != wantedByNode.end())
                for (const auto i : same->second)
                    if (wanted[i].node == entry.node)
                        return i;

            return std::nullopt;
        }

        const auto held = wantedByTile.find (entry.tile.getComponent());
        return held != wantedByTile.end() ? std::optional<size_t> (held->second) : std::nullopt;
    };

    // The sizes compared below must count selected entries alone, so the marked ones go first.
    compact();
    std::vector<Entry> result;
    result.reserve (wanted.size());

    for (const auto& entry : entries)
        if (const auto i = findWanted (entry))
        {
            taken[*i] = true;
            // A living tile already recorded is kept; otherwise the wanted entry supplies one,
            // possibly null.
            result.push_back ({ entry.node, entry.tile != nullptr ? entry.tile : wanted[*i].tile });
        }

    // Must be taken before new entries are appended. With A, B selected and B, C wanted, result
    // holds 1 entry here against 2, but 2 against 2 at the end, so comparing only at the end would
    // miss the exchange.
    const auto changedMembers = result.size() != entries.size();

    for (size_t i = 0; i < wanted.size(); ++i)
        if (first[i] && ! taken[i])
            result.push_back (wanted[i]);

    const auto changed = changedMembers || result.size() != entries.size();
    // Rebuilt even when the members are the same, as an entry may have gained a tile.
    clear();

    for (const auto& entry : result)
        add (entry);

    if (changed)
        sendChangeMessage();
}

// Drops just the lookup by tile. The entry stays, so the node remains selected after its tile goes
// and is found again by node when it gets another.
void SceneItemSelection::forget (const SelectableComponent* tile) { byTile.erase (tile); }

// Does the work put off by remove(), in one pass on the next read: after 300 of 1000 entries are
// deselected, the 700 left are numbered anew once. The selection seen from outside does not
// change, which is why this is const.
void SceneItemSelection::compact() const
{
    if (numDeselected == 0)
        return;

    std::vector<Entry> kept;
    kept.reserve (entries.size() - numDeselected);

    for (size_t i = 0; i < entries.size(); ++i)
        if (! deselected[i])
            kept.push_back (std::move (entries[i]));

    // clear() resets the marks and lookups, and add() then gives each kept entry its new position
    // in the old order.
    auto& self = const_cast<SceneItemSelection&> (*this);
    self.clear();

    for (const auto& entry : kept)
        self.add (entry);
}

//==============================================================================
SceneItems::Edit::Edit (const Engine& engine) : items (UserInterfaceServices::serviceOf<SceneItems> (engine))
{
    // Edits nest by counting: an inner one raises the count to 2 and its end lowers it to 1, so
    // the announcement waits for the outermost.
    if (items != nullptr)
        ++items->openEdits;
}

SceneItems::Edit::~Edit()
{
    // The message is synchronous, so listeners have handled the end of the edit by the time the
    // destructor returns.
    if (items != nullptr && --items->openEdits == 0)
        items->editsEnded.sendSynchronousChangeMessage();
}

//==============================================================================
namespace
{
/** The selected nodes still in a list, in selection order. */
std::vector<juce::ValueTree> selectedNodes (const Engine& engine)
{
    // A list of its own, so callers can clear the selection or take nodes from the tree while they
    // work through it.
    std::vector<juce::ValueTree> nodes;

    if (auto* selection = selectedSceneItems (engine))
        for (const auto& entry : selection->getEntries())
            if (entry.node.getParent().isValid())
                nodes.push_back (entry.node);

    return nodes;
}

/** The selected nodes whose type is one of the given ones. */
juce::Array<juce::ValueTree> selectedTreesOfType (const Engine& engine, std::initializer_list<juce::Identifier> types)
{
    juce::Array<juce::ValueTree> trees;

    for (const auto& tree : selectedNodes (engine))
        for (const auto& type : types)
            if (tree.hasType (type))
                trees.add (tree);

    return trees;
}

// Shared by cut and delete. With nothing selected it returns before an undo step is begun.
void deleteSelection (Engine& engine, const juce::String& stepName)
{
    if (getNumSelectedSceneItems (engine) == 0)
        return;

    // Lives until the function returns, so the end of the edit is announced after the removals
    // below.
    const SceneItems::Edit oneEdit (engine);
    auto* undoManager = beginSceneUndoStep (engine, stepName);
    const auto doomed =
        selectedTreesOfType (engine, { IDs::MAPPINGINPUT, IDs::MAPPINGOUTPUT, IDs::SIGNALPROCESSOR, IDs::INSTRUMENT });

    // The nodes are collected above because this empties the selection they come from. Deselecting
    // before the removal means that the selection no longer names nodes that leave the tree.
    deselectAllSceneItems (engine);
    Scene::removeNodes (doomed, undoManager);
}

// Sets one common value rather than flipping each item. Flags on, off, on all become on, since not
// all were; the next call finds all on and turns them off. Selected items of other types are left
// alone.
void toggleFlagOfSelectedItems (Engine& engine, const juce::Identifier& flag, const juce::String& stepName)
{
    const auto trees = selectedTreesOfType (engine, { IDs::MAPPINGOUTPUT, IDs::INSTRUMENT });

    if (trees.isEmpty())
        return;

    auto all = true;

    for (const auto& tree : trees)
        all = all && (bool) tree[flag];

    const SceneItems::Edit oneEdit (engine);
    auto* undoManager = beginSceneUndoStep (engine, stepName);

    for (auto tree : trees)
        tree.setProperty (flag, ! all, undoManager);
}
} // namespace

//==============================================================================
void addSceneItemToSelection (const Engine& engine, SelectableComponent* tile)
{
    if (auto* selection = selectedSceneItems (engine))
        selection->addToSelection (tile);
}

void selectOnlySceneItem (const Engine& engine, SelectableComponent* tile)
{
    if (auto* selection = selectedSceneItems (engine))
        selection->selectOnly (tile);
}

// Leaves a selection of several as it is when the tile belongs to it, so that a menu opened on one
// of them applies to them all.
void selectSceneItemIfNotSelected (const Engine& engine, SelectableComponent* tile)
{
    if (! isSceneItemSelected (engine, tile))
        selectOnlySceneItem (engine, tile);
}

void deselectSceneItem (const Engine& engine, SelectableComponent* tile)
{
    if (auto* selection = selectedSceneItems (engine))
        selection->deselect (tile);
}

bool isSceneItemSelected (const Engine& engine, const SelectableComponent* tile)
{
    auto* selection = selectedSceneItems (engine);
    return selection != nullptr && selection->isSelected (tile);
}

void deselectAllSceneItems (const Engine& engine)
{
    if (auto* selection = selectedSceneItems (engine))
        selection->deselectAll();
}

int getNumSelectedSceneItems (const Engine& engine)
{
    auto* selection = selectedSceneItems (engine);
    return selection != nullptr ? selection->getNumSelected() : 0;
}

SelectableComponent* getSelectedSceneItem (const Engine& engine, int index)
{
    auto* selection = selectedSceneItems (engine);
    return selection != nullptr ? selection->getSelectedItem (index).getComponent() : nullptr;
}

bool isOnlySelectedSceneItem (const Engine& engine, const SelectableComponent* tile)
{
    return getNumSelectedSceneItems (engine) == 1 && isSceneItemSelected (engine, tile);
}

// True for an empty selection, so callers that need an output must also check the count. Entries
// with neither a tile nor a node still in a list are passed over.
bool areAllSelectedSceneItemsMappingOutputs (const Engine& engine)
{
    if (auto* selection = selectedSceneItems (engine))
        for (const auto& entry : selection->getEntries())
            if ((entry.tile != nullptr || entry.node.getParent().isValid()) &&
                ! entry.node.hasType (IDs::MAPPINGOUTPUT))
                return false;

    return true;
}

//==============================================================================
void copySelectedSceneItems (const Engine& engine)
{
    auto* clipboard = sceneItemClipboard (engine);

    if (clipboard == nullptr)
        return;

    // The old contents go even when nothing is selected, so copying an empty selection leaves an
    // empty clipboard.
    clipboard->clear();
    juce::Array<juce::ValueTree> sceneTrees;

    for (const auto& tree : selectedNodes (engine))
    {
        clipboard->add (tree.createCopy());

        // The scene the node's canvas shows: a node out of the view has no tile on it, but is in the scene all the
        // same.
        sceneTrees.addIfNotAlreadyThere (tree.getParent().getParent());
    }

    // Runs after all nodes are on the clipboard, as a cord is taken only if both its ends are
    // there. Nodes thus come before cords in the list, and pasting adds them in that order.
    for (const auto& sceneTree : sceneTrees)
        if (sceneTree.hasType (IDs::SCENE))
            addConnectionsAmongClipboardItems (engine, sceneTree);
}

// With nodes 5 and 7 on the clipboard, a cord from 5 to 7 is copied and one from 7 to 9 is not.
void addConnectionsAmongClipboardItems (const Engine& engine, const juce::ValueTree& sceneTree)
{
    auto* clipboard = sceneItemClipboard (engine);

    if (clipboard == nullptr)
        return;

    // The ids are gathered before any cord is added, so the clipboard is not being walked while it
    // grows.
    std::unordered_set<juce::int64> ids;

    for (const auto& entry : *clipboard)
        ids.insert ((juce::int64) entry.getProperty (IDs::UniqueId, 0));

    for (const auto& cord : sceneTree.getChildWithName (IDs::CONNECTEDNODELIST))
        if (ids.count ((juce::int64) cord[IDs::SourceUniqueId]) > 0 &&
            ids.count ((juce::int64) cord[IDs::DestinationUniqueId]) > 0)
            clipboard->add (cord.createCopy());
}

// The copy has to come first, because deleting clears the selection that it reads.
void cutSelectedSceneItems (Engine& engine)
{
    copySelectedSceneItems (engine);
    deleteSelection (engine, SceneItemUndoSteps::cut);
}

void pasteSceneItems (KorvelEngine& engine)
{
    // Copied again so that the clipboard keeps its own trees: the new ids and the insertion affect
    // these copies, and the same contents can be pasted repeatedly.
    juce::Array<juce::ValueTree> copies;

    if (auto* clipboard = sceneItemClipboard (engine))
        for (const auto& entry : *clipboard)
            copies.add (entry.createCopy());

    Scene::renewUniqueIds (copies, engine.getUniqueIds());

    const SceneItems::Edit oneEdit (engine);
    auto* undoManager = beginSceneUndoStep (engine, SceneItemUndoSteps::paste);
    auto& arrangements = engine.arrangements();
    auto sceneTree = arrangements.getCurrentSceneTree();

    for (const auto& copy : copies)
    {
        const auto type = copy.getType();

        if (type == IDs::SCENE)
        {
            // A scene on the clipboard joins the arrangement, whereas other entries go into the
            // current scene and are skipped if there is none.
            arrangements.getArrangement().addSceneCopy (copy, true, false, undoManager);

            continue;
        }

        // The copies are the paste's own: each goes into the scene as it is, not copied once more.
        if (sceneTree.isValid())
            Scene::addMadeCopy (sceneTree, copy, undoManager);
    }
}

// Works through the clipboard, so it replaces what was copied before. The project is checked
// first, so that a refused call leaves the clipboard as it was.
void duplicateSelectedSceneItems (KorvelEngine& engine)
{
    auto* project = Project::findIn (engine);

    if (project == nullptr || ! project->getTree().hasType (IDs::KORVEL))
        return;

    copySelectedSceneItems (engine);
    pasteSceneItems (engine);
}

void deleteSelectedSceneItems (Engine& engine) { deleteSelection (engine, SceneItemUndoSteps::remove); }

void setColourOfSelectedSceneItems (Engine& engine, juce::uint32 argb)
{
    const SceneItems::Edit oneEdit (engine);
    auto* undoManager = beginSceneUndoStep (engine, SceneItemUndoSteps::colour);
    // Widened from an unsigned value, so the sign bit is not extended: opaque red, 0xffff0000,
    // becomes "ffff0000". Leading zeros are not written.
    const auto text = juce::String::toHexString ((juce::int64) argb);

    for (auto tree : selectedNodes (engine))
        if (tree.hasProperty (IDs::LabelColour))
            tree.setProperty (IDs::LabelColour, text, undoManager);
}

//==============================================================================
void addSceneItemEditItems (juce::PopupMenu& menu, int copy, int cut, int duplicate, int remove)
{
    menu.addItem (copy, "Copy");
    menu.addItem (cut, "Cut");
    menu.addItem (duplicate, "Duplicate");
    menu.addItem (remove, "Delete");
    menu.addSeparator();
}

void addSceneItemColourItems (juce::PopupMenu& menu, const SceneItemMenuIds& ids, ColourPalette& palette)
{
    menu.addItem (ids.copyColour, "Copy Colour");
    menu.addItem (ids.pasteColour, "Paste Colour");
    menu.addSeparator();
    palette.addToMenu (menu, ids.colourSelector, "Colour Selector");
}

// Returns false only when the result matches none of the ids, so a caller can go on to entries of
// its own. Pasting a colour before one was copied changes nothing but still returns true.
bool performSceneItemMenuItem (KorvelEngine& engine, int result, const SceneItemMenuIds& ids, juce::Colour tileColour,
                               const ColourPalette& palette)
{
    if (result == ids.copy)
        copySelectedSceneItems (engine);
    else if (result == ids.cut)
        cutSelectedSceneItems (engine);
    else if (result == ids.duplicate)
        duplicateSelectedSceneItems (engine);
    else if (result == ids.remove)
        deleteSelectedSceneItems (engine);
    else if (result == ids.copyColour)
    {
        if (auto* copied = copiedSceneItemColour (engine))
            *copied = tileColour;
    }
    else if (result == ids.pasteColour)
    {
        // Nothing copied yet: transparent black is no colour to give.
        if (auto* copied = copiedSceneItemColour (engine);
            copied != nullptr && *copied != juce::Colours::transparentBlack)
            setColourOfSelectedSceneItems (engine, copied->getARGB());
    }
    else if (result == ids.colourSelector)
        setColourOfSelectedSceneItems (engine, palette.getSelectedColour().getARGB());
    else
        return false;

    return true;
}

// Mouse drags arrive repeatedly, so a drag already running is not started again. With the empty
// image JUCE uses a snapshot of the tile.
void startDraggingSceneItem (juce::Component& tile, const juce::var& description)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&tile);

    if (container != nullptr && ! container->isDragAndDropActive())
        container->startDragging (description, &tile, juce::ScaledImage(), false);
}

void toggleMuteOfSelectedSceneItems (Engine& engine)
{
    toggleFlagOfSelectedItems (engine, IDs::Mute, SceneItemUndoSteps::mute);
}

void toggleSoloOfSelectedSceneItems (Engine& engine)
{
    toggleFlagOfSelectedItems (engine, IDs::Solo, SceneItemUndoSteps::solo);
}

// The first selected output becomes the group and takes the children of all of them, in selection
// order: outputs with 2, 1 and 3 children give one with 6. The selection is cleared even when it
// holds no output.
void groupSelectedMappingOutputs (Engine& engine, juce::ValueTree sceneTree)
{
    auto outputs = selectedTreesOfType (engine, { IDs::MAPPINGOUTPUT });

    if (! outputs.isEmpty())
    {
        const SceneItems::Edit oneEdit (engine);
        auto* undoManager = beginSceneUndoStep (engine, SceneItemUndoSteps::group);
        juce::Array<juce::ValueTree> pool;

        for (auto& output : outputs)
        {
            // Taking child 0 until none is left keeps the order, as the rest move down each time.
            // A tree can have just one parent, so each child must leave its output before it is
            // appended to the group.
            while (output.getNumChildren() > 0)
            {
                pool.add (output.getChild (0));
                output.removeChild (0, undoManager);
            }
        }

        // The others go with their cords in one pass; the first keeps its place, without its cords.
        Scene::removeConnectionsOfNode (sceneTree, (juce::int64) outputs.getFirst()[IDs::UniqueId], undoManager);
        // With a single output the count is 0 and no node is removed; that output is still renamed
        // and loses its cords.
        Scene::removeNodes ({ outputs.begin() + 1, outputs.size() - 1 }, undoManager);

        auto group = outputs.getFirst();

        for (const auto& device : pool)
            group.appendChild (device, undoManager);

        group.setProperty (IDs::Name, "Group", undoManager);
    }

    deselectAllSceneItems (engine);
}

//==============================================================================
juce::UndoManager* beginSceneUndoStep (Engine& engine, const juce::String& name)
{
    // May be null. Callers pass it on as it is, since ValueTree then makes the change without
    // recording it for undo.
    auto* undoManager = UndoController::getUndoManager (engine);

    if (undoManager != nullptr)
        undoManager->beginNewTransaction (name);

    return undoManager;
}

void copyTreeToSceneItemClipboard (const Engine& engine, const juce::ValueTree& tree)
{
    if (auto* clipboard = sceneItemClipboard (engine))
    {
        clipboard->clear();
        // A copy, so later edits of the tree do not reach the clipboard.
        clipboard->add (tree.createCopy());
    }
}

void clearSceneItemClipboard (const Engine& engine)
{
    if (auto* clipboard = sceneItemClipboard (engine))
        clipboard->clear();
}

//==============================================================================
SelectableComponent::SelectableComponent (const Engine& engine) : sceneItems (sceneItemsOf (engine)) {}

// The reference taken at construction serves here, so no engine is needed. The node stays
// selected; only the link to this tile is dropped.
SelectableComponent::~SelectableComponent()
{
    if (auto* items = sceneItems.get())
        items->selection.forget (this);
}

void SelectableComponent::leaveSceneItemSelection()
{
    if (auto* items = sceneItems.get())
        items->selection.forget (this);
}

// Returns whether the event came from this tile or a component inside it. Shift is tested first
// and toggles, then Command removes, a popup click keeps an existing selection and a plain click
// selects alone. With Alt the selection is unchanged, but the result is still true.
bool SelectableComponent::selectFromMouseEvent (const Engine& engine, const juce::MouseEvent& event)
{
    if (event.eventComponent != this && ! isParentOf (event.eventComponent))
        return false;

    const auto& mods = event.mods;

    if (mods.isShiftDown())
    {
        if (isSceneItemSelected (engine, this))
            deselectSceneItem (engine, this);
        else
            addSceneItemToSelection (engine, this);
    }
    else if (mods.isCommandDown())
    {
        deselectSceneItem (engine, this);
    }
    else if (mods.isPopupMenu())
    {
        selectSceneItemIfNotSelected (engine, this);
    }
    else if (! mods.isAltDown())
    {
        selectOnlySceneItem (engine, this);
    }

    // The parent is repainted, not just this tile, because other tiles may have lost their
    // selection outline.
    if (auto* parent = getParentComponent())
        parent->repaint();

    return true;
}

void paintSceneItemTile (const Engine& engine, juce::Graphics& g, const SelectableComponent& tile, juce::Colour topLeft,
                         juce::Colour bottomRight)
{
    const auto w = (float) tile.getWidth(), h = (float) tile.getHeight();
    g.setGradientFill (juce::ColourGradient (topLeft, 0.0f, 0.0f, bottomRight, w, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);

    if (isSceneItemSelected (engine, &tile))
    {
        g.setColour (getColourForId (ColourIds::accent));
        g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 4.0f, 2.0f);
    }
}

void showSceneItemMenu (KorvelEngine& engine, const SceneItemMenuIds& ids, juce::Colour tileColour)
{
    // Must outlast the menu, since the chosen colour is read from it after the menu has returned
    // its result.
    ColourPalette palette;
    juce::PopupMenu menu;
    addSceneItemEditItems (menu, ids.copy, ids.cut, ids.duplicate, ids.remove);
    addSceneItemColourItems (menu, ids, palette);
    performSceneItemMenuItem (engine, SidebarMenus::show (menu), ids, tileColour, palette);
}
