#include "ui/devices/GloveTypeButton.h"

GloveTypeButton::GloveTypeButton (const juce::String& captionToShow, const juce::String& leftImage,
                                  const juce::String& rightImage)
    : juce::Button ("GloveType"), caption (captionToShow), leftImageName (leftImage), rightImageName (rightImage)
{
}

void GloveTypeButton::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    auto& laf = getLookAndFeel();
    const auto imageColour = laf.findColour (juce::Label::textColourId).withAlpha (0.7f);
    const auto frame = getLocalBounds().toFloat().reduced (2.0f);

    if (isHighlighted)
    {
        g.setColour (laf.findColour (juce::TextButton::buttonColourId));
        g.fillRoundedRectangle (frame, 15.0f);
        g.setColour (laf.findColour (juce::TextButton::buttonOnColourId));
    }
    else
    {
        g.setColour (imageColour);
    }

    g.drawRoundedRectangle (frame, 15.0f, 4.0f);

    auto inner = frame.reduced (10.0f);
    g.setColour (laf.findColour (juce::Label::textColourId));
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawText (caption, inner.removeFromBottom (20.0f), juce::Justification::centred, true);
}
