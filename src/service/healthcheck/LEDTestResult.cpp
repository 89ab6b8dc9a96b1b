/*
 * Draws a cell purely from its state number: setState stores it and asks for a repaint, and any
 * value but right or wrong leaves just the frame.
 */
#include "service/healthcheck/LEDTestResult.h"

#include "service/healthcheck/HealthcheckPage.h"
#include "ui/look/ThemeColours.h"

namespace Healthcheck
{
LEDTestResult::LEDTestResult (const Engine& engineToUse) : engine (engineToUse)
{
    setInterceptsMouseClicks (false, false);
}

void LEDTestResult::setState (int newState)
{
    state = newState;
    repaint();
}

void LEDTestResult::paint (juce::Graphics& g)
{
    const auto inner = getLocalBounds().toFloat().reduced (1.0f);

    if (state == right || state == wrong)
    {
        g.setColour (juce::Colour (state == right ? 0xff008000 : 0xffff0000));
        g.fillRect (inner);
        // A quarter is cut from each side, so the icon fills the middle half: 19 of 38 pixels in a
        // 40-pixel cell.
        drawIcon (g, engine, state == right ? "check_24px" : "close_24px", juce::Colours::white,
                  inner.reduced (inner.getWidth() / 4.0f, inner.getHeight() / 4.0f));
    }

    g.setColour (getThemedColour (23, 39));
    g.drawRect (inner, 2.0f);
}
} // namespace Healthcheck
