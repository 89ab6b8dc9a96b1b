/*
 * Paints a gradient output as two dots, one for each end colour, followed by the device's name.
 * The drawing itself is borrowed from the single-colour summary; what is added here is the
 * decoding and a layout that gives way from the right when space runs out.
 */
#include "ui/mapping/LEDGradientFeedbackSummaryComponent.h"

#include "core/ModelIDs.h"
#include "devices/FeedbackValues.h"
#include "ui/look/ThemeColours.h"
#include "ui/mapping/LEDColourFeedbackSummaryComponent.h"

LEDGradientFeedbackSummaryComponent::LEDGradientFeedbackSummaryComponent (DeviceManager& devicesToName,
                                                                          juce::ValueTree& outputTree)
    : devices (devicesToName),
      tree (outputTree)
{
}

void LEDGradientFeedbackSummaryComponent::paint (juce::Graphics& g)
{
    // Missing bytes read as 0, so a short value or one that is no block text gives black.
    const auto gradient = decodeColourGradient (tree[IDs::OutputValue]);

    const auto w = juce::jmax (getWidth() - 4, 0), h = juce::jmax (getHeight() - 4, 0);
    const auto d = juce::jmin (w, h);
    LEDColourFeedbackSummaryComponent::drawDot (g, { 2, 2, d, h }, toColour (gradient.colour1));

    // Each step takes at most what remains, so no width goes negative. At 104 x 24 the dots of 20
    // start at x = 2 and x = 27, and the name at x = 57 gets the last 45 pixels.
    auto x = 2 + d;
    auto remaining = w - d;
    const auto gap5 = juce::jmin (remaining, 5);
    x += gap5;
    remaining -= gap5;

    const auto d2 = juce::jmin (remaining, h);
    LEDColourFeedbackSummaryComponent::drawDot (g, { x, 2, d2, h }, toColour (gradient.colour2));
    x += d2;
    remaining -= d2;

    const auto gap10 = juce::jmin (remaining, 10);
    x += gap10;
    remaining -= gap10;

    LEDColourFeedbackSummaryComponent::drawDeviceName (g, *this, devices, tree,
                                                       { x, 6, remaining, juce::jmax (h - 8, 0) });
}
