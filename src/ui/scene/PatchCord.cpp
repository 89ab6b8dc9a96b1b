/*
 * Builds a patch cord's curve from a straight line between its ends, and strokes it.
 */
#include "ui/scene/PatchCord.h"

juce::Path createPatchCordPath (juce::Line<float> line)
{
    const auto start = line.getStart(), end = line.getEnd();
    // Both control points share the middle x: from (0, 0) to (100, 40) they are (50, 0) and (50,
    // 40).
    const auto middleX = line.getPointAlongLineProportionally (0.5f).x;

    juce::Path path;
    path.startNewSubPath (start);
    path.cubicTo ({ middleX, start.y }, { middleX, end.y }, end);
    return path;
}

void strokePatchCord (juce::Graphics& g, const juce::Path& path, float thickness)
{
    if (g.getClipBounds().isEmpty() || path.isEmpty())
        return;

    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
