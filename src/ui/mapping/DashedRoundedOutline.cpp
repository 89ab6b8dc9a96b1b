/*
 * Strokes a rounded rectangle as a dashed path and fills it in faint white.
 */
#include "ui/mapping/DashedRoundedOutline.h"

void drawDashedRoundedOutline (juce::Graphics& g, juce::Rectangle<float> r)
{
    juce::Path outline;
    outline.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), 6.0f, 1.0f, true, true, true, true);

    // Dash, then gap: 3 units drawn and 5 skipped, repeating every 8.
    const float dashes[] = { 3.0f, 5.0f };
    juce::Path dashed;
    juce::PathStrokeType (0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (dashed, outline, dashes, 2);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 76));
    g.fillPath (dashed);
}
