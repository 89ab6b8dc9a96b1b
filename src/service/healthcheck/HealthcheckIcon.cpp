/*
 * Fills one path in a single colour, scaled to the component's bounds; an empty path or size draws
 * nothing, and clicks pass through.
 */
#include "service/healthcheck/HealthcheckIcon.h"

namespace Healthcheck
{
Icon::Icon (const juce::Path& shape, juce::Colour fill) : path (shape), colour (fill)
{
    setInterceptsMouseClicks (false, false);
}

void Icon::paint (juce::Graphics& g)
{
    if (path.isEmpty() || getWidth() <= 0 || getHeight() <= 0)
        return;

    g.setColour (colour);
    g.fillPath (path, path.getTransformToScaleToFit (getLocalBounds().toFloat(), true));
}
} // namespace Healthcheck
