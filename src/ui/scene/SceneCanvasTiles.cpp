/*
 * Gives scene nodes their tiles and takes them away again. A tile is made off the canvas, is shown
 * and hidden together with its ports and rows, and is placed by the bounds of its node. The map
 * keyed on the node's address owns the tile, while the node holds a bare pointer that is cleared
 * when the tile goes. The lists of nodes with tiles are only appended to between refreshes, so
 * refreshLists() has to follow a run of makes and destroys to bring them and the typed lists into
 * step.
 */
#include "ui/scene/SceneCanvasTiles.h"

#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"

#include <algorithm>

SceneCanvasTiles::SceneCanvasTiles (KorvelEngine& engineToUse, juce::Component& canvasToUse)
    : engine (engineToUse),
      canvas (canvasToUse)
{
}

SceneCanvasTiles::~SceneCanvasTiles()
{
    // destroy() does not touch the list being walked. A node listed twice is passed over the
    // second time, its tile pointer being null by then.
    for (const auto kind : SceneCanvasNodes::allKinds)
        for (const auto& node : withTilesOf (kind))
            if (node->tile != nullptr)
                destroy (*node);
}

SelectableComponent& SceneCanvasTiles::make (const SceneCanvasNodes::NodePtr& node)
{
    // The map holds one tile for a node and emplace does not replace an entry, so a node must come
    // here without a tile.
    jassert (node->tile == nullptr);
    std::unique_ptr<SelectableComponent> tile;

    switch (node->kind)
    {
        case Kind::input: tile = std::make_unique<MappingInputComponent> (engine, node->tree); break;
        case Kind::output: tile = std::make_unique<MappingOutputComponent> (engine, node->tree); break;
        case Kind::processor: tile = std::make_unique<SignalProcessorComponent> (engine, node->tree); break;
        case Kind::instrument: tile = std::make_unique<InstrumentComponent> (engine, node->tree); break;
    }

    // An opacity set while the node had no tile is carried over to the new one. An instrument has
    // no element and keeps its own.
    if (node->opacitySet)
        if (auto* element = elementOf (*tile, node->kind))
        {
            tile->setAlpha (node->opacity);
            element->setOpacity (node->opacity);
        }

    node->tile = tile.get();
    owned.emplace (node.get(), std::move (tile));
    // Appended at the end, so the list is out of index order until refreshLists() sorts it.
    withTilesOf (node->kind).push_back (node);
    return *node->tile;
}

void SceneCanvasTiles::show (Node& node)
{
    auto& tile = *node.tile;
    // -1 puts the tile in front of the canvas's other children.
    auto zOrder = -1;

    // Processors overlap: each goes below the tiles of those after it in the list, as they were drawn when made.
    if (node.kind == Kind::processor)
    {
        // Finds the nearest shown processor after this one: with 2, 5 and 9 shown, node 4 takes
        // the index of 5's tile and so lands just behind it.
        const Node* above = nullptr;

        for (const auto* other : processorsShown)
            if (other->index > node.index && (above == nullptr || other->index < above->index))
                above = other;

        if (above != nullptr)
            zOrder = canvas.getIndexOfChildComponent (above->tile);

        // A raw pointer, which stays until hide() takes it out: a shown processor must be hidden
        // or destroyed before its node goes.
        processorsShown.push_back (&node);
    }

    canvas.addChildComponent (tile, zOrder);
    tile.setVisible (true);
    // Set before place(), which lays out the ports only of a node that has its element.
    node.element = elementOf (tile, node.kind);
    place (node);
}

void SceneCanvasTiles::hide (Node& node)
{
    auto& tile = *node.tile;

    // A processor keeps the place its tile was dragged to.
    if (node.kind == Kind::processor)
    {
        node.yPosition = static_cast<SignalProcessorComponent&> (tile).getYPosition();
        processorsShown.erase (std::remove (processorsShown.begin(), processorsShown.end(), &node),
                               processorsShown.end());
    }

    // Its ports and rows are the canvas's children.
    if (auto* element = elementOf (tile, node.kind))
    {
        for (int i = 0; i < element->getNumReceivePorts(); ++i)
            canvas.removeChildComponent (element->getReceivePort (i));

        for (int i = 0; i < element->getNumSendPorts(); ++i)
        {
            canvas.removeChildComponent (element->getSendPort (i));
            canvas.removeChildComponent (element->getSendIndicator (i));
        }
    }

    // The rows of a collapsed output are not on the canvas, so each is asked for its parent first.
    if (node.kind == Kind::output)
        for (const auto& row : static_cast<MappingOutputComponent&> (tile).getOverviewComponents())
            if (row->getParentComponent() == &canvas)
                canvas.removeChildComponent (row.get());

    canvas.removeChildComponent (&tile);
    node.element = nullptr;
}

void SceneCanvasTiles::destroy (Node& node)
{
    // hide() saves a processor's height on the canvas itself; for a tile already off it, the value
    // is read here while the tile still exists, as the layout goes on using it.
    if (isOnCanvas (node))
        hide (node);
    else if (node.kind == Kind::processor)
        node.yPosition = static_cast<SignalProcessorComponent&> (*node.tile).getYPosition();

    // Cleared before the erase deletes the tile. The node stays in its list until the next
    // refresh.
    node.tile = nullptr;
    node.element = nullptr;
    owned.erase (&node);
}

void SceneCanvasTiles::place (Node& node)
{
    auto& tile = *node.tile;
    tile.setBounds (node.bounds);

    if (node.kind == Kind::output)
    {
        const auto expanded = (bool) node.tree[IDs::ViewIsExpanded];
        const auto& rows = static_cast<MappingOutputComponent&> (tile).getOverviewComponents();

        for (size_t i = 0; i < rows.size(); ++i)
        {
            if (! expanded)
            {
                if (rows[i]->getParentComponent() == &canvas)
                    canvas.removeChildComponent (rows[i].get());

                continue;
            }

            // A row already on the canvas keeps its place among the children, so placing can be
            // repeated.
            canvas.addAndMakeVisible (*rows[i]);
            rows[i]->setBounds (SceneLayout::summaryPlace (node.bounds, (int) i));
        }
    }

    if (node.element != nullptr)
        node.element->layoutPorts (canvas);
}

bool SceneCanvasTiles::isOnCanvas (const Node& node) const noexcept
{
    // A hidden tile still exists but has no parent, so a non-null tile alone does not mean it is
    // shown.
    return node.tile != nullptr && node.tile->getParentComponent() == &canvas;
}

// The casts are unchecked: the kind must be that of the node the tile was made for, as make()
// pairs them.
SceneNodeUIElement* SceneCanvasTiles::elementOf (SelectableComponent& tile, Kind kind)
{
    switch (kind)
    {
        case Kind::input: return &static_cast<MappingInputComponent&> (tile).getSceneNodeUIElement();
        case Kind::output: return &static_cast<MappingOutputComponent&> (tile).getSceneNodeUIElement();
        case Kind::processor: return &static_cast<SignalProcessorComponent&> (tile).getSceneNodeUIElement();
        case Kind::instrument: break;
    }

    return nullptr;
}

std::vector<SceneCanvasNodes::NodePtr>& SceneCanvasTiles::withTilesOf (Kind kind)
{
    switch (kind)
    {
        case Kind::input: return inputsWithTiles;
        case Kind::output: return outputsWithTiles;
        case Kind::instrument: return instrumentsWithTiles;
        case Kind::processor: break;
    }

    return processorsWithTiles;
}

const std::vector<SceneCanvasNodes::NodePtr>& SceneCanvasTiles::withTiles (Kind kind) const
{
    return const_cast<SceneCanvasTiles&> (*this).withTilesOf (kind);
}

namespace
{
template <typename TileType>
void collect (std::vector<SceneCanvasNodes::NodePtr>& nodes, juce::Array<TileType*>& tiles)
{
    // A node whose tile went, and came again, is listed once for each.
    nodes.erase (std::remove_if (nodes.begin(), nodes.end(), [] (const auto& node) { return node->tile == nullptr; }),
                 nodes.end());
    // Equal indices are ordered by address, so that two entries of one node end up side by side,
    // where std::unique can drop one.
    std::sort (nodes.begin(), nodes.end(),
               [] (const auto& a, const auto& b)
               { return a->index != b->index ? a->index < b->index : a.get() < b.get(); });
    nodes.erase (std::unique (nodes.begin(), nodes.end()), nodes.end());
    tiles.clearQuick();
    tiles.ensureStorageAllocated ((int) nodes.size());

    for (const auto& node : nodes)
        tiles.add (static_cast<TileType*> (node->tile));
}
} // namespace

// Until this has run after a destroy(), the typed lists may still point at tiles that are gone.
void SceneCanvasTiles::refreshLists()
{
    collect (inputsWithTiles, inputTiles);
    collect (outputsWithTiles, outputTiles);
    collect (instrumentsWithTiles, instrumentTiles);
    collect (processorsWithTiles, processorTiles);
}
