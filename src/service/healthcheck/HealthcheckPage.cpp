/*
 * Holds the caption, icon and settings helpers that the health check's pages call, so that they
 * share one look; nothing here keeps state between calls.
 */
#include "service/healthcheck/HealthcheckPage.h"

#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "ui/look/Icons.h"

namespace Healthcheck
{
void setUpCaption (juce::Label& label, const juce::String& text, float points, bool bold,
                   juce::Justification justification)
{
    // Setting the text sends no change message, so a page can do this while it is being built.
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (points, bold ? juce::Font::bold : juce::Font::plain));
    label.setJustificationType (justification);
    label.setInterceptsMouseClicks (false, false);
}

void drawIcon (juce::Graphics& g, const Engine& engine, const juce::String& iconName, juce::Colour colour,
               juce::Rectangle<float> area)
{
    // A name for which no icon is found draws nothing.
    if (auto icon = ondo::Icons::find (engine, iconName, colour))
        icon->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}

int getStoredTestType (const ApplicationSettings* settings)
{
    if (settings != nullptr)
        return settings->getPropertiesFile().getIntValue (IDs::GloveHealthCheckTestType.toString(), 1);

    return 1;
}
} // namespace Healthcheck
