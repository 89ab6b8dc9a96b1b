#include "ui/look/ErrorCallout.h"

#include <cmath>

juce::CallOutBox& launchErrorCallout (juce::Component& refusingWidget, const juce::String& message, int maxWidth)
{
    const juce::Font font (12.0f);
    auto text = std::make_unique<juce::Label> (juce::String(), message);
    text->setFont (font);
    text->setJustificationType (juce::Justification::centred);
    text->setColour (juce::Label::textColourId, juce::Colours::white);
    text->setMinimumHorizontalScale (1.0f);

    const auto width = (int) (1.2 * (int) font.getStringWidthFloat (message));

    if (maxWidth <= 0 || width <= maxWidth)
    {
        text->setSize (width, 20);
    }
    else
    {
        // One line more than the width alone asks for: words do not break where the width would.
        const auto lines = (int) std::ceil ((double) width / (double) maxWidth) + 1;
        text->setSize (maxWidth, lines * (int) std::ceil (font.getHeight()) + 8);
    }

    auto& box = juce::CallOutBox::launchAsynchronously (std::move (text), refusingWidget.getScreenBounds(), nullptr);
    box.setArrowSize (10.0f);
    return box;
}
