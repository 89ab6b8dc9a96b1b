/*
 * Paints one LED output as a coloured dot with the device's name to its right. Both drawing steps
 * are static and take all they need as arguments, so another summary view can compose them in its
 * own layout. Colour and name are read from the output's tree at paint time, so a repaint is
 * enough to show a change.
 */
#include "ui/mapping/LEDColourFeedbackSummaryComponent.h"

#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "ui/look/Labels.h"
#include "ui/look/ThemeColours.h"

LEDColourFeedbackSummaryComponent::LEDColourFeedbackSummaryComponent (DeviceManager& devicesToName,
                                                                      juce::ValueTree& outputTree,
                                                                      ColourFunction colourOfValue)
    : devices (devicesToName),
      tree (outputTree),
      colourFunction (std::move (colourOfValue))
{
}

void LEDColourFeedbackSummaryComponent::paint (juce::Graphics& g)
{
    // Without a colour function the dot is black.
    const auto colour = colourFunction != nullptr ? colourFunction (tree[IDs::OutputValue]) : juce::Colours::black;

    // A view of 104 x 24 gives w = 100, h = 20 and a dot of 20 x 20 at (2, 2); the name starts at
    // x = 32 and is 70 wide. The clamps to 0 keep a tiny view from producing negative sizes.
    const auto w = juce::jmax (getWidth() - 4, 0), h = juce::jmax (getHeight() - 4, 0);
    const auto d = juce::jmin (w, h);
    drawDot (g, { 2, 2, d, h }, colour);

    drawDeviceName (g, *this, devices, tree, { 2 + d + 10, 6, juce::jmax (w - d - 10, 0), juce::jmax (h - 8, 0) });
}

void LEDColourFeedbackSummaryComponent::drawDot (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour)
{
    const auto ellipse = area.toFloat();
    g.setColour (colour);
    g.fillEllipse (ellipse);
    g.setColour (juce::Colours::black);
    g.drawEllipse (ellipse, 1.0f);
}

void LEDColourFeedbackSummaryComponent::drawDeviceName (juce::Graphics& g, const juce::Component& summary,
                                                        const DeviceManager& devices, const juce::ValueTree& outputTree,
                                                        juce::Rectangle<int> area)
{
    // An output without the property looks up -1; if that finds no device, nothing is drawn.
    const auto device = devices.getDeviceTreeWithUniqueId ((int) outputTree.getProperty (IDs::DeviceUniqueId, -1));

    if (! device.isValid())
        return;

    // A property that was never set reads as false, so the name then follows the theme.
    const auto blackText = (bool) summary.getProperties()[LabelProperties::alwaysBlackText];
    g.setColour (blackText ? juce::Colours::black : getThemedColour (ColourIds::black, ColourIds::white));
    g.setFont (juce::Font (12.0f));
    g.drawText (device[IDs::UserDeviceName].toString(), area, juce::Justification::centredLeft, true);
}
