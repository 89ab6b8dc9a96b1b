#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Explains refused input next to the widget that refused it: a callout with
    the message in white, pointing at the widget's place on the screen. Nothing
    waits for it, and it takes neither the keyboard nor the other windows: the
    user types on where they were. It closes by itself on the next click in the
    program, or when dismissed. A message wider than maxWidth (when given) is
    wrapped onto as many lines as it needs.
*/
juce::CallOutBox& launchErrorCallout (juce::Component& refusingWidget, const juce::String& message, int maxWidth = 0);

/** Closes every error callout still shown, as the program's windows close at its end. */
void closeErrorCallouts();
