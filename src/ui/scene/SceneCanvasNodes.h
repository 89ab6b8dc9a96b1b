#pragma once

#include "ui/scene/SceneLayout.h"
#include "ui/scene/VerticalSpanIndex.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class SelectableComponent;
class SceneNodeUIElement;

/**
    The scene canvas's account of the nodes of its scene: one entry per node of its four lists, in list order, with
    its place as of the last layout, the facts of it that the layout and the cords need, and its tile while it has
    one. A list is brought in line with the tree in one pass when it is next asked for after a change, keeping the
    entry of every node still there, so that an edit of many nodes costs one pass however many notifications it
    made. Entries are found by UniqueId and by height.
*/
class SceneCanvasNodes
{
public:
    enum class Kind
    {
        input,
        output,
        instrument,
        processor
    };

    /** Every kind, in the order in which the canvas makes and selects tiles. */
    static constexpr Kind allKinds[] = { Kind::input, Kind::output, Kind::instrument, Kind::processor };

    /** The kinds that have ports and take cords. */
    static constexpr Kind kindsWithPorts[] = { Kind::input, Kind::output, Kind::processor };

    /** One node of the scene as the canvas keeps it. */
    struct Node
    {
        juce::ValueTree tree;
        Kind kind = Kind::input;
        juce::int64 uniqueId = 0;
        int index = 0;               // in its list, as of the last layout
        juce::Rectangle<int> bounds; // as of the last layout
        int numReceivePorts = 0, numSendPorts = 0;
        int yPosition = 0;       // a processor's, as its tile would read it
        float opacity = 1.0f;    // of the tile and of the cords drawn from it
        bool opacitySet = false; // until then a new tile keeps its own
        bool opaque = true;      // a processor's tile hides those under it in the same place

        SelectableComponent* tile = nullptr;   // made and owned by the canvas
        SceneNodeUIElement* element = nullptr; // the tile's ports while the tile is on the canvas; never a music tool's
        unsigned int update = 0;               // the last update that found it in its list

        juce::int64 getUniqueId() const noexcept { return uniqueId; }
    };

    using NodePtr = std::shared_ptr<Node>;

    explicit SceneCanvasNodes (const juce::ValueTree& sceneTree);

    static const juce::Identifier& listTypeOf (Kind kind);
    static std::optional<Kind> kindOfList (const juce::Identifier& listType);
    static std::optional<Kind> kindOfNode (const juce::Identifier& nodeType);

    /** The entries of the kind, in list order, as of the last update. */
    const std::vector<NodePtr>& get (Kind kind) const;
    bool isEmpty() const;

    /** Whether the node has an entry, as of the last update. */
    bool contains (const juce::ValueTree& node) const;

    /** The kind's list in the tree has changed: the next update brings its entries in line. */
    void markChanged (Kind kind);
    void markAllChanged();
    bool hasChanges() const noexcept;

    /**
        Brings every changed list in line with the tree in one pass over it: the entries of the nodes still there
        are kept (their facts read again), new nodes get new entries, and the entries of the nodes that left are
        returned, their tiles still theirs.
    */
    std::vector<NodePtr> update();

    /** Forgets every entry and returns them all; the next update makes every list anew. */
    std::vector<NodePtr> takeAll();

    /** The first input, processor or output entry of the id, as cords find their ends. */
    NodePtr findById (juce::int64 uniqueId) const;

    /** Gives the kind's entries their places, in list order, and their indices. */
    void place (Kind kind, const std::vector<juce::Rectangle<int>>& places);

    /** The entries of the kind whose bounds reach into the band of y, in list order. */
    std::vector<NodePtr> findBetween (Kind kind, juce::Range<int> band);

    /**
        As findBetween, without the processors hidden under others: of those in the very same place with the same
        ports, only the last (drawn on top, its ports over the others') shows, unless it is see-through.
    */
    std::vector<NodePtr> findShownBetween (Kind kind, juce::Range<int> band);

    //==============================================================================
    // A node's ports: its tile's while the tile is on the canvas, else where the tile would place them.
    static bool isSendPortActive (const Node& node, int port);
    static std::optional<juce::Point<int>> sendPortCentre (const Node& node, int port);
    static std::optional<juce::Point<int>> receivePortCentre (const Node& node, int port);
    static std::optional<int> findReceivePortNear (const Node& node, juce::Point<int> point);

private:
    struct List
    {
        std::vector<NodePtr> nodes;
        VerticalSpanIndex places; // by the nodes' bounds, built when first asked after a change
        bool placesBuilt = false;
        bool changed = true;
    };

    List& listOf (Kind kind);
    const List& listOf (Kind kind) const;
    void update (Kind kind, List& list, std::vector<NodePtr>& left);
    NodePtr findEntry (Kind kind, const juce::ValueTree& child) const;
    void forget (const Node& node);
    static void readFacts (Node& node);

    juce::ValueTree sceneTree;
    List inputs, outputs, instruments, processors;
    unsigned int updates = 0;

    // Every entry by the id it had at the last update, since a tree has nothing else to be looked up by: one entry a
    // node, whatever happens to the others of its list, so that an edit costs what it touches.
    std::unordered_multimap<juce::int64, NodePtr> byTree;
};
