/*
 * Draws one scan's networks as triangles over a row of channel numbers. Each paint asks the owner
 * for the current list and band, so the graph holds no copy of either. layOutChannels gives the
 * columns, strengthOf the height and getColourFor the colour, which is looked up by name so that a
 * network looks the same from scan to scan.
 */
#include "service/wifi/NetworkStrengthGraph.h"

#include "service/wifi/WifiAnalyserComponent.h"
#include "service/wifi/WifiIDs.h"
#include "ui/look/ThemeColours.h"

namespace
{
/** A colour component byte from a random value: (v mod 128) + 128 modulo 256, so 1 to 255. */
juce::uint8 randomComponent (juce::Random& random)
{
    const auto v = random.nextInt();
    // The remainder takes the sign of v, so adding 128 is what keeps a negative value in range: -5
    // gives 123, 5 gives 133.
    return (juce::uint8) (((v % 128) + 128) % 256);
}
} // namespace

NetworkStrengthGraph::NetworkStrengthGraph (WifiAnalyserComponent& ownerToShow)
    : owner (ownerToShow),
      colourAssociations (IDs::NetworkColourAssociations)
{
    setSize (graphWidth, graphHeight);
}

int NetworkStrengthGraph::strengthOf (int signalLevel) noexcept
{
    // Widened first: a level near the integer limits must not overflow.
    return (int) juce::jlimit<juce::int64> (0, 100, 2 * (100 + (juce::int64) signalLevel));
}

std::vector<NetworkStrengthGraph::ChannelColumn> NetworkStrengthGraph::layOutChannels (bool fiveGHz, int width)
{
    std::vector<int> channels;

    if (fiveGHz)
    {
        for (int c = 36; c <= 64; c += 2)
            channels.push_back (c);

        for (int c = 100; c <= 144; c += 2)
            channels.push_back (c);
    }
    else
    {
        for (int c = 1; c <= 13; ++c)
            channels.push_back (c);
    }

    std::vector<ChannelColumn> columns;
    auto x = 10 + juce::jmin (width - 20, columnWidth);

    for (auto channel : channels)
    {
        // On a graph too narrow for the whole row, the last column is cut and the rest get no
        // width: at width 100, the first starts at 74 and gets 26, the others 0.
        const auto w = juce::jlimit (0, columnWidth, width - x);
        columns.push_back ({ channel, x, w });
        x += w;
    }

    return columns;
}

juce::Colour NetworkStrengthGraph::getColourFor (const juce::String& ssid)
{
    const auto known = colourAssociations.getChildWithProperty (IDs::SSID, ssid);

    // The colour is kept as the hexadecimal text that toString wrote below, so it is parsed back
    // from hexadecimal here.
    if (known.isValid())
        return juce::Colour ((juce::uint32) known[IDs::Colour].toString().getHexValue32());

    juce::Random random;
    const auto blue = randomComponent (random);
    const auto green = randomComponent (random);
    const auto red = randomComponent (random);
    const juce::Colour colour (red, green, blue);

    juce::ValueTree network (IDs::NETWORK);
    network.setProperty (IDs::SSID, ssid, nullptr);
    network.setProperty (IDs::Colour, colour.toString(), nullptr);
    colourAssociations.appendChild (network, nullptr);
    return colour;
}

void NetworkStrengthGraph::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto list = owner.getNetworkList();
    const auto fiveGHz = owner.isShowingFiveGHz();

    g.setColour (getThemedColour (ColourIds::black, ColourIds::white));
    // Channel number to the middle of its column, filled while the numbers are drawn and used
    // below to place the triangles.
    std::map<int, int> centres;

    for (const auto& column : layOutChannels (fiveGHz, w))
    {
        g.drawText (juce::String (column.channel), column.x, h - 30, column.width, 20, juce::Justification::centred,
                    false);
        centres[column.channel] = column.getCentre();
    }

    if (list == nullptr || list->empty())
    {
        // 984 is the viewport's width in a window 1000 wide, so the text is centred in the part
        // first seen and not in the whole 2644 of the graph.
        g.drawFittedText ("Loading...", 0, (h - 160) / 2, 984, 100, juce::Justification::centred, 3);
        g.drawFittedText ("(Turn on Wi-Fi)", 0, (h - 160) / 2 + 110, 984, 50, juce::Justification::centred, 1);
        return;
    }

    const auto baseline = (float) (h - 50);
    // Half a column at 5 GHz, two and a half columns to each side at 2.4 GHz, where neighbouring
    // networks therefore overlap; the translucent fill keeps those behind visible.
    const auto halfWidth = fiveGHz ? 32.0f : 160.0f;

    for (const auto& network : *list)
    {
        const auto column = centres.find (network.channel);

        // A network whose channel is not in the band shown has no column and is left out, such as
        // channel 6 while 5 GHz is chosen.
        if (column == centres.end())
            continue;

        const auto strength = strengthOf (network.signalLevel);
        const auto name = juce::String::fromUTF8 (network.ssid.c_str(), (int) network.ssid.size());
        const auto colour = getColourFor (name);
        const auto centre = (float) column->second;
        // Four pixels per percent: at the graph's height of 500, -70 dBm is 60%, so the tip is 240
        // above the baseline of 450, at 210, and the label starts at 190.
        const auto height = 4.0f * (float) strength;

        juce::Path triangle;
        triangle.addTriangle (centre - halfWidth, baseline, centre + halfWidth, baseline, centre, baseline - height);
        g.setColour (colour.withAlpha (0.4f));
        g.fillPath (triangle);
        g.setColour (colour);
        g.strokePath (triangle, juce::PathStrokeType (2.0f));
        g.drawText (name + " (" + juce::String (strength) + "%)", (int) centre - 64, (int) (baseline - height) - 20,
                    128, 20, juce::Justification::centred, false);
    }
}
