#pragma once

#include "ui/music/InstrumentComponent.h"
#include "ui/scene/MappingInputComponent.h"
#include "ui/scene/MappingOutputComponent.h"
#include "ui/scene/SceneCanvasNodes.h"
#include "ui/scene/SignalProcessorComponent.h"

#include <memory>
#include <unordered_map>
#include <vector>

class KorvelEngine;

/**
    The tiles of one scene canvas, which owns them through this and shares them with no one. A node gets a tile
    when it comes into view or must have one (it is selected, focused or inspected); the tile is on the canvas,
    with its ports and rows, while its node is in view, and is kept off it while only the selection holds it, so
    that a selection of a hundred thousand tiles costs their making and no more. A tile goes with its node, or
    when nothing needs it any longer.
*/
class SceneCanvasTiles
{
public:
    using Node = SceneCanvasNodes::Node;
    using Kind = SceneCanvasNodes::Kind;

    /** Tiles of nodes of a scene of the engine, shown on the canvas. */
    SceneCanvasTiles (KorvelEngine& engine, juce::Component& canvas);

    /** Every tile taken off the canvas and destroyed. */
    ~SceneCanvasTiles();

    /** Makes the node's tile, off the canvas. */
    SelectableComponent& make (const SceneCanvasNodes::NodePtr& node);

    /** Puts the node's tile on the canvas, processors below those after them in the list, and places it. */
    void show (Node& node);

    /** Takes the node's tile, its ports and rows off the canvas; the tile stays the node's. */
    void hide (Node& node);

    /** Destroys the node's tile. */
    void destroy (Node& node);

    /** Sets the tile's bounds from the node's, and places its rows and ports around it. */
    void place (Node& node);

    bool isOnCanvas (const Node& node) const noexcept;

    /** The ports of the tile of a node of an input, output or processor; nullptr for a music tool. */
    static SceneNodeUIElement* elementOf (SelectableComponent& tile, Kind kind);

    /** The nodes of the kind that have tiles, in list order once the lists are refreshed. */
    const std::vector<SceneCanvasNodes::NodePtr>& withTiles (Kind kind) const;

    /** The typed lists again from the nodes that have tiles, in list order. */
    void refreshLists();

    const juce::Array<MappingInputComponent*>& getInputTiles() const noexcept { return inputTiles; }
    const juce::Array<MappingOutputComponent*>& getOutputTiles() const noexcept { return outputTiles; }
    const juce::Array<InstrumentComponent*>& getInstrumentTiles() const noexcept { return instrumentTiles; }
    const juce::Array<SignalProcessorComponent*>& getProcessorTiles() const noexcept { return processorTiles; }

    int getNumTiles() const noexcept { return (int) owned.size(); }

private:
    std::vector<SceneCanvasNodes::NodePtr>& withTilesOf (Kind kind);

    KorvelEngine& engine;
    juce::Component& canvas;

    std::unordered_map<const Node*, std::unique_ptr<SelectableComponent>> owned;
    std::vector<SceneCanvasNodes::NodePtr> inputsWithTiles, outputsWithTiles, instrumentsWithTiles,
        processorsWithTiles;                  // a node whose tile went stays until the next refresh
    std::vector<const Node*> processorsShown; // on the canvas, for the order of processors one over another

    juce::Array<MappingInputComponent*> inputTiles;
    juce::Array<MappingOutputComponent*> outputTiles;
    juce::Array<InstrumentComponent*> instrumentTiles;
    juce::Array<SignalProcessorComponent*> processorTiles;

    JUCE_DECLARE_NON_COPYABLE (SceneCanvasTiles)
};
