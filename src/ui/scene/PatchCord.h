#pragma once

#include <juce_graphics/juce_graphics.h>

/** The curve of a patch cord: one cubic segment that leaves its start and reaches its end horizontally. */
juce::Path createPatchCordPath (juce::Line<float> line);

/** Strokes a cord with mitered joins and flat ends; nothing when the clip region or the path is empty. */
void strokePatchCord (juce::Graphics& g, const juce::Path& path, float thickness);
