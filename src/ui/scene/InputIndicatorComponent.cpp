/*
 * Holds one brightness level that activate() sets to full and the timer callback lowers; painting
 * blends two theme colours by it.
 */
#include "ui/scene/InputIndicatorComponent.h"

#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"

InputIndicatorComponent::InputIndicatorComponent (Clock& clock) : ClockTimer (clock)
{
    setInterceptsMouseClicks (false, false);
    setTooltip (Tooltips::getTooltip (48));
}

void InputIndicatorComponent::activate()
{
    stopTimer();
    level.store (1.0f);
    repaint();
}

void InputIndicatorComponent::startFading() { startTimer (fadeIntervalMs); }

void InputIndicatorComponent::timerCallback()
{
    auto next = level.load() * decayFactor;

    // From 1 the level goes 0.5, 0.25, 0.125, then 0.0625, which is cut to 0. Halving alone would
    // keep the timer running long after the light looks dark.
    if (next < 0.1f)
    {
        next = 0.0f;
        stopTimer();
    }

    level.store (next);
    repaint();
}

void InputIndicatorComponent::paint (juce::Graphics& g)
{
    g.setColour (getColourForId (23).interpolatedWith (getColourForId (ColourIds::success), level.load()));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
}
