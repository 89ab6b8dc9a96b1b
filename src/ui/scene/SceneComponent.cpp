/*
 * Keeps the canvas of one scene in step with its ValueTree: the tree callbacks mark what changed,
 * and bringUpToDate() takes it in, at once or when the edit is over. It updates the nodes first,
 * then the cords between them, then the layout, and last selects a node newly made. The layout
 * covers the whole scene, but showTilesInView() gives tiles just to nodes near the visible band,
 * or needed for another reason. The lasso, the numbers and cord drops work from nodes, so they do
 * not depend on tiles. Input handlers and queries bring the canvas up to date before they read the
 * nodes.
 */
#include "ui/scene/SceneComponent.h"

#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "engine/KorvelEngine.h"
#include "model/InputCombination.h"
#include "model/MusicIDs.h"
#include "model/Scene.h"
#include "model/UndoController.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/ThemeColours.h"
#include "ui/scene/PatchCord.h"
#include "ui/scene/SceneEditorIDs.h"
#include "ui/scene/SceneItems.h"
#include "ui/sidebar/DeviceInputDragDescription.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace
{
// A tree without the property gives 0, which is what an empty var reads as.
juce::int64 getId (const juce::ValueTree& tree, const juce::Identifier& property)
{
    return (juce::int64) tree.getProperty (property);
}

const juce::Colour numberGrey { 0xff808080 };
} // namespace

//==============================================================================
SceneComponent::SceneComponent (KorvelEngine& engineToUse, const juce::ValueTree& tree)
    : ClockTimer (engineToUse.getClock()),
      engine (engineToUse),
      sceneTree (tree),
      sceneItems (UserInterfaceServices::serviceOf<SceneItems> (engineToUse))
{
    sceneTree.addListener (this);
    setWantsKeyboardFocus (true);
    addKeyListener (this);
    lasso.setColour (juce::LassoComponent<juce::Component::SafePointer<SelectableComponent>>::lassoOutlineColourId,
                     getColourForId (ColourIds::accent));

    // The service may be absent, so each use of sceneItems tests for null.
    if (auto* items = sceneItems.get())
    {
        // While an edit runs the tree callbacks only mark changes; this message tells the canvas
        // that they can be taken in.
        items->editsEnded.addChangeListener (this);
        items->selection.addChangeListener (this);
    }

    // The canvas has no width yet, so getViewBand() is empty and no tile is made for the view
    // here.
    rebuildTiles();
}

SceneComponent::~SceneComponent()
{
    // The sources of callbacks are cut off before the tiles go, so that none calls into a canvas
    // half taken apart.
    if (auto* items = sceneItems.get())
    {
        items->editsEnded.removeChangeListener (this);
        items->selection.removeChangeListener (this);
    }

    stopWatchingAncestors();
    sceneTree.removeListener (this);
    removeKeyListener (this);
    stopTimer();
    cancelPendingUpdate();
    removeChildComponent (&lasso);

    // Tiles first: their ports are children of this canvas.
    clearTiles();
}

//==============================================================================
void SceneComponent::clearTiles()
{
    for (const auto& node : nodes.takeAll())
        if (node->tile != nullptr)
            tiles.destroy (*node);

    // Without this the typed lists would keep pointers to the tiles just destroyed.
    tiles.refreshLists();
    cords.update ({}, nodes);
    selectedConnection.reset();
    // Makes the next bringUpToDate() build the cords and the layout from the start.
    cordsChanged = layoutNeeded = true;
}

void SceneComponent::rebuildTiles()
{
    // The heavy way, for changes that are not taken in list by list: tiles, selection and cords
    // all start again.
    clearTiles();
    deselectAllSceneItems (engine);
    // A node announced before the rebuild is not selected by it.
    newNode = {};
    bringUpToDate();
    repaint();
}

//==============================================================================
std::optional<SceneComponent::Kind> SceneComponent::kindOfSceneList (const juce::ValueTree& tree) const
{
    // Only a list directly under this scene counts. One of the same type deeper in the tree gives
    // nullopt.
    return tree.getParent() == sceneTree ? SceneCanvasNodes::kindOfList (tree.getType()) : std::nullopt;
}

void SceneComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto type = tree.getType();

    // Tested ahead of the type, so that a new output is announced here and not taken for a mere
    // change of layout.
    if (property == IDs::NODECREATED)
    {
        const auto kind = SceneCanvasNodes::kindOfNode (type);

        if (! kind.has_value())
            return;

        // The scene's model announces a node it has just built, mostly before this canvas hears of the node at all.
        if (! nodes.contains (tree))
            nodes.markChanged (*kind);

        // A new input, output or music tool is selected as it is made: of many made at once, the last.
        if (kind != Kind::processor)
            newNode = tree;

        // The picked cord is let go at once, even if an edit in progress puts bringUpToDate() off.
        if (kind != Kind::instrument)
            selectedConnection.reset();

        changed();
    }
    else if (type == IDs::MAPPINGOUTPUT)
    {
        // The layout depends on an output's number of rows and on whether it is expanded, so a
        // change to the output asks for a new one.
        layoutNeeded = true;
        changed();
    }
    else if (property == IDs::SCENE)
    {
        rebuildTiles();
    }
    else if (property == IDs::SelectAll)
    {
        // The value is not read: the change of the property is itself the request.
        selectAllTiles();
    }
    else if (property == IDs::Valid)
    {
        repaint();
    }
    else if (type == IDs::MAPPINGINPUT && (property == IDs::ToggleMode || property == IDs::Type))
    {
        // Its second port comes or goes: so do the cords from it, tile or not.
        cords.invalidatePlaces();
        repaint();
    }
    else if (property == IDs::UniqueId && nodes.contains (tree))
    {
        // Cords find their ends by it.
        if (const auto kind = SceneCanvasNodes::kindOfNode (type))
        {
            // Marking the list makes bringUpToDate() update the nodes and then the cords, in that
            // order, so the cords look for their ends among the new ids.
            nodes.markChanged (*kind);
            changed();
        }
    }
}

void SceneComponent::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (const auto kind = kindOfSceneList (parent))
    {
        // Taken in when the scene's model announces it has built the node (its tile then meets the node whole), or
        // else once this change is done.
        if (! nodes.contains (child))
        {
            nodes.markChanged (*kind);
            // Only the fallback: if the announcement comes first, bringUpToDate() cancels this
            // call.
            triggerAsyncUpdate();
        }
    }
    else if (parent.hasType (IDs::CONNECTEDNODELIST) && parent.getParent() == sceneTree)
    {
        // A cord added changes no node and no bounds, so only the cords are marked.
        cordsChanged = true;
        selectedConnection.reset();
        changed();
    }
    else if (parent == sceneTree)
    {
        // A list of the scene replaced as a whole.
        nodes.markAllChanged();
        cordsChanged = true;
        changed();
    }
    else if (parent.getType() == IDs::MAPPINGOUTPUT)
    {
        layoutNeeded = true;
        changed();
    }
}

void SceneComponent::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (const auto kind = kindOfSceneList (parent))
    {
        // A node that came and went before an update was never taken in, so there is nothing to
        // take out.
        if (! nodes.contains (child))
            return;

        // The kind is read from the list, because the child no longer has a parent when this is
        // called.
        nodes.markChanged (*kind);

        if (kind != Kind::instrument)
            selectedConnection.reset();
    }
    else if (parent.hasType (IDs::CONNECTEDNODELIST) && parent.getParent() == sceneTree)
    {
        cordsChanged = true;
        selectedConnection.reset();
    }
    else if (parent == sceneTree)
    {
        nodes.markAllChanged();
        cordsChanged = true;
    }
    else if (parent.getType() == IDs::MAPPINGOUTPUT)
    {
        layoutNeeded = true;
    }

    // Also reached when nothing above was marked; bringUpToDate() then returns at once and just
    // the repaint follows.
    changed();
}

void SceneComponent::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (const auto kind = kindOfSceneList (parent))
    {
        nodes.markChanged (*kind);
        changed();
    }
    else if (parent.getType() == IDs::MAPPINGOUTPUT)
    {
        // The tile keeps its own rows in its outputs' order: rebuilding every tile
        // would delete the rows, and the row whose handler made the move, under it.
        layoutNeeded = true;
        changed();
    }
    else
    {
        rebuildTiles();
    }
}

//==============================================================================
bool SceneComponent::isWithinAnEdit() const
{
    // Undo and redo count as an edit: they change the tree in many small steps, and taking in each
    // one would lay the canvas out once for each.
    if (auto* items = sceneItems.get(); items != nullptr && items->isEditing())
        return true;

    auto* undoManager = UndoController::getUndoManager (engine);
    return undoManager != nullptr && undoManager->isPerformingUndoRedo();
}

void SceneComponent::changed()
{
    // The marks set by the caller stay, and are taken in once by the end of the edit or by the
    // asynchronous call, whichever comes first. Fifty nodes added in one edit thus cost one
    // update, not fifty.
    if (isWithinAnEdit())
    {
        triggerAsyncUpdate();
        return;
    }

    bringUpToDate();
    repaint();
}

void SceneComponent::handleAsyncUpdate()
{
    bringUpToDate();
    repaint();
}

void SceneComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* items = sceneItems.get();

    if (items == nullptr)
        return;

    // The async call may have done the work before this message comes, hence the second test.
    if (source == &items->editsEnded && hasChangesToTakeIn())
    {
        bringUpToDate();
        repaint();
    }
    else if (source == &items->selection && ! layingOut)
    {
        // Tiles kept only for the selection go once it lets them go.
        showTilesInView();
    }
}

bool SceneComponent::hasChangesToTakeIn() const
{
    // bringUpToDate() returns early on this, so a new kind of pending change has to be added here
    // too or it would wait for another one to carry it in.
    return nodes.hasChanges() || cordsChanged || layoutNeeded || newNode.isValid();
}

// Takes in what has been marked, in the order in which the parts depend on each other. It costs
// next to nothing when there is nothing to do, so it can be called ahead of each read of the
// nodes.
void SceneComponent::bringUpToDate()
{
    if (bringingUpToDate || ! hasChangesToTakeIn())
        return;

    // The layout and showTilesInView() call back into bringUpToDate(). The flag makes those inner
    // calls return, so the steps below never start again half way through.
    const juce::ScopedValueSetter<bool> once (bringingUpToDate, true);
    cancelPendingUpdate();

    if (nodes.hasChanges())
    {
        std::vector<juce::ValueTree> goneNodes;

        for (const auto& gone : nodes.update())
        {
            // The tree is kept beyond the node, since the selection is told about the gone nodes
            // by their trees, in one call for the lot.
            goneNodes.push_back (gone->tree);

            if (gone->tile != nullptr)
                tiles.destroy (*gone);
        }

        // A node taken out of the scene leaves the selection with it.
        if (auto* selection = selectedSceneItems (engine); selection != nullptr && ! goneNodes.empty())
            selection->deselect (goneNodes);

        // Cords may have lost or gained an end, and nodes further down may have moved, so both
        // steps below run as well.
        cordsChanged = layoutNeeded = true;
    }

    if (cordsChanged)
    {
        // Comes after the node update, because the cords look up their ends in nodes.
        cords.update (sceneTree.getChildWithName (IDs::CONNECTEDNODELIST), nodes);
        selectedConnection.reset();
        cordsChanged = false;
    }

    if (layoutNeeded)
        layOut();

    // Comes last, when the node has its bounds and a tile can be placed. newNode is emptied first,
    // so that the node is selected once and no longer counts as a pending change.
    if (const auto made = std::exchange (newNode, {}); made.isValid())
        selectNewNode (made);
}

//==============================================================================
SelectableComponent& SceneComponent::tileOnCanvas (const NodePtr& node)
{
    // Unlike showTilesInView() this does not ask whether the node is in view. The next call of
    // that method may take the tile away again if nothing holds it, so callers should not keep the
    // reference.
    if (node->tile == nullptr)
        tiles.make (node);

    if (! tiles.isOnCanvas (*node))
    {
        tiles.show (*node);
        cords.invalidatePlaces();
    }

    tiles.refreshLists();
    return *node->tile;
}

void SceneComponent::selectNewNode (const juce::ValueTree& tree)
{
    const auto kind = SceneCanvasNodes::kindOfNode (tree.getType());

    if (! kind.has_value())
        return;

    // The lookup by id is the short way. Instruments are searched for by tree, and so is a node
    // whose id leads to a different tree, as when two nodes carry the same id.
    NodePtr node = kind != Kind::instrument ? nodes.findById (getId (tree, IDs::UniqueId)) : nullptr;

    if (node == nullptr || node->tree != tree)
    {
        const auto& list = nodes.get (*kind);
        const auto found = std::find_if (list.begin(), list.end(), [&tree] (const auto& n) { return n->tree == tree; });
        node = found != list.end() ? *found : nullptr;
    }

    if (node == nullptr)
        return;

    // Selected at once, it has its tile wherever the view is; a new tile shows its page at once.
    auto& tile = tileOnCanvas (node);

    if (auto* inspectable = dynamic_cast<Inspectable*> (&tile))
        UserInterfaceServices::service<InspectorContainerComponent> (engine).showInspectable (*inspectable);

    selectAndFocusTile (tile);
}

SceneNodeUIElement* SceneComponent::findNodeUIElement (juce::int64 uniqueId)
{
    // A lookup here can change the canvas, as a node without a tile is given one and shown. An
    // unknown id, or a node without ports, gives nullptr.
    bringUpToDate();
    const auto node = nodes.findById (uniqueId);
    return node != nullptr ? SceneCanvasTiles::elementOf (tileOnCanvas (node), node->kind) : nullptr;
}

//==============================================================================
void SceneComponent::selectAndFocusTile (SelectableComponent& tile)
{
    selectOnlySceneItem (engine, &tile);

    // A component that is not showing cannot take the keyboard focus.
    if (tile.isShowing())
        tile.grabKeyboardFocus();

    repaint();
}

void SceneComponent::setAlphaOfAllNodeTiles (float alpha)
{
    bringUpToDate();
    cords.invalidatePlaces();

    for (const auto kind : SceneCanvasNodes::kindsWithPorts)
    {
        for (const auto& node : nodes.get (kind))
        {
            // Stored in the node as well as set on the tile: a node that scrolls into view later
            // gets its tile from make(), which reads the opacity from here.
            node->opacity = alpha;
            node->opacitySet = true;

            if (node->tile != nullptr)
            {
                node->tile->setAlpha (alpha);
                // The element is used without a null test, so the kinds walked here must be ones
                // for which elementOf() returns one.
                SceneCanvasTiles::elementOf (*node->tile, kind)->setOpacity (alpha);
            }
        }
    }
}

// Lights the start and what can be reached from it downstream along the cords, leaving the opacity
// of other nodes as it was. It walks with a stack of its own instead of recursion, so a long chain
// does not deepen the call stack.
void SceneComponent::highlightConnectedNodeTiles (SceneNodeUIElement& start)
{
    bringUpToDate();
    const Node* first = nodes.findById (start.getUniqueId()).get();

    if (first == nullptr)
        return;

    cords.invalidatePlaces();

    // What each node feeds, found once for the whole walk.
    std::unordered_multimap<const Node*, std::shared_ptr<const Node>> fed;

    // A cord with an end already gone is left out. The map shares ownership of the destinations,
    // so the raw pointers in waiting hold good for the whole walk.
    for (const auto& cord : cords.getAll())
        if (auto source = cord->source.lock())
            if (auto destination = cord->destination.lock())
                fed.emplace (source.get(), std::move (destination));

    std::unordered_set<const Node*> visited;
    std::vector<const Node*> waiting { first };

    while (! waiting.empty())
    {
        const auto* node = waiting.back();
        waiting.pop_back();

        // Makes loops end and joined paths cost nothing extra: if A feeds B and C, and both feed
        // D, then D is put on the stack twice but lit once.
        if (! visited.insert (node).second)
            continue;

        // The cords refer to their ends as const, while the opacity has to be written to the node
        // for tiles made later.
        auto& lit = const_cast<Node&> (*node);
        lit.opacity = 1.0f;
        lit.opacitySet = true;

        if (lit.tile != nullptr)
        {
            lit.tile->setAlpha (1.0f);
            SceneCanvasTiles::elementOf (*lit.tile, lit.kind)->setOpacity (1.0f);
        }

        const auto [from, to] = fed.equal_range (node);

        for (auto it = from; it != to; ++it)
            waiting.push_back (it->second.get());
    }
}

void SceneComponent::highlightConnectionsFrom (SceneNodeUIElement& element)
{
    // Dims first and lights afterwards: the nodes reached go from 0.1 back to 1, and the others
    // with ports stay at 0.1.
    setAlphaOfAllNodeTiles (0.1f);
    highlightConnectedNodeTiles (element);
    resized();
    repaint();
}

void SceneComponent::ungroupMappingOutput (juce::ValueTree outputTree)
{
    // Gathered into a list of their own, so the loop that changes the scene does not walk a tree
    // at the same time.
    juce::Array<juce::ValueTree> outputs;

    for (const auto& output : outputTree)
        outputs.add (output);

    for (const auto& output : outputs)
    {
        // Each output gets a mapping output to itself: a group of three becomes three with one
        // child each.
        juce::ValueTree single (IDs::MAPPINGOUTPUT);
        single.appendChild (output.createCopy(), nullptr);
        Scene::addMappingOutputCopy (sceneTree, single, true, nullptr, engine.getUniqueIds());
    }

    // The group goes last, once copies of its outputs are in the scene.
    Scene::removeMappingInput (outputTree, nullptr);
}

void SceneComponent::selectAllTiles()
{
    bringUpToDate();
    std::vector<SceneItemSelection::Entry> all;

    // Every node, in list order, inputs first; those out of the view are selected without being given tiles.
    for (const auto kind : SceneCanvasNodes::allKinds)
        for (const auto& node : nodes.get (kind))
            all.push_back ({ node->tree, node->tile });

    if (auto* selection = selectedSceneItems (engine))
    {
        selection->deselectAll();
        selection->setTo (all);
    }

    repaint();
}

bool SceneComponent::isEmpty()
{
    bringUpToDate();
    return nodes.isEmpty();
}

// Holds the tiles that exist at the moment, not one for each input of the scene: inputs out of
// view mostly have none. The three getters that follow work the same way, and a later update may
// change what they return.
const juce::Array<MappingInputComponent*>& SceneComponent::getMappingInputTiles()
{
    bringUpToDate();
    return tiles.getInputTiles();
}

const juce::Array<MappingOutputComponent*>& SceneComponent::getMappingOutputTiles()
{
    bringUpToDate();
    return tiles.getOutputTiles();
}

const juce::Array<InstrumentComponent*>& SceneComponent::getInstrumentTiles()
{
    bringUpToDate();
    return tiles.getInstrumentTiles();
}

const juce::Array<SignalProcessorComponent*>& SceneComponent::getSignalProcessorTiles()
{
    bringUpToDate();
    return tiles.getProcessorTiles();
}

const juce::Array<SceneCanvasCords::CordPtr>& SceneComponent::getNodeConnections()
{
    bringUpToDate();
    return cords.getAll();
}

//==============================================================================
SceneLayout SceneComponent::computeLayout() const
{
    // Worked out from the nodes, so those without a tile take up their room too and the height is
    // that of the whole scene. Nothing is changed here, which lets updateCanvasHeight() ask for
    // the height alone.
    SceneLayout::Content content;
    content.width = getWidth();
    content.numInstruments = (int) nodes.get (Kind::instrument).size();
    content.numInputs = (int) nodes.get (Kind::input).size();

    const auto& outputs = nodes.get (Kind::output);
    content.outputs.reserve (outputs.size());

    for (const auto& node : outputs)
    {
        // A tile keeps its own rows; a node without one has a row for each of its outputs.
        const auto* tile = static_cast<const MappingOutputComponent*> (node->tile);
        content.outputs.push_back (
            { tile != nullptr ? (int) tile->getOverviewComponents().size() : node->tree.getNumChildren(),
              (bool) node->tree[IDs::ViewIsExpanded] });
    }

    const auto& processors = nodes.get (Kind::processor);
    content.processors.reserve (processors.size());

    for (const auto& node : processors)
    {
        // A tile being dragged is where the pointer has taken it.
        const auto* tile = static_cast<const SignalProcessorComponent*> (node->tile);
        // Without a tile, yPosition is the place that hide() or destroy() saved when the last one
        // was taken away.
        content.processors.push_back (
            { tile != nullptr ? tile->getYPosition() : node->yPosition, node->numReceivePorts, node->numSendPorts });
    }

    return SceneLayout::compute (content);
}

void SceneComponent::layOut()
{
    // Setting its own height below lays the canvas out again, with the same result.
    if (layingOut)
        return;

    const juce::ScopedValueSetter<bool> once (layingOut, true);
    // Cleared before the work begins, so that a change marked in the course of it is not wiped out
    // at the end.
    layoutNeeded = false;
    const auto layout = computeLayout();

    nodes.place (Kind::instrument, layout.instruments);
    nodes.place (Kind::input, layout.inputs);
    nodes.place (Kind::output, layout.outputs);
    nodes.place (Kind::processor, layout.processors);
    dropPlaceholderY = layout.dropPlaceholderY;
    cords.invalidatePlaces();

    if (getHeight() != layout.canvasHeight)
        setSize (getWidth(), layout.canvasHeight);

    // Comes after the new height is set, because getViewBand() cuts the band to it, and after the
    // nodes are placed, because tiles are found by their bounds.
    showTilesInView();
}

void SceneComponent::resized()
{
    // May already have laid out. The call below still runs, since with nothing marked a new width
    // alone calls for a new layout.
    bringUpToDate();
    layOut();
}

void SceneComponent::updateCanvasHeight()
{
    bringUpToDate();

    // Setting a new height lays out once more, with the same result.
    setSize (getWidth(), computeLayout().canvasHeight);
}

juce::Range<int> SceneComponent::getViewBand() const
{
    // A canvas not given its size yet shows nothing: one being made, or the area's canvas of a scene not current.
    if (getWidth() <= 0)
        return {};

    // With no parent there is nothing to cut the view by, so a fixed height from the top stands in
    // for it.
    if (getParentComponent() == nullptr)
        return { 0, viewHeightOffScreen };

    // The canvas of a scene not current, kept hidden until its scene is.
    if (! isVisible())
        return {};

    // Cut by each ancestor in turn, in the canvas's own coordinates. A parent that shows rows 300
    // to 900 leaves a band 600 high, which the expansion at the end turns into -300 to 1500. A
    // start below 0 does no harm, as it is only used to search.
    juce::Range<int> band (0, getHeight());

    for (auto* around = getParentComponent(); around != nullptr; around = around->getParentComponent())
    {
        const auto area = getLocalArea (around, around->getLocalBounds());
        band = band.getIntersectionWith ({ area.getY(), area.getBottom() });
    }

    if (band.isEmpty())
        return {};

    // A screen more above and below: a scroll of a few steps finds its tiles made.
    return band.expanded (band.getLength());
}

std::vector<const juce::Component*> SceneComponent::findTilesThatMustStay() const
{
    // The focused tile, or the one whose child has the focus: the focus would leave with it.
    std::vector<const juce::Component*> staying;

    // The focus may sit in a text field deep inside a tile, so the whole chain above it is listed.
    // Components in it that are not tiles simply match none later.
    for (auto* around = juce::Component::getCurrentlyFocusedComponent(); around != nullptr;
         around = around->getParentComponent())
        staying.push_back (around);

    // The inspected tile: its page would close with it.
    if (auto* area = UserInterfaceServices::serviceOf<InspectorContainerComponent> (engine))
        if (auto* inspected = dynamic_cast<const juce::Component*> (area->getCurrentInspectable()))
            staying.push_back (inspected);

    return staying;
}

// Matches the tiles to the view, kind by kind: nodes near it get theirs, tiles no longer needed
// are hidden or destroyed, and those on the canvas are placed. It works from the present state and
// not from what changed, so it can be called after a scroll, a layout or a new selection alike.
void SceneComponent::showTilesInView()
{
    // The view moved in the middle of an edit: the tiles are given to the nodes as they are now.
    bringUpToDate();
    const auto band = getViewBand();

    // While a button is held, a drag runs or a menu is open, the tiles they act on stay.
    const auto mayTake = ! isMouseButtonDown (true) && ! isDragAndDropActive() &&
                         juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
    // Collected once, before any tile is touched. A tile in this list is spared even if its node
    // is out of view and not selected.
    const auto staying = findTilesThatMustStay();
    const auto* selection = selectedSceneItems (engine);

    for (const auto kind : { Kind::instrument, Kind::input, Kind::output, Kind::processor })
    {
        std::unordered_set<const Node*> shown;

        if (! band.isEmpty())
        {
            for (const auto& node : nodes.findShownBetween (kind, band))
            {
                if (node->tile == nullptr)
                    tiles.make (node);

                if (! tiles.isOnCanvas (*node))
                    tiles.show (*node);

                shown.insert (node.get());
            }
        }

        // destroy() and hide() leave this list as it is, so tiles can go while it is walked.
        // Emptied entries stay until the refresh at the end.
        for (const auto& node : tiles.withTiles (kind))
        {
            if (node->tile == nullptr || shown.count (node.get()) > 0)
                continue;

            // A tile spared here stays on the canvas, out of view, and is judged again at the next
            // call.
            if (mayTake && std::find (staying.begin(), staying.end(), node->tile) == staying.end())
            {
                // A tile selected by itself stays with the selection, off the canvas, where it costs no placing.
                if (selection == nullptr || ! selection->holds (node->tile))
                    tiles.destroy (*node);
                else if (tiles.isOnCanvas (*node))
                    tiles.hide (*node);
            }
        }

        // Goes over the tiles that were there before as well as the new ones, since a layout may
        // have moved their nodes.
        for (const auto& node : tiles.withTiles (kind))
            if (tiles.isOnCanvas (*node))
                tiles.place (*node);
    }

    // Done once for the four kinds together; up to this point the typed lists may still name tiles
    // destroyed above.
    tiles.refreshLists();
    cords.invalidatePlaces();
}

// A viewport scrolls by moving the component it shows, so scrolling is heard of here. During a
// layout the call is left out, as layOut() ends with it.
void SceneComponent::moved()
{
    if (! layingOut)
        showTilesInView();
}

// Hiding the canvas makes the band empty, so tiles that nothing else holds are given up; showing
// it again makes those in view afresh.
void SceneComponent::visibilityChanged()
{
    if (! layingOut)
        showTilesInView();
}

void SceneComponent::parentHierarchyChanged()
{
    // A change at any level above may bring in other ancestors, so the whole chain is watched
    // anew.
    watchAncestors();

    // Taken out of its window, it is mostly about to go: its tiles are not made again for that.
    if (! layingOut && getParentComponent() != nullptr)
        showTilesInView();
}

// A parent that is moved or resized can show more or less of the canvas without moving the canvas
// itself.
void SceneComponent::componentMovedOrResized (juce::Component&, bool, bool)
{
    if (! layingOut)
        showTilesInView();
}

void SceneComponent::componentParentHierarchyChanged (juce::Component&) { parentHierarchyChanged(); }

void SceneComponent::componentBeingDeleted (juce::Component& component) { component.removeComponentListener (this); }

void SceneComponent::watchAncestors()
{
    // Ancestors the canvas no longer lies in would otherwise go on calling it.
    stopWatchingAncestors();

    for (auto* around = getParentComponent(); around != nullptr; around = around->getParentComponent())
    {
        around->addComponentListener (this);
        watchedAncestors.emplace_back (around);
    }
}

void SceneComponent::stopWatchingAncestors()
{
    for (auto& around : watchedAncestors)
        if (around != nullptr)
            around->removeComponentListener (this);

    watchedAncestors.clear();
}

//==============================================================================
void SceneComponent::paintOverChildren (juce::Graphics& g)
{
    // An edit still being taken in is drawn once it has been.
    if (hasChangesToTakeIn())
        triggerAsyncUpdate();

    if (draggingCord)
    {
        // dragPatchCord() sets the refusal anew at each move, so the colour follows what a release
        // at the pointer would do.
        g.setColour (getColourForId (cordRefusal.isEmpty() ? ColourIds::accent : ColourIds::error));
        strokePatchCord (g, createPatchCordPath (cordLine.toFloat()), 2.0f);
    }

    paintTileNumbers (g);

    // The cord picked: of those within 10 of the press, the last of those each nearer than all before it.
    auto pick = cords.pickNear (selectionPoint);
    // The pick happens during painting: mouseDown() just notes the point and asks for a repaint.
    // The delete key therefore acts on the cord chosen by the last paint.
    selectedConnection = pick.picked;
    const auto clip = g.getClipBounds();
    cords.paint (g, { clip.getY(), clip.getBottom() }, pick.lit, getColourForId (ColourIds::accent));

    if (dropPlaceholderShown)
        paintDropPlaceholder (g);

    if (draggingCord && cordRefusal.isNotEmpty())
        paintPatchCordRefusal (g);
}

void SceneComponent::paintTileNumbers (juce::Graphics& g)
{
    const auto clip = g.getClipBounds();
    // Limits the work to the rows being redrawn. As nodes are searched and not tiles, a number is
    // drawn even where no tile is on the canvas.
    const juce::Range<int> band (clip.getY(), clip.getBottom());
    g.setFont (juce::Font (12.0f));

    for (const auto& node : nodes.findBetween (Kind::output, band))
    {
        const auto bounds = node->bounds;
        g.setColour (numberGrey);
        // Counted from 1, just as timerCallback() reads the digits typed: the output at index 0 is
        // shown as 1 and reached by typing 1.
        g.drawText (juce::String (node->index + 1), bounds.getRight(), bounds.getY(), numberBoxWidth,
                    bounds.getHeight(), juce::Justification::centred, false);
    }

    for (const auto& node : nodes.findBetween (Kind::input, band))
    {
        const auto bounds = node->bounds;
        // An input without the combination child counts as not valid: the invalid tree gives an
        // empty var, which is false.
        const auto valid = (bool) node->tree.getChildWithName (IDs::INPUTCOMBINATION)[IDs::Valid];

        if (valid)
        {
            g.setColour (numberGrey);
        }
        else
        {
            g.setColour (juce::Colour (0xffff0000));
            // The box leaves 4 free above and below: a tile 60 high gets one of 52. For a tile
            // lower than 8 the height is held at 0 instead of going negative.
            g.fillRect (bounds.getX() - 26, bounds.getY() + 4, 22, juce::jmax (0, bounds.getHeight() - 8));
            g.setColour (juce::Colours::white);
        }

        g.drawText (juce::String (node->index + 1), bounds.getX() - numberBoxWidth, bounds.getY(), numberBoxWidth,
                    bounds.getHeight(), juce::Justification::centred, false);
    }
}

void SceneComponent::paintDropPlaceholder (juce::Graphics& g)
{
    juce::Path outline;
    outline.addRoundedRectangle ((float) SceneLayout::sideMargin, (float) dropPlaceholderY,
                                 (float) SceneLayout::columnWidth, (float) SceneLayout::tileHeight, 6.0f, 1.0f);

    juce::Path dashed;
    // Dashes of 3 with gaps of 5 between them.
    const float dashes[] = { 3.0f, 5.0f };
    juce::PathStrokeType (0.5f).createDashedStroke (dashed, outline, dashes, 2);
    // This overload takes 0 to 255, so 76 is about 30 percent. A float argument would be read on a
    // scale of 0 to 1.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 76));
    g.fillPath (dashed);
}

void SceneComponent::paintPatchCordRefusal (juce::Graphics& g)
{
    constexpr int width = 240, height = 52, offset = 14;
    auto box = juce::Rectangle<int> (cordLine.getEndX() + offset, cordLine.getEndY() + offset, width, height);
    // Moves the box back inside the canvas. With a width of 800 and the cord's end at x 700 the
    // box would span 714 to 954, and is shifted to 560 to 800.
    box = box.constrainedWithin (getLocalBounds());

    g.setColour (getColourForId (ColourIds::error));
    g.fillRoundedRectangle (box.toFloat(), 4.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (12.0f));
    g.drawFittedText (cordRefusal, box.reduced (6, 4), juce::Justification::centredLeft, 3);
}

//==============================================================================
void SceneComponent::dragPatchCord (const juce::MouseEvent& event, juce::int64 sourceNode, int sourcePort)
{
    bringUpToDate();
    const auto pointer = event.getEventRelativeTo (this).getPosition();

    // The first call of a drag fixes the source and the start of the line; later calls only move
    // its end. mouseUp() clears the flag and so readies the next drag.
    if (! draggingCord)
    {
        draggingCord = true;
        // The start is the centre of the component the drag began on, not the point pressed.
        const auto portCentre = getLocalArea (event.eventComponent, event.eventComponent->getLocalBounds()).getCentre();
        cordLine.setStart (portCentre);
        cordSourceNode = sourceNode;
        cordSourcePort = sourcePort;
        // Both resets are needed: painting picks a cord again from selectionPoint, and would bring
        // the old one back.
        selectedConnection.reset();
        selectionPoint = {};
    }

    cordLine.setEnd (pointer);

    // The pointer is in the view, where every node has its tile and ports.
    for (const auto kind : { Kind::output, Kind::processor })
        for (const auto& node : tiles.withTiles (kind))
            if (node->element != nullptr)
                node->element->updateReceivePortHover (pointer);

    // An empty text means that nothing near the pointer refuses the cord, which is also the case
    // when there is no port near it.
    cordRefusal = findPatchCordRefusalAt (pointer);
    repaint();
}

juce::String SceneComponent::findPatchCordRefusalAt (juce::Point<int> point)
{
    // A juce::Range leaves out its end, so this reaches from dropRadius + 1 above the point to
    // dropRadius + 1 below it. It only narrows the search; findReceivePortNear() decides what is
    // near enough.
    const juce::Range<int> reach (point.y - SceneLayout::dropRadius - 1, point.y + SceneLayout::dropRadius + 2);

    for (const auto kind : { Kind::output, Kind::processor })
    {
        for (const auto& node : nodes.findBetween (kind, reach))
        {
            if (! SceneCanvasNodes::findReceivePortNear (*node, point).has_value())
                continue;

            // The first refusal is returned. A node that would accept the cord does not end the
            // search, so a refusal by another one near the point still shows.
            if (const auto result = Scene::checkConnection (sceneTree, cordSourceNode, node->uniqueId); result.failed())
                return result.getErrorMessage();
        }
    }

    return {};
}

void SceneComponent::connectPatchCordAt (juce::Point<int> point, Kind kind)
{
    if (cordSourceNode <= 0)
        return;

    const juce::Range<int> reach (point.y - SceneLayout::dropRadius - 1, point.y + SceneLayout::dropRadius + 2);
    // The targets are noted before anything is connected: each new cord changes the scene tree,
    // and its callbacks may bring the canvas up to date in the middle of the walk over the nodes.
    std::vector<std::pair<juce::int64, int>> targets;

    for (const auto& node : nodes.findBetween (kind, reach))
        if (const auto port = SceneCanvasNodes::findReceivePortNear (*node, point))
            targets.emplace_back (node->uniqueId, *port);

    for (const auto& [destination, port] : targets)
    {
        // Begun inside the loop, so that each target gets a step of its own.
        auto* undoManager = beginSceneUndoStep (engine, "Add Connection");

        // A loop is refused here as well; the drag has already shown why.
        Scene::addConnection (sceneTree, cordSourceNode, destination, cordSourcePort, port, undoManager);
    }
}

void SceneComponent::mouseDown (const juce::MouseEvent& event)
{
    bringUpToDate();
    const auto& mods = event.mods;

    // A press that comes from a child component, or one with shift, ctrl or alt held, keeps the
    // selection.
    if (event.eventComponent == this && ! mods.isShiftDown() && ! mods.isCommandDown() && ! mods.isAltDown())
        deselectAllSceneItems (engine);

    selectionPoint = event.getEventRelativeTo (this).position.roundToInt().toFloat();

    if (! mods.isRightButtonDown())
    {
        // What the lasso adds to or toggles against, with shift or ctrl or alt held.
        auto* selection = selectedSceneItems (engine);
        // Copied after the deselection above, so for a plain press on the bare canvas it is empty.
        // dragLasso() works from this copy for the whole drag.
        selectedBeforeLasso = selection != nullptr ? selection->getEntries() : std::vector<SceneItemSelection::Entry>();
        lassoStart = event.getEventRelativeTo (this).getMouseDownPosition();
        // Emptied before the lasso is added, or the area of the last drag could show until this
        // one moves.
        lasso.setBounds ({});
        addChildComponent (lasso);
    }

    repaint();
}

void SceneComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (isLassoActive())
        dragLasso (event.getEventRelativeTo (this));

    repaint();
}

void SceneComponent::dragLasso (const juce::MouseEvent& event)
{
    bringUpToDate();
    // Built from two corners in whichever order, so a drag up or to the left works like one down
    // and to the right.
    const juce::Rectangle<int> area (lassoStart, event.getPosition());
    lasso.setBounds (area);
    lasso.setVisible (true);

    // The lasso may reach past the view: what it takes in there is selected without a tile.
    std::vector<SceneItemSelection::Entry> taken;

    for (const auto kind : SceneCanvasNodes::allKinds)
        for (const auto& node : nodes.findBetween (kind, { area.getY(), area.getBottom() }))
            if (node->bounds.intersects (area))
                taken.push_back ({ node->tree, node->tile });

    // With shift the nodes taken join those selected at the press; with ctrl or alt they toggle against them.
    const auto& mods = event.mods;

    if (mods.isShiftDown() || mods.isCommandDown() || mods.isAltDown())
    {
        // Two selections of its own, used here only to look up whether a node is in them; the
        // engine's selection is not touched until the end.
        SceneItemSelection before, inLasso;
        before.setTo (selectedBeforeLasso);
        inLasso.setTo (taken);
        // If A and B were selected at the press and the lasso covers B and C, shift gives C, A, B,
        // while ctrl or alt gives C, A.
        std::vector<SceneItemSelection::Entry> result;

        for (const auto& entry : taken)
            if (! before.isSelected (entry.node))
                result.push_back (entry);

        for (const auto& entry : selectedBeforeLasso)
            if (mods.isShiftDown() || ! inLasso.isSelected (entry.node))
                result.push_back (entry);

        taken = std::move (result);
    }

    // Worked out afresh at each move from the selection at the press, so a lasso that shrinks lets
    // go of nodes it had taken in.
    if (auto* selection = selectedSceneItems (engine))
        selection->setTo (taken);
}

void SceneComponent::mouseUp (const juce::MouseEvent& event)
{
    bringUpToDate();

    if (draggingCord)
    {
        // Cleared before connecting, so that a repaint set off by the new cord does not draw the
        // dragged line any more.
        draggingCord = false;
        cordRefusal.clear();
        const auto release = event.getEventRelativeTo (this).getPosition();
        // Outputs and processors are handled one after the other: a release near ports of both
        // connects to both.
        connectPatchCordAt (release, Kind::output);
        connectPatchCordAt (release, Kind::processor);

        // The point lies far outside the canvas and so near no port, which ends the hover wherever
        // the drag left one.
        for (const auto kind : SceneCanvasNodes::kindsWithPorts)
            for (const auto& node : tiles.withTiles (kind))
                if (node->element != nullptr)
                    node->element->updateReceivePortHover ({ -1000, -1000 });
    }

    selectedBeforeLasso.clear();
    removeChildComponent (&lasso);
    repaint();
}

//==============================================================================
bool SceneComponent::keyPressed (const juce::KeyPress& key, juce::Component*) { return handleKey (key); }

// Returns true when the key has been used up; false lets it go on to whoever else listens for
// keys.
bool SceneComponent::handleKey (const juce::KeyPress& key)
{
    bringUpToDate();
    const auto mods = key.getModifiers();
    const auto plain = ! mods.isShiftDown() && ! mods.isCommandDown() && ! mods.isAltDown();
    const auto code = key.getKeyCode();

    if (key.isKeyCode (juce::KeyPress::backspaceKey) || key.isKeyCode (juce::KeyPress::deleteKey))
    {
        if (! plain)
            return false;

        // A picked cord goes before the selected tiles: the key then removes the cord alone and
        // the tiles stay.
        if (selectedConnection != nullptr)
        {
            removeSelectedPatchCord();
        }
        else
        {
            deleteSelectedSceneItems (engine);
            repaint();
        }

        return true;
    }

    auto digit = -1;

    if (code >= '0' && code <= '9')
        digit = code - '0';
    else if (code >= juce::KeyPress::numberPad0 && code <= juce::KeyPress::numberPad9)
        digit = code - juce::KeyPress::numberPad0;

    // Comes before the test for modifiers, so a digit counts whichever of them is held.
    if (digit >= 0)
    {
        // The first digit starts the timer and later ones do not restart it. Typing 1 and 2 before
        // it runs out gives "12", and timerCallback() then connects to output 12.
        if (! outputNumberEntryRunning)
        {
            outputNumberEntryRunning = true;
            startTimer (outputNumberEntryMs);
        }

        typedDigits << digit;
        return true;
    }

    if (! plain)
        return false;

    if (code == '.')
    {
        // A point during number entry chooses send port 1 in place of 0: after 1, 2 and a point,
        // output 12 is fed from port 1. With no entry running it has no effect.
        if (outputNumberEntryRunning)
            typedSendPort = 1;

        return false;
    }

    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code);

    if (letter == 'm')
    {
        toggleMuteOfSelectedSceneItems (engine);
        return true;
    }

    if (letter == 's')
    {
        toggleSoloOfSelectedSceneItems (engine);
        return true;
    }

    return false;
}

void SceneComponent::removeSelectedPatchCord()
{
    // selectedConnection must not be null here, which handleKey() has tested. The cord holds its
    // ends weakly, so a node gone since the last paint ends the matter.
    const auto source = selectedConnection->source.lock();
    const auto destination = selectedConnection->destination.lock();

    if (source == nullptr || destination == nullptr)
        return;

    auto cordList = sceneTree.getChildWithName (IDs::CONNECTEDNODELIST);

    for (const auto& cord : cordList)
    {
        // The ports are compared as well as the ids, since two nodes may be joined by more than
        // one cord.
        if (getId (cord, IDs::SourceUniqueId) == source->getUniqueId() &&
            getId (cord, IDs::DestinationUniqueId) == destination->getUniqueId() &&
            (int) cord[IDs::SourcePortNumber] == selectedConnection->sourcePort &&
            (int) cord[IDs::DestinationPortNumber] == selectedConnection->destinationPort)
        {
            auto* undoManager = beginSceneUndoStep (engine, "Remove Patch Cord");

            // Returns straight after the removal, because the loop is walking the very list that
            // was changed. By then the tree callback has also reset selectedConnection.
            cordList.removeChild (cord, undoManager);
            return;
        }
    }
}

void SceneComponent::timerCallback()
{
    // The timer would otherwise repeat. Number entry is to end once, after the first digit's wait.
    stopTimer();
    bringUpToDate();
    outputNumberEntryRunning = false;

    const auto number = typedDigits.getIntValue();
    const auto& outputs = nodes.get (Kind::output);

    // A lone 0, or a number past the last output, connects nothing; the digits are cleared below
    // all the same.
    if (number >= 1 && number <= (int) outputs.size())
    {
        // The id is taken out of the node now, as the connections made below can lead to an update
        // of the nodes.
        const auto outputId = outputs[(size_t) number - 1]->uniqueId;

        if (auto* selection = selectedSceneItems (engine))
        {
            // Collected before connecting, so the entries are not being walked while the scene
            // changes. Selected items that are not inputs, or no longer have a parent, are left
            // out.
            std::vector<juce::int64> inputs;

            for (const auto& entry : selection->getEntries())
                if (entry.node.hasType (IDs::MAPPINGINPUT) && entry.node.getParent().isValid())
                    inputs.push_back (getId (entry.node, IDs::UniqueId));

            for (const auto input : inputs)
            {
                // One undo step for each input: with three inputs selected, undoing once takes
                // back the last of the three cords.
                auto* undoManager = beginSceneUndoStep (engine, "Add Connection");
                Scene::addConnection (sceneTree, input, outputId, typedSendPort, 0, undoManager);
            }
        }
    }

    // Back to the first send port, so that a point typed in this entry does not carry over to the
    // next.
    typedSendPort = 0;
    typedDigits.clear();
}

//==============================================================================
bool SceneComponent::isDeviceInputDescription (const juce::var& description)
{
    return DeviceInputDragDescription::isDeviceInput (description);
}

void SceneComponent::showDropPlaceholder (const SourceDetails& details, bool shouldBeShown)
{
    if (! isDeviceInputDescription (details.description))
        return;

    dropPlaceholderShown = shouldBeShown;
    resized();
    repaint();
}

void SceneComponent::itemDragEnter (const SourceDetails& details) { showDropPlaceholder (details, true); }
void SceneComponent::itemDragExit (const SourceDetails& details) { showDropPlaceholder (details, false); }

void SceneComponent::itemDropped (const SourceDetails& details)
{
    bringUpToDate();
    const auto& description = details.description;
    const auto position = details.localPosition;

    if (description.toString() == "MappingInputComponent" && ! description.isArray())
    {
        // Inputs are reordered by a drop in the left half of the canvas and outputs by one in the
        // right half. A drop on the wrong side is ignored.
        if (position.x < getWidth() / 2)
            reorderTiles (Kind::input, IDs::MAPPINGINPUTLIST, details.sourceComponent.get(), position.y);
    }
    else if (description.toString() == "MappingOutputComponent" && ! description.isArray())
    {
        if (position.x > getWidth() / 2)
            reorderTiles (Kind::output, IDs::MAPPINGOUTPUTLIST, details.sourceComponent.get(), position.y);
    }
    else if (isDeviceInputDescription (description))
    {
        // A device gone meanwhile adds nothing; the placeholder goes either way.
        showDropPlaceholder (details, false);
        dropDeviceInput (*description.getArray());
    }
}

void SceneComponent::reorderTiles (Kind kind, const juce::Identifier& listType, juce::Component* dragged, int y)
{
    const auto& list = nodes.get (kind);
    auto from = -1;

    // The dragged component is known by its tile, and the search goes through nodes that have one;
    // showTilesInView() takes none away while a drag runs.
    for (const auto& node : tiles.withTiles (kind))
        if (node->tile == dragged)
            from = node->index;

    // The tiles run down the column in list order: the last whose top is at or above y.
    const auto after = std::upper_bound (list.begin(), list.end(), y,
                                         [] (int level, const auto& node) { return level < node->bounds.getY(); });
    // With tops at 10, 80 and 150, a drop at 100 gives 1. A drop at 5 lies above the first and
    // gives -1, which is ignored below.
    const auto to = (int) (after - list.begin()) - 1;

    if (from < 0 || to < 0 || from == to)
        return;

    // Reordering is not an undo step: the tiles follow the child-order notification.
    sceneTree.getChildWithName (listType).moveChild (from, to, nullptr);
}

void SceneComponent::dropDeviceInput (const juce::Array<juce::var>& values)
{
    // Entries 1 to 3 are read by position, without a check of the array's length, so it must hold
    // at least four values.
    const auto deviceId = (int) values.getReference (1);
    const auto inputType = (int) values.getReference (2);
    const auto inputId = values.getReference (3).toString();

    if (inputId.isEmpty())
        return;

    const auto device = engine.devices().getDeviceTreeWithUniqueId (deviceId);

    // Tested before the undo step is begun, so that a drop that adds nothing does not begin one.
    if (! device.isValid())
        return;

    auto* undoManager = beginSceneUndoStep (engine, "Add Mapping Input");

    // The input is made first and its combination filled in afterwards, as the device's input is
    // added to a child of the new tree.
    const auto input = Scene::createMappingInput (sceneTree, undoManager);
    auto combination = input.getChildWithName (IDs::INPUTCOMBINATION);

    if (combination.isValid())
        InputCombination::addInputToTree (engine.devices(), combination, deviceId, device[IDs::DeviceType].toString(),
                                          inputId, inputType);
}
