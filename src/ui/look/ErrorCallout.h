#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Explains refused input next to the widget that refused it: a callout with
    the message in white, pointing at the widget's place on the screen. Nothing
    waits for it; it closes by itself on the next click elsewhere. A message
    wider than maxWidth (when given) is wrapped onto as many lines as it needs.
*/
juce::CallOutBox& launchErrorCallout (juce::Component& refusingWidget, const juce::String& message, int maxWidth = 0);
