#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The music tools' knob: a rotary slider with an editable value box of
    40 × 16 below it, filled in the accent colour or, as the alternate
    colour, in green, through every theme switch. Value, range and callbacks
    are the framework slider's.
*/
class RotaryDial : public juce::Slider
{
public:
    RotaryDial();

    static constexpr int textBoxWidth = 40, textBoxHeight = 16;

    void setAlternateColour (bool shouldUseAlternate);
    bool usesAlternateColour() const noexcept { return alternateColour; }

    void lookAndFeelChanged() override;

private:
    void applyFillColour();

    bool alternateColour = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryDial)
};
