#include "ui/look/ErrorCallout.h"

juce::CallOutBox& launchErrorCallout (juce::Component& refusingWidget, const juce::String& message)
{
    const juce::Font font (12.0f);
    auto text = std::make_unique<juce::Label> (juce::String(), message);
    text->setFont (font);
    text->setJustificationType (juce::Justification::centred);
    text->setColour (juce::Label::textColourId, juce::Colours::white);

    const auto width = (int) font.getStringWidthFloat (message);
    text->setSize ((int) (1.2 * width), 20);

    auto& box = juce::CallOutBox::launchAsynchronously (std::move (text), refusingWidget.getScreenBounds(), nullptr);
    box.setArrowSize (10.0f);
    return box;
}
