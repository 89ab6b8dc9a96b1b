#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dashed outline that shows where a dropped device input would go, the same in both themes. */
void drawDashedRoundedOutline (juce::Graphics& g, juce::Rectangle<float> r);
