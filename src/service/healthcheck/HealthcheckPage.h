#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ApplicationSettings;
class Engine;
class GloveHealthcheckComponent;

/** What the health check's pages share: how their captions look and where the wizard moves on to. */
namespace Healthcheck
{
/** The height given to a page's 28-point title. */
constexpr int titleHeight = 30;

/** Sets a caption's text and font, centred unless told otherwise; captions take no clicks. */
void setUpCaption (juce::Label& label, const juce::String& text, float points, bool bold,
                   juce::Justification justification = juce::Justification::centred);

/** The page's 28-point bold title. */
inline void setUpTitle (juce::Label& label, const juce::String& text) { setUpCaption (label, text, 28.0f, true); }

/** Paints a named icon of the engine's user interface in the colour, fitted and centred in the area. */
void drawIcon (juce::Graphics& g, const Engine& engine, const juce::String& iconName, juce::Colour colour,
               juce::Rectangle<float> area);

/**
    The test type stored in the settings: 1 the full test, 2 without the
    glove's self test (any other value counts as 2); 1 without settings.
*/
int getStoredTestType (const ApplicationSettings* settings);
} // namespace Healthcheck
