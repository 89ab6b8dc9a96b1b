/*
 * Turns a strength value into a tooltip and a small drawing whose parts light up one after the
 * other. setStrength stores the value and requests a repaint, and paint compares it with the
 * thresholds.
 */
#include "ui/look/SignalStrengthComponent.h"

#include "ui/look/ThemeColours.h"

void SignalStrengthComponent::setStrength (float newStrength)
{
    // An unchanged value costs neither a new tooltip text nor a repaint.
    if (newStrength == strength)
        return;

    strength = newStrength;
    setTooltip ("Connection Strength: " + juce::String (strength * 100.0f, 1) + "%");
    repaint();
}

void SignalStrengthComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto lit = getColourForId (ColourIds::success);
    const auto unlit = getThemedColour (22, 40).withAlpha ((juce::uint8) 128);

    g.setColour (strength > 0.0f ? lit : unlit);
    g.fillEllipse (0.4f * w, 0.475f * w, 0.2f * w, 0.2f * w);

    const auto drawArc = [&] (float radius, bool isLit)
    {
        const auto pi = juce::MathConstants<float>::pi;
        juce::Path arc;
        // Angles run clockwise from the top, so the arc sweeps 270 degrees from lower left (225)
        // over the top to lower right (495).
        arc.addCentredArc (0.5f * w, 0.57f * w, radius, radius, 0.0f, 5.0f * pi / 4.0f, 11.0f * pi / 4.0f, true);
        g.setColour (isLit ? lit : unlit);
        g.strokePath (arc, juce::PathStrokeType (0.1f * w));
    };

    drawArc (0.25f * w, strength >= innerArcStrength);
    drawArc (0.45f * w, strength >= outerArcStrength);
}
