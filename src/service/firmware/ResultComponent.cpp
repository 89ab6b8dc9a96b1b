#include "service/firmware/ResultComponent.h"

#include "service/firmware/OndoGloveFirmwareUpdater.h"
#include "ui/look/Icons.h"
#include "ui/look/ThemeColours.h"

namespace FirmwareScreens
{
ResultComponent::ResultComponent (OndoGloveFirmwareUpdater& w) : wizard (w), resultText (w.getResultText()) {}

void ResultComponent::paint (juce::Graphics& g)
{
    const bool failed = resultText.isNotEmpty();
    const auto colour = getThemedColour (ColourIds::black, ColourIds::white);

    auto area = getLocalBounds().reduced (10);
    const auto iconRow = area.removeFromTop (40);
    const auto iconArea = iconRow.withSizeKeepingCentre (juce::jmin (40, iconRow.getWidth()), iconRow.getHeight());

    if (auto icon = ondo::Icons::find (failed ? "sentiment_dissatisfied_24px" : "verified_24px", colour))
        icon->drawWithin (g, iconArea.toFloat(), juce::RectanglePlacement::centred, 1.0f);

    // A failure names its cause: the text takes two lines of the rest of the page when one is too short.
    area.removeFromTop (10);
    const auto textBox = area.withSizeKeepingCentre (area.getWidth(), juce::jmin (32, area.getHeight()));
    g.setColour (colour);
    g.setFont (juce::Font (14.0f));
    g.drawFittedText (failed ? resultText : juce::String ("Firmware Updated Successfully"), textBox,
                      juce::Justification::centred, 2, 0.9f);
}
} // namespace FirmwareScreens
