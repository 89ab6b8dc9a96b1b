#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/**
    Finds which of many vertical spans (a tile's top to bottom, a cord's
    highest to lowest point) reach into a band of the canvas, in time that
    grows with what is found rather than with how many there are: the spans
    sorted by their starts, with the furthest end below each part of that
    order kept in a tree.
*/
class VerticalSpanIndex
{
public:
    /** Indexes the spans; span i reaches from its start up to, not including, its end. */
    void build (const std::vector<juce::Range<int>>& spans);

    /** The indices of the spans that share at least one point with the band, in ascending order. */
    std::vector<int> findOverlapping (juce::Range<int> band) const;

    int size() const noexcept { return (int) order.size(); }

private:
    int fill (int node, int first, int last);
    void collect (int node, int first, int last, int numStarted, int bandStart, std::vector<int>& found) const;

    std::vector<int> order;       // span indices by start
    std::vector<int> starts;      // their starts, in that order
    std::vector<int> ends;        // their ends, in that order
    std::vector<int> furthestEnd; // over each node's part of the order, node 1 the whole, 2n and 2n + 1 its halves
};
