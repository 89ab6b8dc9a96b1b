/*
 * Paints a tile that stands for one glove generation: a rounded frame, a caption at the bottom and
 * the left and right glove side by side above it. Hovering fills the frame and changes its colour,
 * and an icon that is not found is left out.
 */
#include "ui/devices/GloveTypeButton.h"

#include "ui/UserInterfaceServices.h"
#include "ui/look/Icons.h"
#include "ui/look/ThemeColours.h"

GloveTypeButton::GloveTypeButton (const Engine& engineToUse, const juce::String& captionToShow,
                                  const juce::String& leftImage, const juce::String& rightImage)
    : juce::Button ("GloveType"),
      engine (engineToUse),
      caption (captionToShow),
      leftImageName (leftImage),
      rightImageName (rightImage)
{
}

void GloveTypeButton::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    const auto imageColour = getThemedColour (41, 40);
    // The 4 pixel outline is centred on this frame, so 2 pixels of inset keep its outer half
    // inside the button.
    const auto frame = getLocalBounds().toFloat().reduced (2.0f);

    if (isHighlighted)
    {
        g.setColour (getThemedColour (25, 32));
        g.fillRoundedRectangle (frame, 15.0f);
    }

    g.setColour (isHighlighted ? getColourForId (42) : imageColour);
    g.drawRoundedRectangle (frame, 15.0f, 4.0f);

    auto inner = getLocalBounds().reduced (12);
    g.setColour (getThemedColour (41, 20));
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawText (caption, inner.removeFromBottom (20), juce::Justification::centred, true);

    inner.removeFromBottom (10);
    // Trimming 5 from each half leaves a gap of 10: an inner width of 176 gives two pictures 83
    // wide.
    auto left = inner.removeFromLeft (inner.getWidth() / 2).withTrimmedRight (5);
    auto right = inner.withTrimmedLeft (5);

    auto& icons = UserInterfaceServices::service<ondo::Icons> (engine);

    if (auto image = icons.getIcon (leftImageName, imageColour))
        image->drawWithin (g, left.toFloat(), juce::RectanglePlacement::centred, 1.0f);

    if (auto image = icons.getIcon (rightImageName, imageColour))
        image->drawWithin (g, right.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
