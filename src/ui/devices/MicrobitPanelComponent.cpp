/*
 * Draws the board from stored state and keeps that state in step with the device. Input messages
 * set the button and pin flags, the tree's Colour property sets the LED colour, and both end in a
 * repaint. A click on the face takes the same road: mouseDown only writes the property, and the
 * listener callback then derives the new colour and palette index from it.
 */
#include "ui/devices/MicrobitPanelComponent.h"

#include "core/ModelIDs.h"
#include "devices/other/Microbit.h"
#include "devices/other/MicrobitIDs.h"
#include "ui/look/IconPaths.h"
#include "ui/look/ThemeColours.h"

#include <cmath>

// Each entry needs a hue cosine of its own. After a click the index is found again from the stored
// colour, so two entries with equal cosines would make the stepping stick or skip.
const std::array<juce::uint32, MicrobitPanelComponent::paletteSize> MicrobitPanelComponent::palette {
    0xffcc06c4, 0xff7c01e9, 0xff0561ee, 0xff08ae35, 0xffeff106, 0xffda710c, 0xffe30404,
};

// Entry n lights for the input Microbit::getPinInput (n), so the order must follow the pins. The
// last four entries have no pin and are not painted.
const std::array<juce::Rectangle<float>, 23> MicrobitPanelComponent::pads { {
    { 20.0f, 283.0f, 35.0f, 35.0f },  { 109.0f, 283.0f, 35.0f, 35.0f }, { 210.0f, 283.0f, 35.0f, 35.0f },
    { 0.0f, 315.0f, 10.9f, 42.0f },   { 61.0f, 315.0f, 8.0f, 42.0f },   { 71.69f, 315.0f, 8.0f, 42.0f },
    { 82.37f, 315.0f, 8.0f, 42.0f },  { 93.06f, 315.0f, 8.0f, 42.0f },  { 151.0f, 315.0f, 8.0f, 42.0f },
    { 161.79f, 315.0f, 8.0f, 42.0f }, { 172.38f, 315.0f, 8.0f, 42.0f }, { 183.28f, 315.0f, 8.0f, 42.0f },
    { 194.02f, 315.0f, 8.0f, 42.0f }, { 251.03f, 315.0f, 8.0f, 42.0f }, { 261.83f, 315.0f, 8.0f, 42.0f },
    { 272.61f, 315.0f, 8.0f, 42.0f }, { 283.32f, 315.0f, 8.0f, 42.0f }, { 294.15f, 315.0f, 8.0f, 42.0f },
    { 352.08f, 315.0f, 8.0f, 42.0f }, { 362.84f, 315.0f, 8.0f, 42.0f }, { 373.51f, 315.0f, 8.0f, 42.0f },
    { 384.08f, 315.0f, 8.0f, 42.0f }, { 441.0f, 315.0f, 11.1f, 42.0f },
} };

namespace
{
// In the same design space as the pads, so onBoard places them too.
const juce::Rectangle<float> buttonAArea { 38.0f, 165.0f, 27.0f, 27.0f };
const juce::Rectangle<float> buttonBArea { 389.0f, 165.0f, 27.0f, 27.0f };

/** A rectangle of the board's design space placed on the board as drawn. */
juce::Rectangle<float> onBoard (juce::Rectangle<float> design, juce::Rectangle<float> board)
{
    using P = MicrobitPanelComponent;
    // On a board drawn 227 wide, half the design width, with its left edge at 10, button A starts
    // at 10 + 38 / 454 * 227 = 29 and is 13.5 wide.
    return { board.getX() + design.getX() / P::designWidth * board.getWidth(),
             board.getY() + design.getY() / P::designHeight * board.getHeight(),
             design.getWidth() / P::designWidth * board.getWidth(),
             design.getHeight() / P::designHeight * board.getHeight() };
}

/** The board silhouette scaled to fit the area, proportions kept, centred. */
juce::Path placedBoard (juce::Rectangle<float> area)
{
    // A copy, since applyTransform changes the path and the shared silhouette must keep its size.
    auto board = IconPaths::microbitSilhouette;
    board.applyTransform (board.getTransformToScaleToFit (area, true, juce::Justification::centred));
    return board;
}

// The hue runs round a circle from 0 to 1, and the cosine joins its ends: 0.98 and 0.02 both give
// about 0.992. Hues mirrored about red, such as 0.25 and 0.75, come out equal as well.
float hueCosine (juce::uint32 argb)
{
    return std::cos (juce::MathConstants<float>::twoPi * juce::Colour (argb).getHue());
}
} // namespace

MicrobitPanelComponent::MicrobitPanelComponent (Microbit& microbitToShow)
    : InspectorPanelComponent ("Microbit"),
      DeviceInputMessageThreadReceiver (microbitToShow),
      deviceTree (microbitToShow.getTree())
{
    // JUCE keeps a listener with the ValueTree object it was added to, not with the shared node,
    // so it is added to the member, which lives as long as the panel.
    deviceTree.addListener (this);
    applyColour (deviceTree[IDs::Colour].toString());

    addInputListener (IDs::ButtonA);
    addInputListener (IDs::ButtonB);

    for (int pin = 0; pin < numPins; ++pin)
        addInputListener (Microbit::getPinInput (pin));

    startReceiving();
}

MicrobitPanelComponent::~MicrobitPanelComponent() { deviceTree.removeListener (this); }

int MicrobitPanelComponent::nearestPaletteIndex (juce::uint32 argb)
{
    const auto target = hueCosine (argb);
    // Larger than any possible distance, as two cosines differ by at most 2, so the first entry is
    // always taken.
    auto best = 1000.0f;
    int index = 0;

    for (int i = 0; i < paletteSize; ++i)
    {
        const auto distance = std::abs (hueCosine (palette[(size_t) i]) - target);

        // On a tie the earlier entry stays.
        if (distance < best)
        {
            best = distance;
            index = i;
        }
    }

    return index;
}

void MicrobitPanelComponent::applyColour (const juce::String& text)
{
    // The text is ARGB in hex. An empty text gives 0, a transparent colour with hue 0, which lands
    // on the red entry 6, so the next click goes to entry 0.
    ledColour = (juce::uint32) text.getHexValue32();
    paletteIndex = nearestPaletteIndex (ledColour);
    repaint();
}

void MicrobitPanelComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A tree listener also hears of changes in child nodes, so the node is compared as well as the
    // property.
    if (tree == deviceTree && property == IDs::Colour)
        applyColour (tree[IDs::Colour].toString());
}

void MicrobitPanelComponent::qualifierUpdate (const juce::Identifier& input, int value)
{
    if (input == IDs::ButtonA)
    {
        buttonA = value != 0;
    }
    else if (input == IDs::ButtonB)
    {
        buttonB = value != 0;
    }
    else
    {
        int pin = 0;

        while (pin < numPins && Microbit::getPinInput (pin) != input)
            ++pin;

        // An input that is no known pin must stop here, as the index would be past the end of
        // pinStates.
        if (pin == numPins)
            return;

        pinStates[(size_t) pin] = value != 0;
    }

    repaint();
}

void MicrobitPanelComponent::mouseDown (const juce::MouseEvent& event)
{
    const auto x = event.getPosition().x, y = event.getPosition().y;

    // In a panel of 240 × 200 the limits are 228 and 135, so x from 0 to 227 and y from 0 to 134
    // count as the face.
    if (x < 0 || y < 0 || x >= (int) ((float) getWidth() * faceWidthShare) ||
        y >= (int) ((float) getHeight() * faceHeightShare))
        return;

    // Steps on from the nearest entry, even if the current colour is not in the palette; after
    // entry 6 comes entry 0.
    const auto next = palette[(size_t) ((paletteIndex + 1) % paletteSize)];
    deviceTree.setProperty (IDs::Colour, juce::String::toHexString ((juce::int64) next), nullptr);
}

juce::Rectangle<float> MicrobitPanelComponent::getBoardBounds (juce::Rectangle<int> contentArea) const
{
    // The inset of 5 must stay the same as in paintContent, or the result would not match the
    // drawing.
    return placedBoard (contentArea.reduced (5).toFloat()).getBounds();
}

void MicrobitPanelComponent::paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea)
{
    const auto area = contentArea.reduced (5).toFloat();

    // A content area no more than 10 wide or high has nothing left after the inset, and no board
    // could be scaled into it.
    if (area.isEmpty())
        return;

    const auto board = placedBoard (area);
    g.setColour (juce::Colours::black);
    g.fillPath (board);

    const auto bounds = board.getBounds();
    g.setColour (getColourForId (ColourIds::accent));

    for (int pin = 0; pin < numPins; ++pin)
    {
        if (! pinStates[(size_t) pin])
            continue;

        const auto pad = onBoard (pads[(size_t) pin], bounds);

        // The three large ring pads are round.
        if (pin < 3)
            g.fillEllipse (pad);
        else
            g.fillRect (pad);
    }

    if (buttonA)
        g.fillEllipse (onBoard (buttonAArea, bounds));

    if (buttonB)
        g.fillEllipse (onBoard (buttonBArea, bounds));

    // The face comes last, so it lies over the board and any lit pads and buttons.
    const juce::Rectangle<float> faceArea (area.getX(), area.getY(), faceWidthShare * area.getWidth(),
                                           faceHeightShare * area.getHeight());
    auto face = IconPaths::microbitFace;

    if (faceArea.isEmpty() || face.isEmpty())
        return;

    face.applyTransform (face.getTransformToScaleToFit (faceArea, true, juce::Justification::centred));
    g.setColour (juce::Colour (ledColour));
    g.fillPath (face);
}
