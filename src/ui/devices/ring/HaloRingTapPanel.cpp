/*
 * Keeps one level that addTapSignal raises and a clock timer, running from constructor to
 * destructor, lowers and repaints, even at zero, while paintContent turns it into bright and dim
 * squares.
 */
#include "ui/devices/ring/HaloRingTapPanel.h"

#include "ui/look/ThemeColours.h"

#include <algorithm>
#include <cmath>

HaloRingTapPanel::HaloRingTapPanel (Clock& clock) : InspectorPanelComponent ("Tap"), ClockTimer (clock)
{
    startTimer (tickIntervalMs);
}

HaloRingTapPanel::~HaloRingTapPanel() { stopTimer(); }

void HaloRingTapPanel::addTapSignal (float value)
{
    // A negative strength has no square root: max keeps the level when the root is not a number.
    tapLevel = std::max (tapLevel, std::sqrt (value));
}

void HaloRingTapPanel::timerCallback()
{
    if (tapLevel > 0.0f)
    {
        // From 1.0 the level falls below 0.01 on the 21st tick, after about 0.86 seconds.
        tapLevel *= 0.8f;

        if (tapLevel < 0.01f)
            tapLevel = 0.0f;
    }

    repaint();
}

juce::Rectangle<int> HaloRingTapPanel::getSquareArea (juce::Rectangle<int> area)
{
    const auto w = area.getWidth(), h = area.getHeight();
    // The width alone sets the side: an area of 186 by 200 gives a square of 166, 17 pixels down.
    const auto side = w > 20 ? w - 20 : 0;
    return { area.getX() + 10, area.getY() + 10 + ((h > 20 ? h - 20 : 0) - side) / 2, side, side };
}

void HaloRingTapPanel::paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea)
{
    const auto square = getSquareArea (contentArea);
    const auto colour = getThemedColour (41, 20);

    for (int i = 1; i <= numSquares; ++i)
    {
        // At level 0.5 squares 1 to 9 are bright; the tenth, at exactly 0.5, is not.
        const auto fraction = (float) i / (float) numSquares;
        const auto size = (int) ((float) square.getWidth() * fraction);
        g.setColour (fraction < tapLevel ? colour : colour.withAlpha ((juce::uint8) 64));
        g.drawRect (square.withSizeKeepingCentre (size, size), 1);
    }
}
