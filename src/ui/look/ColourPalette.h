#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The grid of the twenty palette swatches that colour-picking context menus
    embed as a custom item: the square under the pointer lights up, and a
    press records its colour for the menu's owner to read once the menu has
    returned. The menu's result, not the recorded colour, tells whether a
    colour was chosen.
*/
class ColourPalette : public juce::Component
{
public:
    ColourPalette();
    ~ColourPalette() override;

    static constexpr int margin = 3, gap = 0, swatchSize = 24, columns = 6;

    /** Fully transparent black until a swatch was pressed. */
    juce::Colour getSelectedColour() const noexcept { return selectedColour; }

    /** Embeds the palette in the menu as the item's custom component; the palette must outlive the menu. */
    void addToMenu (juce::PopupMenu& menu, int itemId, const juce::String& name);

    int getNumSwatches() const noexcept { return swatches.size(); }
    juce::Component* getSwatch (int index) const noexcept { return swatches[index]; }

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** One square of the palette. */
    class Swatch : public juce::Component
    {
    public:
        explicit Swatch (ColourPalette& owner);

        void setColour (juce::Colour newColour);
        juce::Colour getColour() const noexcept { return colour; }
        bool isHovered() const noexcept { return hovered; }

        void paint (juce::Graphics&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;

    private:
        void setHovered (bool shouldBeHovered);

        juce::Colour colour;
        ColourPalette& palette;
        bool hovered = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Swatch)
    };

private:
    juce::Array<juce::Colour> colours;
    juce::OwnedArray<Swatch> swatches;
    juce::Colour selectedColour { juce::Colours::transparentBlack };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourPalette)
};
