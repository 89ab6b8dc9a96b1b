#pragma once

#include "ui/InspectorPanelComponent.h"

#include <array>

/**
    The ring inspector's panel "Buttons": a picture of the ring whose three
    buttons, A at the top, B in the middle and C at the bottom, light up
    while they are held.
*/
class HaloRingButtonsPanel : public InspectorPanelComponent
{
public:
    HaloRingButtonsPanel();

    /** Buttons 0, 1 and 2 are A, B and C; other indices are ignored. */
    void setButtonState (int button, bool pressed);
    bool isButtonPressed (int button) const noexcept
    {
        return (size_t) button < pressedButtons.size() && pressedButtons[(size_t) button];
    }

    /** The picture's colours from the theme: called again when the look changes. */
    void refreshColours();
    void lookAndFeelChanged() override { refreshColours(); }

    void paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea) override;
    void layoutContent (juce::Rectangle<int>) override {}
    int getPreferredWidth() override { return 150; }

    /** Where the picture and its buttons are drawn in the content area. */
    struct Picture
    {
        juce::Rectangle<int> box;
        juce::Path body;
        std::array<juce::Path, 3> buttons; // A, B, C
    };

    static Picture layoutPicture (juce::Rectangle<int> contentArea);

    juce::Colour getPressedColour() const noexcept { return pressedColour; }
    juce::Colour getFillColour() const noexcept { return fillColour; }
    juce::Colour getLetterColour() const noexcept { return letterColour; }

    /** The released middle button's outline: the fill colour taken two sevenths of the way to white. */
    static juce::Colour outlineColourFor (juce::Colour fill);

private:
    std::array<bool, 3> pressedButtons {};
    juce::Colour pressedColour, bodyColour, fillColour, letterColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HaloRingButtonsPanel)
};
