/*
 * Draws the ring and its three buttons as vector shapes scaled to the panel. layoutPicture works
 * out the geometry from the content area alone, and paintContent fills it with the cached colours
 * and the pressed flags. setButtonState and refreshColours change those flags and colours and then
 * ask for a repaint, so nothing is drawn outside paintContent.
 */
#include "ui/devices/ring/HaloRingButtonsPanel.h"

#include "ui/look/ThemeColours.h"

namespace
{
/** A trapezoid across the band: its full width on one edge and half of it, centred, on the other. */
juce::Path ringButtonTrapezoid (juce::Rectangle<float> band, float boxWidth, bool wideAtTop)
{
    // Both insets apply to each side. A band 110 wide loses 22 a side, then a tenth of the
    // remaining 66, which leaves a wide edge of 52.8 and a narrow one of 26.4. The shape takes the
    // middle 60% of the band's height.
    auto area = band.reduced (boxWidth * 0.2f, 0.0f);
    area = area.reduced (area.getWidth() * 0.1f, area.getHeight() * 0.2f);
    const auto quarter = area.getWidth() * 0.25f;
    const auto wideY = wideAtTop ? area.getY() : area.getBottom();
    const auto narrowY = wideAtTop ? area.getBottom() : area.getY();

    juce::Path path;
    path.startNewSubPath (area.getX(), wideY);
    path.lineTo (area.getRight(), wideY);
    path.lineTo (area.getRight() - quarter, narrowY);
    path.lineTo (area.getX() + quarter, narrowY);
    path.closeSubPath();
    return path;
}
} // namespace

HaloRingButtonsPanel::HaloRingButtonsPanel() : InspectorPanelComponent ("Buttons") { refreshColours(); }

void HaloRingButtonsPanel::setButtonState (int button, bool pressed)
{
    // A negative index becomes a huge unsigned one, so this single test rejects both ends of the
    // range.
    if ((size_t) button >= pressedButtons.size())
        return;

    pressedButtons[(size_t) button] = pressed;
    repaint();
}

void HaloRingButtonsPanel::refreshColours()
{
    // The constructor calls this too, so the colours are set before the first paint. The body
    // stays black in any theme.
    pressedColour = getColourForId (42);
    bodyColour = juce::Colours::black;
    fillColour = getThemedColour (22, 32);
    letterColour = getThemedColour (28, 39);
    repaint();
}

juce::Colour HaloRingButtonsPanel::outlineColourFor (juce::Colour fill)
{
    // Multiplies before dividing, in int, so nothing overflows or is rounded away early: 45 is 210
    // short of white, keeps 150 of that and becomes 105. White stays white, and the alpha is not
    // changed.
    const auto lighten = [] (juce::uint8 v) { return (juce::uint8) (255 - (255 - v) * 5 / 7); };
    return juce::Colour (lighten (fill.getRed()), lighten (fill.getGreen()), lighten (fill.getBlue()), fill.getAlpha());
}

HaloRingButtonsPanel::Picture HaloRingButtonsPanel::layoutPicture (juce::Rectangle<int> area)
{
    // Leaves a margin of 20 on each side. An area of 150 by 200 gives a box of 110 by 121 that
    // starts 39 below the top. The height follows from the width alone, so in a low area the box
    // stays centred and extends past the margins. A width of 40 or less gives an empty box.
    const auto w = area.getWidth(), h = area.getHeight();
    const auto W = w > 40 ? w - 40 : 0;
    const auto H = (int) (W * 1.1);
    const auto top = area.getY() + 20 + ((h > 40 ? h - 40 : 0) - H) / 2;

    Picture picture;
    picture.box = { area.getX() + 20, top, W, H };
    const auto x0 = (float) picture.box.getX(), y0 = (float) picture.box.getY();
    const auto at = [x0, y0] (int x, int y) { return juce::Point<float> (x0 + (float) x, y0 + (float) y); };

    // The body: a barrel, narrow at the top and bottom and as wide as the box halfway down.
    const int c = (int) (W * 2.0 / 55.0), d = (int) (W * 0.2), k = W / 11, m = H / 2;
    auto& body = picture.body;
    // Runs clockwise from the right end of the top edge. For a box of 110 by 121, c is 4, d is 22
    // and k is 10: the top edge spans 26 to 84, and the sides reach the full width at height 60.
    body.startNewSubPath (at (W - c - d, 0));
    body.quadraticTo (at (W - d, 0), at (W - d + c, c));
    body.quadraticTo (at (W, m - k), at (W, m));
    body.quadraticTo (at (W, m + k), at (W + c - d, H - c));
    body.quadraticTo (at (W - d, H), at (W - c - d, H));
    body.lineTo (at (c + d, H));
    body.quadraticTo (at (d, H), at (d - c, H - c));
    body.quadraticTo (at (0, m + k), at (0, m));
    body.quadraticTo (at (0, m - k), at (d - c, c));
    body.quadraticTo (at (d, 0), at (c + d, 0));
    body.closeSubPath();

    // B, in the middle: a rounded lozenge.
    const int b = (int) (W * 0.28), bh = (int) (H * 0.28), f = (int) (W * 0.05), q = (int) (H * 0.025);
    const int bx = (W - b) / 2, by = (H - bh) / 2;
    const auto inB = [&] (int x, int y) { return at (bx + x, by + y); };
    auto& middle = picture.buttons[1];
    // The flat edges at the top and bottom are 2 * f long, and the sides bulge to the full width b
    // at half the height.
    middle.startNewSubPath (inB (b / 2 - f, bh));
    middle.quadraticTo (inB (0, bh / 2 + q), inB (0, bh / 2));
    middle.quadraticTo (inB (0, bh / 2 - q), inB (b / 2 - f, 0));
    middle.lineTo (inB (b / 2 + f, 0));
    middle.quadraticTo (inB (b, bh / 2 - q), inB (b, bh / 2));
    middle.quadraticTo (inB (b, bh / 2 + q), inB (b / 2 + f, bh));
    middle.closeSubPath();

    const auto box = picture.box.toFloat();
    // The two outer bands take 36% of the height each and leave 28% between them, the share given
    // to B. The trapezoids mirror each other, with their narrow edges towards B.
    const auto bandHeight = box.getHeight() * 0.36f;
    picture.buttons[0] = ringButtonTrapezoid (box.withHeight (bandHeight), box.getWidth(), true);
    picture.buttons[2] = ringButtonTrapezoid (box.withTop (box.getBottom() - bandHeight), box.getWidth(), false);
    return picture;
}

void HaloRingButtonsPanel::paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea)
{
    const auto picture = layoutPicture (contentArea);
    const auto W = picture.box.getWidth();
    const auto x0 = picture.box.getX(), midY = picture.box.getY() + picture.box.getHeight() / 2;

    g.setColour (bodyColour);
    g.fillPath (picture.body);

    g.setColour (fillColour);
    // A bar 3 pixels high on either side of B. In a box 110 wide they span 11 to 33 and 77 to 99,
    // which leaves 7 pixels to B at 40 to 70.
    g.fillRect (juce::Rectangle<int>::leftTopRightBottom (x0 + (int) (W * 0.1), midY - 1, x0 + W / 2 - (int) (W * 0.2),
                                                          midY + 2));
    g.fillRect (juce::Rectangle<int>::leftTopRightBottom (x0 + W / 2 + (int) (W * 0.2), midY - 1,
                                                          x0 + W - (int) (W * 0.1), midY + 2));

    const char* const letters[] = { "A", "B", "C" };

    for (size_t i : { (size_t) 1, (size_t) 0, (size_t) 2 })
    {
        const auto& shape = picture.buttons[i];
        const auto pressed = pressedButtons[i];

        g.setColour (pressed ? pressedColour : fillColour);
        g.fillPath (shape);

        if (i == 1 && ! pressed)
        {
            g.setColour (outlineColourFor (fillColour));
            g.strokePath (shape, juce::PathStrokeType (1.0f));
        }

        // Black on the lit colour, the themed letter colour otherwise.
        g.setColour (pressed ? juce::Colours::black : letterColour);
        g.drawText (letters[i], shape.getBounds(), juce::Justification::centred, false);
    }
}
