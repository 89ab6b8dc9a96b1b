#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

/**
    Where the scene canvas puts its tiles, as plain arithmetic on counts and
    sizes: music-tool rows on top, mapping inputs in a left column, mapping
    outputs (with their expanded summaries) in a right column and signal
    processors in a narrow middle column at the height the user gave them.
*/
struct SceneLayout
{
    static constexpr int sideMargin = 40, topMargin = 20;
    static constexpr int instrumentWidth = 200, instrumentHeight = 90, instrumentGap = 10;
    static constexpr int columnWidth = 290, tileHeight = 36, tileGap = 8, tilePitch = tileHeight + tileGap;
    static constexpr int processorWidth = 70, processorBaseHeight = 54, processorPortStep = 12;
    static constexpr int summaryIndent = 10, minimumContentHeight = 500, bottomMargin = 50;
    static constexpr int portSize = 12, portEdgeInset = 9, indicatorSize = 10;
    static constexpr int dropRadius = 20, dropRadiusSquared = dropRadius * dropRadius;

    struct OutputTile
    {
        int numSummaries = 0;
        bool expanded = false;
    };

    struct ProcessorTile
    {
        int yPosition = 0;
        int numReceivePorts = 0;
        int numSendPorts = 0;
    };

    struct Content
    {
        int width = 0;
        int numInstruments = 0;
        int numInputs = 0;
        std::vector<OutputTile> outputs;
        std::vector<ProcessorTile> processors;
    };

    std::vector<juce::Rectangle<int>> instruments, inputs, outputs, processors;

    /** For each output tile, the places of its summaries; empty when it is not expanded. */
    std::vector<std::vector<juce::Rectangle<int>>> summaries;

    /** Top of the three columns, below the music-tool rows. */
    int columnTop = topMargin;

    /** Where the next mapping input will appear: marked while a device input is dragged over the canvas. */
    int dropPlaceholderY = topMargin;

    /** The canvas's own height: never less than 550. */
    int canvasHeight = minimumContentHeight + bottomMargin;

    static SceneLayout compute (const Content& content);

    static int processorHeight (int numReceivePorts, int numSendPorts);

    /** Where row index of an expanded output tile's summaries goes, below the tile. */
    static juce::Rectangle<int> summaryPlace (juce::Rectangle<int> outputTile, int index);

    /** Centre y of port j of n on an edge from y to y + h: evenly spread 9 in from both ends, or the middle for one. */
    static int portCentreY (int y, int h, int numPorts, int index);

    /** Index of the centre nearest to the point, no farther than 20; an earlier centre keeps a tie. */
    static std::optional<int> findNearestWithinDropRadius (juce::Point<int> point,
                                                           const std::vector<juce::Point<int>>& centres);
};
