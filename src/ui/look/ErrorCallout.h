#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Explains refused input next to the widget that refused it: a callout with
    the message in white, pointing at the widget's place on the screen. Nothing
    waits for it, and it takes neither the keyboard nor the other windows: the
    user types on where they were. It closes by itself when the pointer works
    anywhere in the program (a click, the wheel, which then goes on to what
    lies under it), when a menu opens, or when dismissed. A message wider than
    maxWidth (when given) is wrapped onto as many lines as it needs.
*/
juce::CallOutBox& launchErrorCallout (juce::Component& refusingWidget, const juce::String& message, int maxWidth = 0);

/** Dismisses every error callout still shown, as a menu that opens does; each goes after the current event. */
void dismissErrorCallouts();

/** Closes every error callout still shown, as the program's windows close at its end. */
void closeErrorCallouts();
