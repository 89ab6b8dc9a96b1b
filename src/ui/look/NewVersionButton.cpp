#include "ui/look/NewVersionButton.h"

#include "ui/look/ThemeColours.h"

#include "ui/ProductPage.h"

NewVersionButton::NewVersionButton()
    : juce::TextButton (text),
      openWebPage ([] (const juce::URL& page) { page.launchInDefaultBrowser(); }),
      productPage (KORVEL_PRODUCT_PAGE)
{
}

void NewVersionButton::clicked()
{
    if (openWebPage != nullptr)
        openWebPage (productPage);
}

void NewVersionButton::paintButton (juce::Graphics& g, bool hovered, bool)
{
    const auto accent = getColourForId (::ColourIds::accent);
    const auto bounds = getLocalBounds();

    // The dark theme outlines the notice at rest and fills it under the mouse; the light theme the other way round.
    if (hovered == isLightTheme())
    {
        g.setColour (accent);
        g.drawRect (bounds, 1);
    }
    else
    {
        g.setColour (accent);
        g.fillRect (bounds);
        g.setColour (juce::Colours::black);
    }

    g.setFont (juce::Font (12.0f));
    g.drawFittedText (text, bounds, juce::Justification::centred, 1);
}
