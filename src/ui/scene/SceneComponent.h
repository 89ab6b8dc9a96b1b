#pragma once

#include "core/Clock.h"
#include "ui/music/InstrumentComponent.h"
#include "ui/scene/MappingInputComponent.h"
#include "ui/scene/MappingOutputComponent.h"
#include "ui/scene/SceneLayout.h"
#include "ui/scene/SignalProcessorComponent.h"

#include <memory>

class KorvelEngine;

/**
    The editing canvas of one scene: a tile per node of the SCENE tree, in
    columns (inputs left, outputs right, processors between, music tools in
    rows above), with the patch cords between their ports drawn over them.
    It holds no model state: everything is derived from the tree and follows
    its notifications, whoever made the change. It sets its own height.

    Gestures: a press on the background clears the selection and starts a
    lasso, a cord is dragged from a send port to receive ports, Backspace or
    Delete removes the selected cord or the selected tiles, digits typed within
    200 ms connect the selected inputs to the output of that number (a full
    stop picks the second send port), M and S toggle mute and solo, a device
    input dropped on the canvas becomes a new mapping input, and input and
    output tiles are reordered by dropping them in their own half.
*/
class SceneComponent : public juce::Component,
                       public juce::ValueTree::Listener,
                       public juce::DragAndDropContainer,
                       public juce::DragAndDropTarget,
                       public juce::KeyListener,
                       public juce::LassoSource<juce::Component::SafePointer<SelectableComponent>>,
                       private ClockTimer
{
public:
    /** One drawn patch cord: the mirror of a CONNECTEDNODE whose two nodes have tiles. */
    struct NodeConnection
    {
        std::weak_ptr<SceneNodeUIElement> source, destination;
        int sourcePort = 0, destinationPort = 0;
    };

    /** A canvas of a scene of the engine; its tiles are handed the engine too. */
    SceneComponent (KorvelEngine& engine, const juce::ValueTree& sceneTree);
    ~SceneComponent() override;

    /** Every tile and cord made again from the tree, then laid out. */
    void clearTiles();
    void rebuildTiles();

    void addMappingInputComponent (const juce::ValueTree& tree, bool select);
    void addMappingOutputComponent (const juce::ValueTree& tree, bool select);
    void addInstrumentComponent (const juce::ValueTree& tree, bool select);
    void addSignalProcessorComponent (const juce::ValueTree& tree);

    void removeMappingInputComponent (const juce::ValueTree& tree);
    void removeMappingOutputComponent (const juce::ValueTree& tree);
    void removeInstrumentComponent (const juce::ValueTree& tree);
    void removeSignalProcessorComponent (const juce::ValueTree& tree);

    void addNodeConnection (const juce::ValueTree& connection);

    /** The cord between the two elements, when both are there. */
    void addNodeConnectionBetween (std::shared_ptr<SceneNodeUIElement> source,
                                   std::shared_ptr<SceneNodeUIElement> destination, const juce::ValueTree& connection);
    void removeNodeConnection (const juce::ValueTree& connection);

    /** The port element of the input, processor or output tile of that node; music tools are never found. */
    std::shared_ptr<SceneNodeUIElement> findNodeUIElement (juce::int64 uniqueId) const;

    /** Makes the tile the only selected scene item and gives it the keyboard focus when it is showing. */
    void selectAndFocusTile (SelectableComponent& tile);

    void setAlphaOfAllNodeTiles (float alpha);

    /** The tile and everything downstream of it fully opaque; a loop of cords ends the walk. */
    void highlightConnectedNodeTiles (SceneNodeUIElement& element);

    /** Dims every node tile and lights what the element feeds. */
    void highlightConnectionsFrom (SceneNodeUIElement& element);

    /** One single-output mapping output per output of a grouped one; the group and its cords go. Not undoable. */
    void ungroupMappingOutput (juce::ValueTree outputTree);

    void selectAllTiles();

    bool isEmpty() const;
    juce::ValueTree getSceneTree() const { return sceneTree; }

    void resized() override;
    void updateCanvasHeight();
    void paintOverChildren (juce::Graphics& g) override;

    /** Called by a send port on each drag event: the cord follows the pointer. */
    void dragPatchCord (const juce::MouseEvent& event, juce::int64 sourceNode, int sourcePort);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    void findLassoItemsInArea (juce::Array<juce::Component::SafePointer<SelectableComponent>>& results,
                               const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<juce::Component::SafePointer<SelectableComponent>>& getLassoSelection() override;

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    //==============================================================================
    const juce::Array<std::shared_ptr<MappingInputComponent>>& getMappingInputTiles() const { return inputTiles; }
    const juce::Array<std::shared_ptr<MappingOutputComponent>>& getMappingOutputTiles() const { return outputTiles; }
    const juce::Array<std::shared_ptr<InstrumentComponent>>& getInstrumentTiles() const { return instrumentTiles; }
    const juce::Array<std::shared_ptr<SignalProcessorComponent>>& getSignalProcessorTiles() const
    {
        return processorTiles;
    }

    const juce::Array<std::shared_ptr<NodeConnection>>& getNodeConnections() const { return connections; }
    std::shared_ptr<NodeConnection> getSelectedNodeConnection() const { return selectedConnection; }

    bool isDraggingPatchCord() const noexcept { return draggingCord; }

    /** Why the cord being dragged could not be connected where the pointer is; empty when it could. */
    juce::String getPatchCordRefusal() const { return cordRefusal; }

    bool isDropPlaceholderShown() const noexcept { return dropPlaceholderShown; }
    bool isLassoActive() const noexcept { return lasso.getParentComponent() == this; }

    /** How long digits typed for an output number are collected before they connect. */
    static constexpr int outputNumberEntryMs = 200;
    int getDropPlaceholderY() const noexcept { return dropPlaceholderY; }

    static constexpr int numberBoxWidth = 30;

private:
    KorvelEngine& engine;
    // What the lasso selects into once the user interface has gone.
    juce::SelectedItemSet<juce::Component::SafePointer<SelectableComponent>> noSelection;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}

    SceneLayout computeLayout() const;
    void applyLayout (const SceneLayout& layout);

    template <typename TileType>
    void addTile (juce::Array<std::shared_ptr<TileType>>& tiles, const juce::ValueTree& tree, bool select);

    template <typename TileType>
    void removeTile (juce::Array<std::shared_ptr<TileType>>& tiles, const juce::ValueTree& tree);

    template <typename Visitor>
    void forEachNodeTile (Visitor&& visit) const;

    void paintNodeConnections (juce::Graphics& g);
    void paintTileNumbers (juce::Graphics& g);
    void paintDropPlaceholder (juce::Graphics& g);
    void paintPatchCordRefusal (juce::Graphics& g);

    /** Connects the cord being dragged to every tile with a receive port near the point, each an undo step. */
    template <typename TileType>
    void connectPatchCordAt (juce::Point<int> point, const juce::Array<std::shared_ptr<TileType>>& tiles);

    /** The loop guard's answer for the receive ports near the pointer. */
    juce::String findPatchCordRefusalAt (juce::Point<int> point) const;

    static bool isDeviceInputDescription (const juce::var& description);

    /** Connects the selected inputs to the output whose number was typed, each an undo step. */
    void timerCallback() override;

    /** Digits, the full stop, Backspace and Delete, M and S; true when the key was used. */
    bool handleKey (const juce::KeyPress& key);
    void removeSelectedPatchCord();

    /** Moves the dragged input or output tile to the place of the last tile whose top is at or above y. */
    template <typename TileType>
    void reorderTiles (const juce::Array<std::shared_ptr<TileType>>& tiles, const juce::Identifier& listType,
                       juce::Component* dragged, int y);

    void dropDeviceInput (const juce::Array<juce::var>& values);

    /** The dashed outline where a device input dragged over the canvas would land. */
    void showDropPlaceholder (const SourceDetails& details, bool shouldBeShown);

    juce::ValueTree sceneTree;
    juce::int64 cordSourceNode = 0;
    int cordSourcePort = 0;
    bool draggingCord = false;
    juce::Line<int> cordLine;
    juce::Point<float> selectionPoint;
    std::shared_ptr<NodeConnection> selectedConnection;

    juce::Array<std::shared_ptr<MappingInputComponent>> inputTiles;
    juce::Array<std::shared_ptr<MappingOutputComponent>> outputTiles;
    juce::Array<std::shared_ptr<InstrumentComponent>> instrumentTiles;
    juce::Array<std::shared_ptr<SignalProcessorComponent>> processorTiles;
    juce::Array<std::shared_ptr<NodeConnection>> connections;

    juce::LassoComponent<juce::Component::SafePointer<SelectableComponent>> lasso;
    bool outputNumberEntryRunning = false;
    int typedSendPort = 0;
    juce::String typedDigits;

    juce::String cordRefusal;
    int dropPlaceholderY = SceneLayout::topMargin;
    bool dropPlaceholderShown = false;

    // While every tile is made again: they are laid out once at the end, not one by one.
    bool rebuilding = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneComponent)
};
