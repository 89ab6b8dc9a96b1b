#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Delete or Backspace with no Shift, Ctrl or Alt: the key that removes what a list or box has chosen. */
inline bool isUnmodifiedDeleteKey (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();
    return (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey) && ! mods.isShiftDown() &&
           ! mods.isCtrlDown() && ! mods.isAltDown();
}
