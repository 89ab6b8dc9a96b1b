/*
 * Works out where everything on a scene canvas goes from counts, sizes and expansion flags alone,
 * without touching a component. The pass runs from top to bottom: the instrument rows fix the top
 * of the columns, and inputs at the left, outputs at the right and processors between them are
 * then placed from that line. Processors bring their own vertical position, relative to it. The
 * static helpers keep no state, so the same port, summary and drop geometry can be had without a
 * layout.
 */
#include "ui/scene/SceneLayout.h"

SceneLayout SceneLayout::compute (const Content& content)
{
    SceneLayout layout;
    // A canvas narrower than its two margins gives tiles of zero width, never negative ones.
    const auto usableWidth = juce::jmax (0, content.width - 2 * sideMargin);

    // Rows are always full height: the canvas grows to hold them rather than
    // squeezing the tiles into whatever height it had before this layout.
    int rowY = topMargin, rowX = sideMargin, rowLeft = 0;
    bool anyRow = false;

    for (int i = 0; i < content.numInstruments; ++i)
    {
        // The initial rowLeft of 0 makes the first instrument open a row. If tiles were 100 wide
        // with a gap of 10, a usable 250 would leave 140, then 30, so the third would wrap. Where
        // even a fresh row is too narrow, each instrument gets its own, cut to the usable width.
        if (rowLeft < instrumentWidth)
        {
            if (anyRow)
                rowY += instrumentHeight + instrumentGap;

            anyRow = true;
            rowX = sideMargin;
            rowLeft = usableWidth;
        }

        const auto width = juce::jmin (instrumentWidth, rowLeft);
        layout.instruments.emplace_back (rowX, rowY, width, instrumentHeight);
        rowX += width;
        rowLeft -= width;

        const auto gap = juce::jmin (instrumentGap, rowLeft);
        rowX += gap;
        rowLeft -= gap;
    }

    const auto top = anyRow ? rowY + instrumentHeight + instrumentGap : topMargin;
    layout.columnTop = top;

    const auto inputWidth = juce::jmin (columnWidth, usableWidth);
    const auto rest = usableWidth - inputWidth;
    const auto outputWidth = juce::jmin (columnWidth, rest);
    const auto outputX = sideMargin + inputWidth + (rest - outputWidth);
    // Centred between the two columns; when the space is narrower than a processor, it overlaps
    // both.
    const auto processorX = sideMargin + inputWidth + (rest - outputWidth - processorWidth) / 2;

    for (int i = 0; i < content.numInputs; ++i)
        layout.inputs.emplace_back (sideMargin, top + i * tilePitch, inputWidth, tileHeight);

    layout.dropPlaceholderY = layout.inputs.empty() ? top : layout.inputs.back().getBottom() + tileGap;

    auto y = top;
    int lowestOutput = 0;

    for (const auto& output : content.outputs)
    {
        const auto& tile = layout.outputs.emplace_back (outputX, y, outputWidth, tileHeight);
        lowestOutput = y + tileHeight;
        y += tilePitch;

        // Added for collapsed outputs too, so that summaries and outputs share their indices.
        auto& places = layout.summaries.emplace_back();

        if (output.expanded)
        {
            for (int s = 0; s < output.numSummaries; ++s)
                places.push_back (summaryPlace (tile, s));

            y += output.numSummaries * tilePitch;
            lowestOutput += output.numSummaries * tilePitch;
        }
    }

    auto lowest = minimumContentHeight;

    for (const auto& processor : content.processors)
    {
        const auto& bounds =
            layout.processors.emplace_back (processorX, top + processor.yPosition, processorWidth,
                                            processorHeight (processor.numReceivePorts, processor.numSendPorts));
        lowest = juce::jmax (lowest, bounds.getBottom());
    }

    if (! layout.inputs.empty())
        lowest = juce::jmax (lowest, layout.inputs.back().getBottom());

    if (! layout.outputs.empty())
        lowest = juce::jmax (lowest, lowestOutput);

    layout.canvasHeight = lowest + bottomMargin;
    return layout;
}

int SceneLayout::processorHeight (int numReceivePorts, int numSendPorts)
{
    // The base height already covers the first port: three receive ports and one send port add two
    // steps.
    return processorBaseHeight + processorPortStep * juce::jmax (0, juce::jmax (numReceivePorts, numSendPorts) - 1);
}

juce::Rectangle<int> SceneLayout::summaryPlace (juce::Rectangle<int> outputTile, int index)
{
    return { outputTile.getX() + summaryIndent, outputTile.getY() + tilePitch + index * tilePitch,
             outputTile.getWidth() - summaryIndent, tileHeight };
}

int SceneLayout::portCentreY (int y, int h, int numPorts, int index)
{
    // A single port is centred, which also keeps the division below from having a zero divisor.
    if (numPorts == 1)
        return y + h / 2;

    // The first and last ports sit on the insets. Over a span of 90, five ports fall at 0, 22, 45,
    // 67 and 90, fractions being dropped.
    return y + portEdgeInset + (int) ((float) (h - 2 * portEdgeInset) / (float) (numPorts - 1) * (float) index);
}

std::optional<int> SceneLayout::findNearestWithinDropRadius (juce::Point<int> point,
                                                             const std::vector<juce::Point<int>>& centres)
{
    std::optional<int> nearest;
    int best = dropRadiusSquared;

    for (int i = 0; i < (int) centres.size(); ++i)
    {
        const auto d = centres[(size_t) i] - point;
        const auto distanceSquared = d.x * d.x + d.y * d.y;

        // A centre exactly on the radius still counts, while between equally near ones the lowest
        // index wins.
        if (distanceSquared <= best && (! nearest.has_value() || distanceSquared < best))
        {
            nearest = i;
            best = distanceSquared;
        }
    }

    return nearest;
}
