#include "ui/scene/SceneComponent.h"

#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "engine/KorvelEngine.h"
#include "model/InputCombination.h"
#include "model/MusicIDs.h"
#include "model/Scene.h"
#include "model/UndoController.h"
#include "platform/TerminationRequests.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/ThemeColours.h"
#include "ui/scene/PatchCord.h"
#include "ui/scene/SceneEditorIDs.h"
#include "ui/scene/SceneItemSelection.h"
#include "ui/sidebar/DeviceInputDragDescription.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace
{
juce::int64 getId (const juce::ValueTree& tree, const juce::Identifier& property)
{
    return (juce::int64) tree.getProperty (property);
}

/** Toggles and gates send on a mapping input's second port; movements never do. */
bool sendsOnSecondPort (const juce::ValueTree& input)
{
    return (int) input[IDs::ToggleMode] != 0 && (int) input[IDs::Type] != 1;
}

/** Cords are stroked up to 4 wide: a band this much taller than a cord's ends holds all of it. */
constexpr int cordOverhang = 3;

const juce::Colour numberGrey { 0xff808080 };
} // namespace

//==============================================================================
SceneComponent::SceneComponent (KorvelEngine& engineToUse, const juce::ValueTree& tree)
    : ClockTimer (engineToUse.getClock()),
      engine (engineToUse),
      sceneTree (tree)
{
    sceneTree.addListener (this);
    setWantsKeyboardFocus (true);
    addKeyListener (this);
    lasso.setColour (juce::LassoComponent<juce::Component::SafePointer<SelectableComponent>>::lassoOutlineColourId,
                     getColourForId (ColourIds::accent));
    rebuildTiles();
}

SceneComponent::~SceneComponent()
{
    stopWatchingAncestors();
    sceneTree.removeListener (this);
    removeKeyListener (this);
    stopTimer();
    removeChildComponent (&lasso);

    // Tiles first: their ports are children of this canvas.
    clearTiles();
}

//==============================================================================
void SceneComponent::clearTiles()
{
    // Taken off the canvas from the last child on, each at once; a tile that took itself off as it went would search
    // the canvas's children for itself, for every one of hundreds.
    for (int i = getNumChildComponents(); --i >= 0;)
        if (getChildComponent (i) != &lasso)
            removeChildComponent (i);

    connections.clear();
    selectedConnection.reset();
    cordPlaces.clear();
    cordsPlaced = false;
    nodesById.clear();
    nodesByIdBuilt = false;

    for (auto* list : { &inputNodes, &outputNodes, &instrumentNodes, &processorNodes })
    {
        list->withTiles.clear();
        list->nodes.clear();
        list->placesBuilt = false;
    }

    inputTiles.clear();
    outputTiles.clear();
    instrumentTiles.clear();
    processorTiles.clear();
}

void SceneComponent::rebuildTiles()
{
    clearTiles();
    deselectAllSceneItems (engine);

    {
        const juce::ScopedValueSetter<bool> oneLayout (rebuilding, true);

        for (const auto& input : sceneTree.getChildWithName (IDs::MAPPINGINPUTLIST))
            addMappingInputComponent (input, false);

        for (const auto& output : sceneTree.getChildWithName (IDs::MAPPINGOUTPUTLIST))
            addMappingOutputComponent (output, false);

        for (const auto& processor : sceneTree.getChildWithName (IDs::SIGNALPROCESSORLIST))
        {
            // The program is ending: the rest of a large scene would only be taken down again.
            if (TerminationRequests::isRequested())
                break;

            addSignalProcessorComponent (processor);
        }

        for (const auto& connection : sceneTree.getChildWithName (IDs::CONNECTEDNODELIST))
            addNodeConnection (connection);

        for (const auto& instrument : sceneTree.getChildWithName (IDs::INSTRUMENTLIST))
            addInstrumentComponent (instrument, false);
    }

    layOut();
    repaint();
}

SceneComponent::NodeList& SceneComponent::listOf (Kind kind)
{
    switch (kind)
    {
        case Kind::input: return inputNodes;
        case Kind::output: return outputNodes;
        case Kind::instrument: return instrumentNodes;
        case Kind::processor: break;
    }

    return processorNodes;
}

std::shared_ptr<SceneComponent::Node> SceneComponent::makeNode (Kind kind, const juce::ValueTree& tree) const
{
    auto node = std::make_shared<Node>();
    node->tree = tree;
    node->uniqueId = getId (tree, IDs::UniqueId);

    // As the tiles make their ports: an input sends on two, an output receives on one, a processor has its own.
    if (kind == Kind::input)
        node->numSendPorts = 2;
    else if (kind == Kind::output)
        node->numReceivePorts = 1;
    else if (kind == Kind::processor)
    {
        node->numReceivePorts = juce::jmax (0, (int) tree[IDs::NumReceivePorts]);
        node->numSendPorts = juce::jmax (0, (int) tree[IDs::NumSendPorts]);
        node->yPosition = (int) tree[IDs::YPosition];
        node->opaque = (bool) tree[IDs::Active];
    }

    return node;
}

void SceneComponent::addNode (Kind kind, const juce::ValueTree& tree, bool select)
{
    auto node = makeNode (kind, tree);
    auto& nodes = listOf (kind).nodes;
    nodesByIdBuilt = false;

    // A rebuild adds the nodes in their order and lays them out once at its end.
    if (rebuilding)
    {
        nodes.push_back (std::move (node));
        listOf (kind).placesBuilt = false;
        return;
    }

    const auto parent = tree.getParent();
    const auto index = parent.isValid() ? parent.indexOf (tree) : -1;

    if (index >= 0 && index < (int) nodes.size())
        nodes.insert (nodes.begin() + index, node);
    else
        nodes.push_back (node);

    listOf (kind).placesBuilt = false;
    layOut();
    repaint();

    if (select)
    {
        // Selected at once, it has its tile wherever the view is.
        if (node->tile == nullptr)
        {
            giveTile (kind, node);
            refreshTileLists();
        }

        // A new tile shows its page at once; tiles without one are only selected.
        if (auto* inspectable = dynamic_cast<Inspectable*> (node->tile.get()))
            UserInterfaceServices::service<InspectorContainerComponent> (engine).showInspectable (*inspectable);

        selectAndFocusTile (*node->tile);
    }
}

void SceneComponent::addMappingInputComponent (const juce::ValueTree& tree, bool select)
{
    addNode (Kind::input, tree, select);
}

void SceneComponent::addMappingOutputComponent (const juce::ValueTree& tree, bool select)
{
    addNode (Kind::output, tree, select);
}

void SceneComponent::addInstrumentComponent (const juce::ValueTree& tree, bool select)
{
    addNode (Kind::instrument, tree, select);
}

void SceneComponent::addSignalProcessorComponent (const juce::ValueTree& tree)
{
    addNode (Kind::processor, tree, false);
}

void SceneComponent::removeNode (Kind kind, const juce::ValueTree& tree)
{
    auto& nodes = listOf (kind).nodes;

    for (auto i = (int) nodes.size(); --i >= 0;)
    {
        if (nodes[(size_t) i]->tree != tree)
            continue;

        if (nodes[(size_t) i]->tile != nullptr)
            takeTile (kind, *nodes[(size_t) i]);

        nodes.erase (nodes.begin() + i);
        nodesByIdBuilt = false;
        listOf (kind).placesBuilt = false;
        layOut();
        return;
    }
}

void SceneComponent::removeMappingInputComponent (const juce::ValueTree& tree) { removeNode (Kind::input, tree); }
void SceneComponent::removeMappingOutputComponent (const juce::ValueTree& tree) { removeNode (Kind::output, tree); }
void SceneComponent::removeInstrumentComponent (const juce::ValueTree& tree) { removeNode (Kind::instrument, tree); }

void SceneComponent::removeSignalProcessorComponent (const juce::ValueTree& tree)
{
    removeNode (Kind::processor, tree);
}

void SceneComponent::moveNode (Kind kind, int oldIndex, int newIndex)
{
    auto& nodes = listOf (kind).nodes;
    const auto size = (int) nodes.size();

    if (oldIndex != newIndex && juce::isPositiveAndBelow (oldIndex, size))
    {
        const auto to = juce::jmin (newIndex, size - 1);
        auto node = nodes[(size_t) oldIndex];
        nodes.erase (nodes.begin() + oldIndex);
        nodes.insert (nodes.begin() + to, std::move (node));
        listOf (kind).placesBuilt = false;
    }

    layOut();
    repaint();
}

std::vector<std::shared_ptr<SceneComponent::Node>> SceneComponent::findNodesBetween (Kind kind, juce::Range<int> band)
{
    auto& list = listOf (kind);

    if (! list.placesBuilt)
    {
        std::vector<juce::Range<int>> spans;
        spans.reserve (list.nodes.size());

        for (const auto& node : list.nodes)
            spans.emplace_back (node->bounds.getY(), node->bounds.getBottom());

        list.places.build (spans);
        list.placesBuilt = true;
    }

    std::vector<std::shared_ptr<Node>> found;

    for (const auto index : list.places.findOverlapping (band))
        found.push_back (list.nodes[(size_t) index]);

    return found;
}

std::shared_ptr<SceneComponent::Node> SceneComponent::findNode (juce::int64 uniqueId) const
{
    if (! nodesByIdBuilt)
    {
        // As cords have always found their ends: inputs, then processors, then outputs, the first of an id.
        nodesById.clear();

        for (const auto* list : { &inputNodes, &processorNodes, &outputNodes })
            for (const auto& node : list->nodes)
                nodesById.emplace (node->uniqueId, node);

        nodesByIdBuilt = true;
    }

    const auto found = nodesById.find (uniqueId);
    return found != nodesById.end() ? found->second.lock() : nullptr;
}

//==============================================================================
void SceneComponent::addNodeConnection (const juce::ValueTree& connection)
{
    auto source = findNode (getId (connection, IDs::SourceUniqueId));

    if (source == nullptr)
        return;

    auto destination = findNode (getId (connection, IDs::DestinationUniqueId));

    if (destination == nullptr)
        return;

    auto cord = std::make_shared<NodeConnection>();
    cord->source = source;
    cord->destination = destination;
    cord->sourcePort = (int) connection[IDs::SourcePortNumber];
    cord->destinationPort = (int) connection[IDs::DestinationPortNumber];
    connections.add (std::move (cord));
    cordsPlaced = false;
}

void SceneComponent::removeNodeConnection (const juce::ValueTree& connection)
{
    const auto sourceId = getId (connection, IDs::SourceUniqueId);
    const auto destinationId = getId (connection, IDs::DestinationUniqueId);
    const auto sourcePort = (int) connection[IDs::SourcePortNumber];
    const auto destinationPort = (int) connection[IDs::DestinationPortNumber];

    connections.removeIf (
        [&] (const std::shared_ptr<NodeConnection>& cord)
        {
            const auto source = cord->source.lock();
            const auto destination = cord->destination.lock();

            if (source == nullptr || destination == nullptr)
                return true;

            return source->getUniqueId() == sourceId && destination->getUniqueId() == destinationId &&
                   cord->sourcePort == sourcePort && cord->destinationPort == destinationPort;
        });

    cordsPlaced = false;
}

std::shared_ptr<SceneNodeUIElement> SceneComponent::findNodeUIElement (juce::int64 uniqueId)
{
    auto node = findNode (uniqueId);

    if (node == nullptr)
        return {};

    if (node->tile == nullptr)
    {
        const auto type = node->tree.getType();
        giveTile (type == IDs::MAPPINGINPUT    ? Kind::input
                  : type == IDs::MAPPINGOUTPUT ? Kind::output
                                               : Kind::processor,
                  node);
        refreshTileLists();
    }

    // Sharing the tile's ownership, so that whoever holds it holds the tile.
    return { node->tile, node->element };
}

//==============================================================================
void SceneComponent::selectAndFocusTile (SelectableComponent& tile)
{
    selectOnlySceneItem (engine, &tile);

    if (tile.isShowing())
        tile.grabKeyboardFocus();

    repaint();
}

template <typename Visitor>
void SceneComponent::forEachNodeTile (Visitor&& visit) const
{
    for (const auto* list : { &inputNodes, &outputNodes, &processorNodes })
        for (const auto& node : list->withTiles)
            visit (*node->tile, *node->element);
}

void SceneComponent::setAlphaOfAllNodeTiles (float alpha)
{
    cordsPlaced = false;

    for (auto* list : { &inputNodes, &outputNodes, &processorNodes })
    {
        for (auto& node : list->nodes)
        {
            node->opacity = alpha;
            node->opacitySet = true;

            if (node->tile != nullptr)
            {
                node->tile->setAlpha (alpha);
                node->element->setOpacity (alpha);
            }
        }
    }
}

void SceneComponent::highlightConnectedNodeTiles (SceneNodeUIElement& start)
{
    const Node* first = nullptr;

    for (const auto* list : { &inputNodes, &outputNodes, &processorNodes })
        for (const auto& node : list->withTiles)
            if (node->element == &start)
                first = node.get();

    if (first == nullptr)
        first = findNode (start.getUniqueId()).get();

    if (first == nullptr)
        return;

    cordsPlaced = false;

    // What each node feeds, found once for the whole walk.
    std::unordered_multimap<const Node*, std::shared_ptr<const Node>> fed;

    for (const auto& cord : connections)
        if (auto source = cord->source.lock())
            if (auto destination = cord->destination.lock())
                fed.emplace (source.get(), std::move (destination));

    std::unordered_set<const Node*> visited;
    std::vector<const Node*> waiting { first };

    while (! waiting.empty())
    {
        const auto* node = waiting.back();
        waiting.pop_back();

        if (! visited.insert (node).second)
            continue;

        auto& lit = const_cast<Node&> (*node);
        lit.opacity = 1.0f;
        lit.opacitySet = true;

        if (lit.tile != nullptr)
        {
            lit.tile->setAlpha (1.0f);
            lit.element->setOpacity (1.0f);
        }

        const auto [from, to] = fed.equal_range (node);

        for (auto it = from; it != to; ++it)
            waiting.push_back (it->second.get());
    }
}

void SceneComponent::highlightConnectionsFrom (SceneNodeUIElement& element)
{
    setAlphaOfAllNodeTiles (0.1f);
    highlightConnectedNodeTiles (element);
    resized();
    repaint();
}

void SceneComponent::ungroupMappingOutput (juce::ValueTree outputTree)
{
    juce::Array<juce::ValueTree> outputs;

    for (const auto& output : outputTree)
        outputs.add (output);

    for (const auto& output : outputs)
    {
        juce::ValueTree single (IDs::MAPPINGOUTPUT);
        single.appendChild (output.createCopy(), nullptr);
        Scene::addMappingOutputCopy (sceneTree, single, true, nullptr, engine.getUniqueIds());
    }

    Scene::removeMappingInput (outputTree, nullptr);
}

void SceneComponent::selectAllTiles()
{
    deselectAllSceneItems (engine);

    // The selection holds tiles: every node gets one, in or out of the view.
    for (const auto kind : { Kind::input, Kind::output, Kind::instrument, Kind::processor })
    {
        for (const auto& node : listOf (kind).nodes)
        {
            if (node->tile == nullptr)
                giveTile (kind, node);

            addSceneItemToSelection (engine, node->tile.get());
        }
    }

    refreshTileLists();
    repaint();
}

bool SceneComponent::isEmpty() const
{
    return inputNodes.nodes.empty() && outputNodes.nodes.empty() && instrumentNodes.nodes.empty() &&
           processorNodes.nodes.empty();
}

//==============================================================================
SceneLayout SceneComponent::computeLayout() const
{
    SceneLayout::Content content;
    content.width = getWidth();
    content.numInstruments = (int) instrumentNodes.nodes.size();
    content.numInputs = (int) inputNodes.nodes.size();

    content.outputs.reserve (outputNodes.nodes.size());

    for (const auto& node : outputNodes.nodes)
    {
        // A tile keeps its own rows; a node without one has a row for each of its outputs.
        const auto* tile = static_cast<const MappingOutputComponent*> (node->tile.get());
        content.outputs.push_back (
            { tile != nullptr ? (int) tile->getOverviewComponents().size() : node->tree.getNumChildren(),
              (bool) node->tree[IDs::ViewIsExpanded] });
    }

    content.processors.reserve (processorNodes.nodes.size());

    for (const auto& node : processorNodes.nodes)
    {
        // A tile being dragged is where the pointer has taken it.
        const auto* tile = static_cast<const SignalProcessorComponent*> (node->tile.get());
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
    const auto layout = computeLayout();

    const auto place = [] (NodeList& list, const std::vector<juce::Rectangle<int>>& places)
    {
        for (size_t i = 0; i < list.nodes.size(); ++i)
        {
            list.nodes[i]->index = (int) i;
            list.nodes[i]->bounds = places[i];
        }

        list.placesBuilt = false;
    };

    place (instrumentNodes, layout.instruments);
    place (inputNodes, layout.inputs);
    place (outputNodes, layout.outputs);
    place (processorNodes, layout.processors);
    dropPlaceholderY = layout.dropPlaceholderY;
    cordsPlaced = false;

    if (getHeight() != layout.canvasHeight)
        setSize (getWidth(), layout.canvasHeight);

    showTilesInView();
}

void SceneComponent::resized() { layOut(); }

void SceneComponent::updateCanvasHeight()
{
    // Setting a new height lays out once more, with the same result.
    setSize (getWidth(), computeLayout().canvasHeight);
}

juce::Range<int> SceneComponent::getViewBand() const
{
    // A canvas not given its size yet shows nothing: one being made, or the area's canvas of a scene not current.
    if (getWidth() <= 0)
        return {};

    if (getParentComponent() == nullptr)
        return { 0, viewHeightOffScreen };

    // The canvas of a scene not current, kept hidden until its scene is.
    if (! isVisible())
        return {};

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

std::vector<std::shared_ptr<SceneComponent::Node>> SceneComponent::findNodesShownBetween (Kind kind,
                                                                                          juce::Range<int> band)
{
    auto found = findNodesBetween (kind, band);

    if (kind != Kind::processor)
        return found;

    // Processors added from the menu all start at the top, one on another: of those with the same place and ports,
    // only the last (drawn on top, its ports over the others' in the very same places) shows, unless it is see-through.
    struct Place
    {
        int y, height, receives, sends;
        bool operator== (const Place& other) const
        {
            return y == other.y && height == other.height && receives == other.receives && sends == other.sends;
        }
    };

    struct PlaceHash
    {
        size_t operator() (const Place& p) const
        {
            return std::hash<juce::int64>() (((juce::int64) p.y << 32) ^ ((juce::int64) p.height << 16) ^
                                             ((juce::int64) p.receives << 8) ^ (juce::int64) p.sends);
        }
    };

    std::unordered_set<Place, PlaceHash> covered;
    std::vector<std::shared_ptr<Node>> shown;

    for (auto it = found.rbegin(); it != found.rend(); ++it)
    {
        const auto& node = **it;
        const Place place { node.bounds.getY(), node.bounds.getHeight(), node.numReceivePorts, node.numSendPorts };

        if (covered.count (place) > 0)
            continue;

        shown.push_back (*it);

        if (node.opaque)
            covered.insert (place);
    }

    std::reverse (shown.begin(), shown.end());
    return shown;
}

void SceneComponent::showTilesInView()
{
    const auto band = getViewBand();

    // While a button is held, a drag runs or a menu is open, the tiles they act on stay.
    const auto mayTake = ! isMouseButtonDown (true) && ! isDragAndDropActive() &&
                         juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;

    for (const auto kind : { Kind::instrument, Kind::input, Kind::output, Kind::processor })
    {
        auto& list = listOf (kind);
        std::unordered_set<const Node*> shown;

        if (! band.isEmpty())
        {
            for (const auto& node : findNodesShownBetween (kind, band))
            {
                if (node->tile == nullptr)
                    giveTile (kind, node);

                shown.insert (node.get());
            }
        }

        if (mayTake)
        {
            const auto had = list.withTiles;

            for (const auto& node : had)
                if (shown.count (node.get()) == 0 && ! mustKeepTile (*node))
                    takeTile (kind, *node);
        }

        for (const auto& node : list.withTiles)
            placeTile (kind, *node);
    }

    refreshTileLists();
}

bool SceneComponent::mustKeepTile (const Node& node) const
{
    auto* tile = node.tile.get();

    if (isSceneItemSelected (engine, tile) || tile->hasKeyboardFocus (true))
        return true;

    // Its page would close with it.
    auto* area = UserInterfaceServices::serviceOf<InspectorContainerComponent> (engine);
    auto* inspectable = dynamic_cast<Inspectable*> (tile);
    return area != nullptr && inspectable != nullptr && area->getCurrentInspectable() == inspectable;
}

void SceneComponent::giveTile (Kind kind, const std::shared_ptr<Node>& node)
{
    auto& tree = node->tree;

    switch (kind)
    {
        case Kind::input:
        {
            auto tile = std::make_shared<MappingInputComponent> (engine, tree);
            node->element = &tile->getSceneNodeUIElement();
            node->tile = std::move (tile);
            break;
        }
        case Kind::output:
        {
            auto tile = std::make_shared<MappingOutputComponent> (engine, tree);
            node->element = &tile->getSceneNodeUIElement();
            node->tile = std::move (tile);
            break;
        }
        case Kind::processor:
        {
            auto tile = std::make_shared<SignalProcessorComponent> (engine, tree);
            node->element = &tile->getSceneNodeUIElement();
            node->tile = std::move (tile);
            break;
        }
        case Kind::instrument: node->tile = std::make_shared<InstrumentComponent> (engine, tree); break;
    }

    if (node->opacitySet && node->element != nullptr)
    {
        node->tile->setAlpha (node->opacity);
        node->element->setOpacity (node->opacity);
    }

    // Processors overlap: each goes below the tiles of those after it in the list, as they were drawn when made.
    auto zOrder = -1;

    if (kind == Kind::processor)
    {
        const Node* above = nullptr;

        for (const auto& other : processorNodes.withTiles)
            if (other->index > node->index && (above == nullptr || other->index < above->index))
                above = other.get();

        if (above != nullptr)
            zOrder = getIndexOfChildComponent (above->tile.get());
    }

    addChildComponent (*node->tile, zOrder);
    node->tile->setVisible (true);
    listOf (kind).withTiles.push_back (node);
    placeTile (kind, *node);
}

void SceneComponent::takeTile (Kind kind, Node& node)
{
    auto tile = std::move (node.tile);

    // A processor keeps the place its tile was dragged to.
    if (kind == Kind::processor)
        node.yPosition = static_cast<SignalProcessorComponent&> (*tile).getYPosition();

    // Its ports and rows are the canvas's children: they go with it even where someone still holds the tile.
    if (auto* element = node.element)
    {
        for (int i = 0; i < element->getNumReceivePorts(); ++i)
            removeChildComponent (element->getReceivePort (i));

        for (int i = 0; i < element->getNumSendPorts(); ++i)
        {
            removeChildComponent (element->getSendPort (i));
            removeChildComponent (element->getSendIndicator (i));
        }
    }

    if (kind == Kind::output)
        for (const auto& row : static_cast<MappingOutputComponent&> (*tile).getOverviewComponents())
            if (row->getParentComponent() == this)
                removeChildComponent (row.get());

    removeChildComponent (tile.get());
    node.element = nullptr;

    auto& withTiles = listOf (kind).withTiles;
    withTiles.erase (std::remove_if (withTiles.begin(), withTiles.end(),
                                     [&node] (const auto& other) { return other.get() == &node; }),
                     withTiles.end());
}

void SceneComponent::placeTile (Kind kind, Node& node)
{
    auto& tile = *node.tile;

    if (kind == Kind::instrument)
        tile.setVisible (true);

    tile.setBounds (node.bounds);

    if (kind == Kind::output)
    {
        const auto expanded = (bool) node.tree[IDs::ViewIsExpanded];
        const auto& rows = static_cast<MappingOutputComponent&> (tile).getOverviewComponents();

        for (size_t i = 0; i < rows.size(); ++i)
        {
            if (! expanded)
            {
                if (rows[i]->getParentComponent() == this)
                    removeChildComponent (rows[i].get());

                continue;
            }

            addAndMakeVisible (*rows[i]);
            rows[i]->setBounds (SceneLayout::summaryPlace (node.bounds, (int) i));
        }
    }

    if (node.element != nullptr)
        node.element->layoutPorts (*this);
}

template <typename TileType>
void SceneComponent::collectTiles (NodeList& list, juce::Array<std::shared_ptr<TileType>>& tiles)
{
    std::sort (list.withTiles.begin(), list.withTiles.end(),
               [] (const auto& a, const auto& b) { return a->index < b->index; });
    tiles.clearQuick();

    for (const auto& node : list.withTiles)
        tiles.add (std::static_pointer_cast<TileType> (node->tile));
}

void SceneComponent::refreshTileLists()
{
    collectTiles (inputNodes, inputTiles);
    collectTiles (outputNodes, outputTiles);
    collectTiles (instrumentNodes, instrumentTiles);
    collectTiles (processorNodes, processorTiles);
}

void SceneComponent::moved()
{
    if (! layingOut)
        showTilesInView();
}

void SceneComponent::visibilityChanged()
{
    if (! layingOut)
        showTilesInView();
}

void SceneComponent::parentHierarchyChanged()
{
    watchAncestors();

    // Taken out of its window, it is mostly about to go: its tiles are not made again for that.
    if (! layingOut && getParentComponent() != nullptr)
        showTilesInView();
}

void SceneComponent::componentMovedOrResized (juce::Component&, bool, bool)
{
    if (! layingOut)
        showTilesInView();
}

void SceneComponent::componentParentHierarchyChanged (juce::Component&) { parentHierarchyChanged(); }

void SceneComponent::componentBeingDeleted (juce::Component& component) { component.removeComponentListener (this); }

void SceneComponent::watchAncestors()
{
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
    if (draggingCord)
    {
        g.setColour (getColourForId (cordRefusal.isEmpty() ? ColourIds::accent : ColourIds::error));
        strokePatchCord (g, createPatchCordPath (cordLine.toFloat()), 2.0f);
    }

    paintTileNumbers (g);
    paintNodeConnections (g);

    if (dropPlaceholderShown)
        paintDropPlaceholder (g);

    if (draggingCord && cordRefusal.isNotEmpty())
        paintPatchCordRefusal (g);
}

void SceneComponent::paintTileNumbers (juce::Graphics& g)
{
    const auto clip = g.getClipBounds();
    const juce::Range<int> band (clip.getY(), clip.getBottom());
    g.setFont (juce::Font (12.0f));

    for (const auto& node : findNodesBetween (Kind::output, band))
    {
        const auto bounds = node->bounds;
        g.setColour (numberGrey);
        g.drawText (juce::String (node->index + 1), bounds.getRight(), bounds.getY(), numberBoxWidth,
                    bounds.getHeight(), juce::Justification::centred, false);
    }

    for (const auto& node : findNodesBetween (Kind::input, band))
    {
        const auto bounds = node->bounds;
        const auto valid = (bool) node->tree.getChildWithName (IDs::INPUTCOMBINATION)[IDs::Valid];

        if (valid)
        {
            g.setColour (numberGrey);
        }
        else
        {
            g.setColour (juce::Colour (0xffff0000));
            g.fillRect (bounds.getX() - 26, bounds.getY() + 4, 22, juce::jmax (0, bounds.getHeight() - 8));
            g.setColour (juce::Colours::white);
        }

        g.drawText (juce::String (node->index + 1), bounds.getX() - numberBoxWidth, bounds.getY(), numberBoxWidth,
                    bounds.getHeight(), juce::Justification::centred, false);
    }
}

bool SceneComponent::isSendPortActive (const Node& node, int port) const
{
    if (! juce::isPositiveAndBelow (port, node.numSendPorts))
        return false;

    if (node.element != nullptr)
        return node.element->isSendPortActive (port);

    return port != 1 || ! node.tree.hasType (IDs::MAPPINGINPUT) || sendsOnSecondPort (node.tree);
}

std::optional<juce::Point<int>> SceneComponent::sendPortCentre (const Node& node, int port) const
{
    if (node.element != nullptr)
        return node.element->getSendPortCentre (port);

    if (! isSendPortActive (node, port))
        return std::nullopt;

    // Where the tile would place it: the active ports spread along the right edge.
    int placed = 0, before = 0;

    for (int i = 0; i < node.numSendPorts; ++i)
    {
        if (! isSendPortActive (node, i))
            continue;

        before += i < port ? 1 : 0;
        ++placed;
    }

    const auto& b = node.bounds;
    return juce::Point<int> (b.getRight(), SceneLayout::portCentreY (b.getY(), b.getHeight(), placed, before));
}

std::optional<juce::Point<int>> SceneComponent::receivePortCentre (const Node& node, int port) const
{
    if (node.element != nullptr)
        return node.element->getReceivePortCentre (port);

    if (! juce::isPositiveAndBelow (port, node.numReceivePorts))
        return std::nullopt;

    const auto& b = node.bounds;
    return juce::Point<int> (b.getX(), SceneLayout::portCentreY (b.getY(), b.getHeight(), node.numReceivePorts, port));
}

std::optional<int> SceneComponent::findReceivePortNear (const Node& node, juce::Point<int> point) const
{
    if (node.element != nullptr)
        return node.element->findReceivePortNear (point);

    std::vector<juce::Point<int>> centres;

    for (int i = 0; i < node.numReceivePorts; ++i)
        centres.push_back (*receivePortCentre (node, i));

    return SceneLayout::findNearestWithinDropRadius (point, centres);
}

void SceneComponent::placeCords()
{
    if (cordsPlaced)
        return;

    cordPlaces.assign ((size_t) connections.size(), {});
    std::vector<juce::Range<int>> spans ((size_t) connections.size(),
                                         juce::Range<int>::emptyRange (std::numeric_limits<int>::min()));

    // Cords that run the very same way in the same opacity look like one: only the first is drawn (and can be picked),
    // so that cords between processors one on another cost one stroke.
    struct Way
    {
        juce::Point<int> start, end;
        float opacity;
        bool operator== (const Way& other) const
        {
            return start == other.start && end == other.end && opacity == other.opacity;
        }
    };

    struct WayHash
    {
        size_t operator() (const Way& w) const
        {
            return std::hash<juce::int64>() (((juce::int64) w.start.x << 48) ^ ((juce::int64) w.start.y << 32) ^
                                             ((juce::int64) w.end.x << 16) ^ (juce::int64) w.end.y) ^
                   std::hash<float>() (w.opacity);
        }
    };

    std::unordered_set<Way, WayHash> ways;

    for (int i = 0; i < connections.size(); ++i)
    {
        const auto& cord = *connections.getReference (i);
        const auto source = cord.source.lock();
        const auto destination = cord.destination.lock();

        if (source == nullptr || destination == nullptr || ! isSendPortActive (*source, cord.sourcePort))
            continue;

        const auto start = sendPortCentre (*source, cord.sourcePort);
        const auto end = receivePortCentre (*destination, cord.destinationPort);

        if (! start.has_value() || ! end.has_value() || ! ways.insert ({ *start, *end, source->opacity }).second)
            continue;

        // The curve runs level from each end, so it stays between their heights.
        cordPlaces[(size_t) i] = { { start->toFloat(), end->toFloat() }, source.get() };
        spans[(size_t) i] = { juce::jmin (start->y, end->y) - cordOverhang,
                              juce::jmax (start->y, end->y) + cordOverhang + 1 };
    }

    cordIndex.build (spans);
    cordsPlaced = true;
}

void SceneComponent::paintNodeConnections (juce::Graphics& g)
{
    placeCords();

    // The cord picked: of those within 10 of the press, in list order, each nearer than all before it is lit and the
    // last of them is selected. Only cords that reach that near the press can be.
    selectedConnection.reset();
    std::vector<int> lit;
    int best = 100000;
    const auto pressY = juce::roundToInt (selectionPoint.y);

    for (const auto i : cordIndex.findOverlapping ({ pressY - 11, pressY + 12 }))
    {
        const auto& place = cordPlaces[(size_t) i];

        if (place.source == nullptr)
            continue;

        juce::Point<float> nearest;
        createPatchCordPath (place.line).getNearestPoint (selectionPoint, nearest, {}, 0.6f);
        const auto distance = selectionPoint.getDistanceFrom (nearest);

        if (distance < 10.0f && distance < (float) best)
        {
            best = (int) distance;
            selectedConnection = connections[i];
            lit.push_back (i);
        }
    }

    const auto clip = g.getClipBounds();

    for (const auto i : cordIndex.findOverlapping ({ clip.getY(), clip.getBottom() }))
    {
        const auto& place = cordPlaces[(size_t) i];

        if (place.source == nullptr)
            continue;

        const auto highlighted = std::binary_search (lit.begin(), lit.end(), i);
        g.setColour (highlighted ? getColourForId (ColourIds::accent) : juce::Colours::white);
        g.setOpacity (place.source->opacity);
        strokePatchCord (g, createPatchCordPath (place.line), highlighted ? 4.0f : 2.0f);
    }
}

void SceneComponent::paintDropPlaceholder (juce::Graphics& g)
{
    juce::Path outline;
    outline.addRoundedRectangle ((float) SceneLayout::sideMargin, (float) dropPlaceholderY,
                                 (float) SceneLayout::columnWidth, (float) SceneLayout::tileHeight, 6.0f, 1.0f);

    juce::Path dashed;
    const float dashes[] = { 3.0f, 5.0f };
    juce::PathStrokeType (0.5f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 76));
    g.fillPath (dashed);
}

void SceneComponent::paintPatchCordRefusal (juce::Graphics& g)
{
    constexpr int width = 240, height = 52, offset = 14;
    auto box = juce::Rectangle<int> (cordLine.getEndX() + offset, cordLine.getEndY() + offset, width, height);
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
    const auto pointer = event.getEventRelativeTo (this).getPosition();

    if (! draggingCord)
    {
        draggingCord = true;
        const auto portCentre = getLocalArea (event.eventComponent, event.eventComponent->getLocalBounds()).getCentre();
        cordLine.setStart (portCentre);
        cordSourceNode = sourceNode;
        cordSourcePort = sourcePort;
        selectedConnection.reset();
        selectionPoint = {};
    }

    cordLine.setEnd (pointer);

    // The pointer is in the view, where every node has its tile and ports.
    for (const auto* list : { &outputNodes, &processorNodes })
        for (const auto& node : list->withTiles)
            node->element->updateReceivePortHover (pointer);

    cordRefusal = findPatchCordRefusalAt (pointer);
    repaint();
}

juce::String SceneComponent::findPatchCordRefusalAt (juce::Point<int> point)
{
    const juce::Range<int> reach (point.y - SceneLayout::dropRadius - 1, point.y + SceneLayout::dropRadius + 2);

    for (const auto kind : { Kind::output, Kind::processor })
    {
        for (const auto& node : findNodesBetween (kind, reach))
        {
            if (! findReceivePortNear (*node, point).has_value())
                continue;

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
    std::vector<std::pair<juce::int64, int>> targets;

    for (const auto& node : findNodesBetween (kind, reach))
        if (const auto port = findReceivePortNear (*node, point))
            targets.emplace_back (node->uniqueId, *port);

    for (const auto& [destination, port] : targets)
    {
        auto* undoManager = beginSceneUndoStep (engine, "Add Connection");

        // A loop is refused here as well; the drag has already shown why.
        Scene::addConnection (sceneTree, cordSourceNode, destination, cordSourcePort, port, undoManager);
    }
}

void SceneComponent::mouseDown (const juce::MouseEvent& event)
{
    const auto& mods = event.mods;

    if (event.eventComponent == this && ! mods.isShiftDown() && ! mods.isCommandDown() && ! mods.isAltDown())
        deselectAllSceneItems (engine);

    selectionPoint = event.getEventRelativeTo (this).position.roundToInt().toFloat();

    if (! mods.isRightButtonDown())
    {
        addChildComponent (lasso);
        lasso.beginLasso (event.getEventRelativeTo (this), this);
    }

    repaint();
}

void SceneComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (isLassoActive())
        lasso.dragLasso (event.getEventRelativeTo (this));

    repaint();
}

void SceneComponent::mouseUp (const juce::MouseEvent& event)
{
    if (draggingCord)
    {
        draggingCord = false;
        cordRefusal.clear();
        const auto release = event.getEventRelativeTo (this).getPosition();
        connectPatchCordAt (release, Kind::output);
        connectPatchCordAt (release, Kind::processor);

        forEachNodeTile (
            [] (juce::Component&, SceneNodeUIElement& element) {
                element.updateReceivePortHover ({ -1000, -1000 });
            });
    }

    lasso.endLasso();
    removeChildComponent (&lasso);
    repaint();
}

void SceneComponent::findLassoItemsInArea (juce::Array<juce::Component::SafePointer<SelectableComponent>>& results,
                                           const juce::Rectangle<int>& area)
{
    deselectAllSceneItems (engine);
    auto gaveTiles = false;

    for (const auto kind : { Kind::input, Kind::output, Kind::instrument, Kind::processor })
    {
        for (const auto& node : findNodesBetween (kind, { area.getY(), area.getBottom() }))
        {
            if (! node->bounds.intersects (area))
                continue;

            // The lasso may reach past the view: what it takes in is selected, so it needs a tile.
            if (node->tile == nullptr)
            {
                giveTile (kind, node);
                gaveTiles = true;
            }

            results.add (node->tile.get());
            addSceneItemToSelection (engine, node->tile.get());
        }
    }

    if (gaveTiles)
        refreshTileLists();
}

juce::SelectedItemSet<juce::Component::SafePointer<SelectableComponent>>& SceneComponent::getLassoSelection()
{
    if (auto* selection = selectedSceneItems (engine))
        return *selection;

    // The user interface has gone (a window closing late): the lasso selects into a set of this canvas's own.
    noSelection.deselectAll();
    return noSelection;
}

//==============================================================================
bool SceneComponent::keyPressed (const juce::KeyPress& key, juce::Component*) { return handleKey (key); }

bool SceneComponent::handleKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto plain = ! mods.isShiftDown() && ! mods.isCommandDown() && ! mods.isAltDown();
    const auto code = key.getKeyCode();

    if (key.isKeyCode (juce::KeyPress::backspaceKey) || key.isKeyCode (juce::KeyPress::deleteKey))
    {
        if (! plain)
            return false;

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

    if (digit >= 0)
    {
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
    const auto source = selectedConnection->source.lock();
    const auto destination = selectedConnection->destination.lock();

    if (source == nullptr || destination == nullptr)
        return;

    auto cords = sceneTree.getChildWithName (IDs::CONNECTEDNODELIST);

    for (const auto& cord : cords)
    {
        if (getId (cord, IDs::SourceUniqueId) == source->getUniqueId() &&
            getId (cord, IDs::DestinationUniqueId) == destination->getUniqueId() &&
            (int) cord[IDs::SourcePortNumber] == selectedConnection->sourcePort &&
            (int) cord[IDs::DestinationPortNumber] == selectedConnection->destinationPort)
        {
            auto* undoManager = beginSceneUndoStep (engine, "Remove Patch Cord");

            cords.removeChild (cord, undoManager);
            return;
        }
    }
}

void SceneComponent::timerCallback()
{
    stopTimer();
    outputNumberEntryRunning = false;

    const auto number = typedDigits.getIntValue();

    if (number >= 1 && number <= (int) outputNodes.nodes.size())
    {
        const auto outputId = outputNodes.nodes[(size_t) number - 1]->uniqueId;

        if (auto* selection = selectedSceneItems (engine))
            for (const auto& item : *selection)
            {
                auto* input = dynamic_cast<MappingInputComponent*> (item.getComponent());

                if (input == nullptr)
                    continue;

                auto* undoManager = beginSceneUndoStep (engine, "Add Connection");

                Scene::addConnection (sceneTree, input->getSceneNodeUIElement().getUniqueId(), outputId, typedSendPort,
                                      0, undoManager);
            }
    }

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
    const auto& description = details.description;
    const auto position = details.localPosition;

    if (description.toString() == "MappingInputComponent" && ! description.isArray())
    {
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
    const auto& list = listOf (kind);
    auto from = -1;

    for (const auto& node : list.withTiles)
        if (node->tile.get() == dragged)
            from = node->index;

    // The tiles run down the column in list order: the last whose top is at or above y.
    const auto after = std::upper_bound (list.nodes.begin(), list.nodes.end(), y,
                                         [] (int level, const auto& node) { return level < node->bounds.getY(); });
    const auto to = (int) (after - list.nodes.begin()) - 1;

    if (from < 0 || to < 0 || from == to)
        return;

    // Reordering is not an undo step: the tiles follow the child-order notification.
    sceneTree.getChildWithName (listType).moveChild (from, to, nullptr);
}

void SceneComponent::dropDeviceInput (const juce::Array<juce::var>& values)
{
    const auto deviceId = (int) values.getReference (1);
    const auto inputType = (int) values.getReference (2);
    const auto inputId = values.getReference (3).toString();

    if (inputId.isEmpty())
        return;

    const auto device = engine.devices().getDeviceTreeWithUniqueId (deviceId);

    if (! device.isValid())
        return;

    auto* undoManager = beginSceneUndoStep (engine, "Add Mapping Input");

    const auto input = Scene::createMappingInput (sceneTree, undoManager);
    auto combination = input.getChildWithName (IDs::INPUTCOMBINATION);

    if (combination.isValid())
        InputCombination::addInputToTree (engine.devices(), combination, deviceId, device[IDs::DeviceType].toString(),
                                          inputId, inputType);
}

//==============================================================================
void SceneComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto type = tree.getType();

    if (property == IDs::NODECREATED)
    {
        if (type == IDs::MAPPINGINPUT)
            addMappingInputComponent (tree, true);
        else if (type == IDs::MAPPINGOUTPUT)
            addMappingOutputComponent (tree, true);
        else if (type == IDs::INSTRUMENT)
            addInstrumentComponent (tree, true);
        else if (type == IDs::SIGNALPROCESSOR)
            addSignalProcessorComponent (tree);
        else
            return;

        if (type != IDs::INSTRUMENT)
            selectedConnection.reset();
    }
    else if (type == IDs::MAPPINGOUTPUT)
    {
        resized();
        repaint();
    }
    else if (property == IDs::SCENE)
    {
        rebuildTiles();
    }
    else if (property == IDs::SelectAll)
    {
        selectAllTiles();
    }
    else if (property == IDs::Valid)
    {
        repaint();
    }
    else if (type == IDs::MAPPINGINPUT && (property == IDs::ToggleMode || property == IDs::Type))
    {
        // Its second port comes or goes: so do the cords from it, tile or not.
        cordsPlaced = false;
        repaint();
    }
}

void SceneComponent::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (child.getType() == IDs::CONNECTEDNODE)
    {
        addNodeConnection (child);
        selectedConnection.reset();
        repaint();
    }
    else if (parent.getType() == IDs::MAPPINGOUTPUT)
    {
        resized();
    }
}

void SceneComponent::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    const auto parentType = parent.getType(), childType = child.getType();

    if (childType == IDs::MAPPINGINPUT && parentType == IDs::MAPPINGINPUTLIST)
    {
        removeMappingInputComponent (child);
        selectedConnection.reset();
    }
    else if (childType == IDs::MAPPINGOUTPUT && parentType == IDs::MAPPINGOUTPUTLIST)
    {
        removeMappingOutputComponent (child);
        selectedConnection.reset();
    }
    else if (childType == IDs::SIGNALPROCESSOR && parentType == IDs::SIGNALPROCESSORLIST)
    {
        removeSignalProcessorComponent (child);
        selectedConnection.reset();
    }
    else if (childType == IDs::CONNECTEDNODE)
    {
        removeNodeConnection (child);
        selectedConnection.reset();
    }
    else if (childType == IDs::INSTRUMENT)
    {
        removeInstrumentComponent (child);
    }

    if (parentType == IDs::MAPPINGOUTPUT)
        resized();

    repaint();
}

void SceneComponent::valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex)
{
    if (parent.getType() == IDs::MAPPINGINPUTLIST)
        moveNode (Kind::input, oldIndex, newIndex);
    else if (parent.getType() == IDs::MAPPINGOUTPUTLIST)
        moveNode (Kind::output, oldIndex, newIndex);
    else if (parent.getType() == IDs::MAPPINGOUTPUT)
    {
        // The tile keeps its own rows in its outputs' order: rebuilding every tile
        // would delete the rows, and the row whose handler made the move, under it.
        resized();
        repaint();
    }
    else
    {
        rebuildTiles();
        repaint();
    }
}
