/*
 * Shows the result of a scan in one of two layouts, with or without a list of gloves.
 * setGloveNames switches between them: it fills the list, records whether there are names, then
 * lays out and repaints the page. The buttons lead on to the connection type page or start another
 * scan through the wizard.
 */
#include "service/network/GloveScanResultsComponent.h"

#include "service/network/ConfigScreenLook.h"
#include "service/network/GloveNetworkSetupComponent.h"

namespace ConfigScreens
{
GloveScanResultsComponent::GloveScanResultsComponent (GloveNetworkSetupComponent& w) : wizard (w)
{
    message.setReadOnly (true);
    message.setMultiLine (true, true);
    message.setCaretVisible (false);
    message.setJustification (juce::Justification::centred);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    lookAndFeelChanged();

    continueButton.onClick = [this] { wizard.showPage (GloveNetworkSetupComponent::connectionTypePage); };
    // With false, a repeated scan neither disconnects gloves nor adds to the list of those to
    // reconnect.
    scanAgainButton.onClick = [this] { wizard.startScan (false); };

    addAndMakeVisible (message);
    addChildComponent (list);
    addChildComponent (continueButton);
    addAndMakeVisible (scanAgainButton);
    // An empty list puts the page in its no-gloves layout until a scan reports names.
    setGloveNames ({});
}

void GloveScanResultsComponent::setGloveNames (const juce::StringArray& gloveNames)
{
    list.setItems (gloveNames);
    glovesFound = ! gloveNames.isEmpty();
    message.setText (glovesFound
                         ? "Gloves found:"
                         : "Error: No glove(s) found. Make sure the glove(s) are switched on and connected by USB",
                     false);
    list.setVisible (glovesFound);
    continueButton.setVisible (glovesFound);
    resized();
    repaint();
}

void GloveScanResultsComponent::resized()
{
    const auto area = getLocalBounds().reduced (50);
    const auto w = area.getWidth(), h = area.getHeight();

    if (! glovesFound)
    {
        layOutColumn (area, { { &message, w, 30, 20, 20 }, { &scanAgainButton, 80, 20, 20, 20 } });
        return;
    }

    // A page of 580 by 400 leaves an area of 480 by 300 at (50, 50): the message starts at y 125,
    // the list fills 155 to 255 and the buttons stand at 265.
    const auto top = area.getY() + juce::jmin (h / 2 - 75, h);
    juce::Rectangle<int> below (area.getX(), top, w, juce::jmax (0, area.getBottom() - top));
    message.setBounds (below.removeFromTop (20));
    below.removeFromTop (10);
    const auto slot = below.removeFromTop (100);
    list.setBounds (area.getCentreX() - 150, slot.getCentreY() - 50, 300, 100);
    below.removeFromTop (10);
    const auto row = below.removeFromTop (20);
    const auto centre = area.getCentreX();
    // Each button stays 10 pixels from the centre and shrinks from 80 towards 0 on a narrow page;
    // at a width of 580 they start at x 200 and x 300.
    const auto scanWidth = juce::jlimit (0, 80, centre - 10 - row.getX());
    scanAgainButton.setBounds (centre - 10 - scanWidth, row.getY(), scanWidth, row.getHeight());
    continueButton.setBounds (centre + 10, row.getY(), juce::jlimit (0, 80, row.getRight() - centre - 10),
                              row.getHeight());
}

void GloveScanResultsComponent::lookAndFeelChanged()
{
    styleTextBox (message, juce::Font (14.0f, juce::Font::bold), false);
    list.setColour (juce::ListBox::outlineColourId, getTextColour());
}

void GloveScanResultsComponent::paintOverChildren (juce::Graphics& g)
{
    if (! list.isVisible())
        return;

    g.setColour (getTextColour());
    // The frame lies one pixel outside the list's bounds, so this page has to draw it.
    g.drawRect (list.getBounds().expanded (1), 1);
}
} // namespace ConfigScreens
