#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The label of a tile's texts: 12-point plain, never squeezed, not editable
    unless its owner makes it so. Presses and drags on it act on the tile
    that holds it.
*/
class NameLabel : public juce::Label
{
public:
    NameLabel();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameLabel)
};
