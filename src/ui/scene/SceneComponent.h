#pragma once

#include "core/Clock.h"
#include "ui/music/InstrumentComponent.h"
#include "ui/scene/MappingInputComponent.h"
#include "ui/scene/MappingOutputComponent.h"
#include "ui/scene/SceneLayout.h"
#include "ui/scene/SignalProcessorComponent.h"
#include "ui/scene/VerticalSpanIndex.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class KorvelEngine;

/**
    The editing canvas of one scene: a tile per node of the SCENE tree, in
    columns (inputs left, outputs right, processors between, music tools in
    rows above), with the patch cords between their ports drawn over them.
    It holds no model state: everything is derived from the tree and follows
    its notifications, whoever made the change. It sets its own height.

    A scene may hold a hundred thousand nodes, of which a window shows a few
    dozen: every node has its place, but only the nodes in and near the view
    have tiles (and those selected, focused or inspected keep theirs), and
    painting, hit tests and the cords look only at what lies where they look.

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
                       private ClockTimer,
                       private juce::ComponentListener
{
public:
    /** One node of the scene as the canvas keeps it: its place, and its tile while it has one. */
    struct Node
    {
        juce::ValueTree tree;
        juce::int64 uniqueId = 0;
        int index = 0;               // in its list, as of the last layout
        juce::Rectangle<int> bounds; // as of the last layout
        int numReceivePorts = 0, numSendPorts = 0;
        int yPosition = 0;       // a processor's, as its tile would read it
        float opacity = 1.0f;    // of the tile and of the cords drawn from it
        bool opacitySet = false; // until then a new tile keeps its own
        bool opaque = true;      // a processor's tile hides those under it in the same place
        std::shared_ptr<SelectableComponent> tile;
        SceneNodeUIElement* element = nullptr; // the tile's ports; none for music tools

        juce::int64 getUniqueId() const noexcept { return uniqueId; }
    };

    /** One drawn patch cord: the mirror of a CONNECTEDNODE whose two nodes are on the canvas. */
    struct NodeConnection
    {
        std::weak_ptr<const Node> source, destination;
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

    void removeNodeConnection (const juce::ValueTree& connection);

    /**
        The port element of the input, processor or output tile of that node; music tools are never found. A node
        without a tile (out of the view, or under another processor) is given one, which it keeps until the view
        next changes, unless it is selected, focused or inspected by then.
    */
    std::shared_ptr<SceneNodeUIElement> findNodeUIElement (juce::int64 uniqueId);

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
    // The tiles there are, in list order: those of the nodes in and near the view, and those selected, focused or
    // inspected.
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

    /** Where a canvas of its own, inside no window, reckons its view ends: one tall screen from its top. */
    static constexpr int viewHeightOffScreen = 2160;

private:
    KorvelEngine& engine;
    // What the lasso selects into once the user interface has gone.
    juce::SelectedItemSet<juce::Component::SafePointer<SelectableComponent>> noSelection;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}

    /** A list of nodes of one kind, in the order of its tree list. */
    struct NodeList
    {
        std::vector<std::shared_ptr<Node>> nodes;
        std::vector<std::shared_ptr<Node>>
            withTiles;            // those that have tiles, in list order once the lists are refreshed
        VerticalSpanIndex places; // by the nodes' bounds, built when first asked after a change
        bool placesBuilt = false;
    };

    enum class Kind
    {
        input,
        output,
        instrument,
        processor
    };

    NodeList& listOf (Kind kind);
    std::shared_ptr<Node> makeNode (Kind kind, const juce::ValueTree& tree) const;

    void addNode (Kind kind, const juce::ValueTree& tree, bool select);
    void removeNode (Kind kind, const juce::ValueTree& tree);
    void moveNode (Kind kind, int oldIndex, int newIndex);

    /** The nodes of the kind whose bounds reach into the band of y, in list order. */
    std::vector<std::shared_ptr<Node>> findNodesBetween (Kind kind, juce::Range<int> band);

    /** The first input, processor or output node of the id, as cords find their ends. */
    std::shared_ptr<Node> findNode (juce::int64 uniqueId) const;

    /** Places every node, then gives tiles to those in view and takes them from those gone out of it. */
    void layOut();
    SceneLayout computeLayout() const;

    /** The nodes of the kind in the band that are not hidden under others. */
    std::vector<std::shared_ptr<Node>> findNodesShownBetween (Kind kind, juce::Range<int> band);

    /** The band of the canvas that a window shows, with a screen's height above and below it. */
    juce::Range<int> getViewBand() const;

    /** Gives a tile to every node in the view and takes it from each that left it, unless it must stay. */
    void showTilesInView();

    /** Makes the node's tile and places it (its summaries and ports too). */
    void giveTile (Kind kind, const std::shared_ptr<Node>& node);
    void takeTile (Kind kind, Node& node);
    bool mustKeepTile (const Node& node) const;
    void placeTile (Kind kind, Node& node);

    /** The typed tile lists again from the nodes that have tiles. */
    void refreshTileLists();

    template <typename TileType>
    static void collectTiles (NodeList& list, juce::Array<std::shared_ptr<TileType>>& tiles);

    template <typename Visitor>
    void forEachNodeTile (Visitor&& visit) const;

    //==============================================================================
    /** Where a cord runs, as of the last layout. */
    struct CordPlace
    {
        juce::Line<float> line;
        const Node* source = nullptr;
    };

    /** The places of the cords and their index by height, worked out again after a layout or a change of cords. */
    void placeCords();
    std::optional<juce::Point<int>> sendPortCentre (const Node& node, int port) const;
    std::optional<juce::Point<int>> receivePortCentre (const Node& node, int port) const;
    bool isSendPortActive (const Node& node, int port) const;
    std::optional<int> findReceivePortNear (const Node& node, juce::Point<int> point) const;

    void paintNodeConnections (juce::Graphics& g);
    void paintTileNumbers (juce::Graphics& g);
    void paintDropPlaceholder (juce::Graphics& g);
    void paintPatchCordRefusal (juce::Graphics& g);

    /** Connects the cord being dragged to each node of the kind with a receive port near the point, an undo step each.
     */
    void connectPatchCordAt (juce::Point<int> point, Kind kind);

    /** The loop guard's answer for the receive ports near the pointer. */
    juce::String findPatchCordRefusalAt (juce::Point<int> point);

    static bool isDeviceInputDescription (const juce::var& description);

    /** Connects the selected inputs to the output whose number was typed, each an undo step. */
    void timerCallback() override;

    /** Digits, the full stop, Backspace and Delete, M and S; true when the key was used. */
    bool handleKey (const juce::KeyPress& key);
    void removeSelectedPatchCord();

    /** Moves the dragged input or output tile to the place of the last tile whose top is at or above y. */
    void reorderTiles (Kind kind, const juce::Identifier& listType, juce::Component* dragged, int y);

    void dropDeviceInput (const juce::Array<juce::var>& values);

    /** The dashed outline where a device input dragged over the canvas would land. */
    void showDropPlaceholder (const SourceDetails& details, bool shouldBeShown);

    // The view moves with the canvas in its viewport, and changes with the size of every component around it.
    void moved() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void componentMovedOrResized (juce::Component&, bool, bool) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component& component) override;
    void watchAncestors();
    void stopWatchingAncestors();

    juce::ValueTree sceneTree;
    juce::int64 cordSourceNode = 0;
    int cordSourcePort = 0;
    bool draggingCord = false;
    juce::Line<int> cordLine;
    juce::Point<float> selectionPoint;
    std::shared_ptr<NodeConnection> selectedConnection;

    NodeList inputNodes, outputNodes, instrumentNodes, processorNodes;
    mutable std::unordered_map<juce::int64, std::weak_ptr<Node>> nodesById; // built when asked after a change of nodes
    mutable bool nodesByIdBuilt = false;

    juce::Array<std::shared_ptr<MappingInputComponent>> inputTiles;
    juce::Array<std::shared_ptr<MappingOutputComponent>> outputTiles;
    juce::Array<std::shared_ptr<InstrumentComponent>> instrumentTiles;
    juce::Array<std::shared_ptr<SignalProcessorComponent>> processorTiles;
    juce::Array<std::shared_ptr<NodeConnection>> connections;

    std::vector<CordPlace> cordPlaces; // one per cord; a source of nullptr is a cord not drawn
    VerticalSpanIndex cordIndex;
    bool cordsPlaced = false;

    std::vector<juce::Component::SafePointer<juce::Component>> watchedAncestors;
    bool layingOut = false;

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
