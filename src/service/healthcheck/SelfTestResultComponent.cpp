/*
 * Draws one result row by hand, with no child components. The constructor compares the verdict
 * once with "Passed" and keeps the outcome, and paint() picks icon and colour from that flag while
 * printing the verdict text as it came.
 */
#include "service/healthcheck/SelfTestResultComponent.h"

#include "service/healthcheck/HealthcheckPage.h"
#include "ui/look/ThemeColours.h"

namespace Healthcheck
{
SelfTestResultComponent::SelfTestResultComponent (const Engine& engineToUse, const juce::String& name,
                                                  const juce::String& glovesVerdict)
    : engine (engineToUse),
      passed (glovesVerdict == "Passed"),
      subsystemName (name),
      verdict (glovesVerdict)
{
    setInterceptsMouseClicks (false, false);
}

void SelfTestResultComponent::paint (juce::Graphics& g)
{
    const auto side = juce::jmin (getWidth(), getHeight());
    const juce::Rectangle<int> square (0, (getHeight() - side) / 2, side, side);

    drawIcon (g, engine, passed ? "check_circle_24px" : "cancel_24px",
              getColourForId (passed ? ColourIds::success : ColourIds::error), square.toFloat());

    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.setColour (getThemedColour (41, 20));

    const juce::Rectangle<int> nameArea (square.getRight() + 30, 0, 100, getHeight());
    g.drawText (subsystemName, nameArea, juce::Justification::centredLeft, true);

    const auto verdictX = nameArea.getRight() + 10;
    // The width is whatever is left, between 0 and 100. In a 280 by 40 row the icon ends at 40,
    // the name runs from 70 to 170 and the verdict gets 180 to 280.
    const juce::Rectangle<int> verdictArea (verdictX, 0, juce::jlimit (0, 100, getWidth() - verdictX), getHeight());
    g.drawText (verdict, verdictArea, juce::Justification::centredLeft, true);
}
} // namespace Healthcheck
