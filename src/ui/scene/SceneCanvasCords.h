#pragma once

#include "ui/scene/SceneCanvasNodes.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The patch cords of the scene canvas: one per CONNECTEDNODE whose two ends are inputs, processors or outputs of
    the scene, where each runs as of the last layout, and those near a height found at once, for painting and for
    picking the cord a press is on. The cords are made again from the tree in one pass whenever the cords or the
    nodes have changed, and placed again in one pass whenever the places or ports have.
*/
class SceneCanvasCords
{
public:
    /** One drawn patch cord: the mirror of a CONNECTEDNODE whose two nodes are on the canvas. */
    struct Cord
    {
        std::weak_ptr<const SceneCanvasNodes::Node> source, destination;
        int sourcePort = 0, destinationPort = 0;
    };

    using CordPtr = std::shared_ptr<Cord>;

    /** The cords from the tree's CONNECTEDNODELIST, their ends found among the nodes, in one pass. */
    void update (const juce::ValueTree& cordList, const SceneCanvasNodes& nodes);

    const juce::Array<CordPtr>& getAll() const noexcept { return cords; }

    /** The nodes' places, ports or opacity have changed: each cord is placed again when next asked. */
    void invalidatePlaces() noexcept { placed = false; }

    /** Of the cords within 10 of the point, in list order, each nearer than all before it is lit; the last is picked.
     */
    struct Pick
    {
        CordPtr picked;
        std::vector<int> lit; // indices into getAll(), ascending
    };

    Pick pickNear (juce::Point<float> point);

    /** Strokes the cords that cross the band, the lit ones in the accent colour and thicker. */
    void paint (juce::Graphics& g, juce::Range<int> band, const std::vector<int>& lit, juce::Colour accent);

private:
    /** Where a cord runs, as of the last layout. */
    struct Place
    {
        juce::Line<float> line;
        const SceneCanvasNodes::Node* source = nullptr; // nullptr: not drawn
    };

    void place();

    juce::Array<CordPtr> cords;
    std::vector<Place> places; // one per cord
    VerticalSpanIndex index;
    bool placed = false;
};
