#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Draws one rounded panel in the theme's colours; with a header, a strip of at
    most 23 pixels with the icon and the title, whose height is then taken from
    the top of area.
*/
void drawPanel (juce::Graphics& g, juce::Rectangle<int>& area, bool hasHeader, const juce::String& title,
                const juce::String& iconName);

/**
    Fills the whole graphics area with the window background, insets area by
    8 pixels on every side and draws the panel there; area keeps its header.
*/
void drawPanelOnBackground (juce::Graphics& g, juce::Rectangle<int>& area, bool hasHeader, const juce::String& title,
                            const juce::String& iconName);

/** Lays the items out in one centred line or column of area, and empties the list. */
void layOutFlexItems (juce::Rectangle<int> area, juce::Array<juce::FlexItem>& items,
                      juce::FlexBox::Direction direction);
