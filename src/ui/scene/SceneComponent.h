#pragma once

#include "core/Clock.h"
#include "ui/scene/SceneCanvasCords.h"
#include "ui/scene/SceneCanvasNodes.h"
#include "ui/scene/SceneCanvasTiles.h"
#include "ui/scene/SceneItemSelection.h"
#include "ui/scene/SceneLayout.h"

#include <memory>
#include <vector>

class KorvelEngine;
class SceneItems;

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
    The canvas brings its nodes, cords and tiles in line with the tree in one
    pass after each change, or once after an edit of many nodes (an undo, a
    redo, an edit of the selection), however many notifications it made.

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
                       private ClockTimer,
                       private juce::ComponentListener,
                       private juce::ChangeListener,
                       private juce::AsyncUpdater
{
public:
    using Node = SceneCanvasNodes::Node;
    using NodeConnection = SceneCanvasCords::Cord;

    /** A canvas of a scene of the engine; its tiles are handed the engine too. */
    SceneComponent (KorvelEngine& engine, const juce::ValueTree& sceneTree);
    ~SceneComponent() override;

    /** Every tile and cord made again from the tree, then laid out; the selection is cleared. */
    void clearTiles();
    void rebuildTiles();

    /**
        The port element of the input, processor or output tile of that node; music tools are never found. A node
        without a tile (out of the view, or under another processor) is given one, which it keeps until the view
        next changes, unless it is selected, focused or inspected by then.
    */
    SceneNodeUIElement* findNodeUIElement (juce::int64 uniqueId);

    /** Makes the tile the only selected scene item and gives it the keyboard focus when it is showing. */
    void selectAndFocusTile (SelectableComponent& tile);

    void setAlphaOfAllNodeTiles (float alpha);

    /** The tile and everything downstream of it fully opaque; a loop of cords ends the walk. */
    void highlightConnectedNodeTiles (SceneNodeUIElement& element);

    /** Dims every node tile and lights what the element feeds. */
    void highlightConnectionsFrom (SceneNodeUIElement& element);

    /** One single-output mapping output per output of a grouped one; the group and its cords go. Not undoable. */
    void ungroupMappingOutput (juce::ValueTree outputTree);

    /** Every node of the scene as the whole selection, in list order, inputs first; no tile is made for it. */
    void selectAllTiles();

    bool isEmpty();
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

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    //==============================================================================
    // The tiles there are, in list order: those of the nodes in and near the view, and those selected, focused or
    // inspected. The canvas owns them; a tile may go at the next change of the view or the scene.
    const juce::Array<MappingInputComponent*>& getMappingInputTiles();
    const juce::Array<MappingOutputComponent*>& getMappingOutputTiles();
    const juce::Array<InstrumentComponent*>& getInstrumentTiles();
    const juce::Array<SignalProcessorComponent*>& getSignalProcessorTiles();

    const juce::Array<SceneCanvasCords::CordPtr>& getNodeConnections();
    SceneCanvasCords::CordPtr getSelectedNodeConnection() const { return selectedConnection; }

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
    using Kind = SceneCanvasNodes::Kind;
    using NodePtr = SceneCanvasNodes::NodePtr;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}

    /** Whether the tree is one of the scene's lists, and which. */
    std::optional<Kind> kindOfSceneList (const juce::ValueTree& tree) const;

    //==============================================================================
    /**
        A change of the scene has been noted: it is taken in at once, unless it belongs to an edit of many (an
        undo or redo, an edit of the selection), which is taken in once, when it ends or when the canvas is next
        asked about it.
    */
    void changed();
    bool isWithinAnEdit() const;
    void handleAsyncUpdate() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Takes in every change noted: the nodes, the cords, the tiles of nodes gone, the layout, a new node's tile. */
    void bringUpToDate();
    bool hasChangesToTakeIn() const;

    /** Places every node, then gives tiles to those in view and takes them from those gone out of it. */
    void layOut();
    SceneLayout computeLayout() const;

    /** The band of the canvas that a window shows, with a screen's height above and below it. */
    juce::Range<int> getViewBand() const;

    /** Tiles for every node in the view; the others' go, or leave the canvas, unless they must stay. */
    void showTilesInView();

    /** A new input, output or music tool is selected alone, focused and inspected, as it is made. */
    void selectNewNode (const juce::ValueTree& tree);

    /** The node's tile, made and put on the canvas where it has none. */
    SelectableComponent& tileOnCanvas (const NodePtr& node);

    /** The focused and the inspected tiles, and the focused component's other ancestors. */
    std::vector<const juce::Component*> findTilesThatMustStay() const;

    //==============================================================================
    void paintTileNumbers (juce::Graphics& g);
    void paintDropPlaceholder (juce::Graphics& g);
    void paintPatchCordRefusal (juce::Graphics& g);

    /** Connects the cord being dragged to each node of the kind with a receive port near the point, an undo step each.
     */
    void connectPatchCordAt (juce::Point<int> point, Kind kind);

    /** The loop guard's answer for the receive ports near the pointer. */
    juce::String findPatchCordRefusalAt (juce::Point<int> point);

    /** The lasso spans from the press to the pointer: what it takes in is selected, as the modifiers say. */
    void dragLasso (const juce::MouseEvent& event);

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

    KorvelEngine& engine;
    juce::ValueTree sceneTree;
    juce::WeakReference<SceneItems> sceneItems;

    SceneCanvasNodes nodes { sceneTree };
    SceneCanvasCords cords;
    SceneCanvasTiles tiles { engine, *this };

    bool cordsChanged = true, layoutNeeded = true, bringingUpToDate = false;
    juce::ValueTree newNode; // made since the last change was taken in: to be selected

    juce::int64 cordSourceNode = 0;
    int cordSourcePort = 0;
    bool draggingCord = false;
    juce::Line<int> cordLine;
    juce::Point<float> selectionPoint;
    SceneCanvasCords::CordPtr selectedConnection;

    std::vector<juce::Component::SafePointer<juce::Component>> watchedAncestors;
    bool layingOut = false;

    // Drawn as the framework draws a lasso; what it selects is worked out here, in one pass however much it holds.
    juce::LassoComponent<juce::Component::SafePointer<SelectableComponent>> lasso;
    juce::Point<int> lassoStart;
    std::vector<SceneItemSelection::Entry> selectedBeforeLasso;

    bool outputNumberEntryRunning = false;
    int typedSendPort = 0;
    juce::String typedDigits;

    juce::String cordRefusal;
    int dropPlaceholderY = SceneLayout::topMargin;
    bool dropPlaceholderShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneComponent)
};
