#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    What the program tells a window manager of its windows beyond what the
    framework does. Message thread.
*/
namespace WindowManagerHints
{
/**
    Asks a window manager not to give the window the keyboard as it shows it,
    as managers do with new windows; a click into the window still gives it
    the keys. Call once the window is on the desktop and before it shows.
    Without a window system of that kind, nothing.
*/
void notFocusedWhenShown (juce::Component& window);
} // namespace WindowManagerHints
