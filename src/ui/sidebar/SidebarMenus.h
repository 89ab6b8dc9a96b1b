#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    Where the sidebar's menus are shown: synchronously at the mouse in the
    program; tests install a chooser that reads the menu and picks an id.
*/
namespace SidebarMenus
{
using Chooser = std::function<int (const juce::PopupMenu& menu)>;

/** Shows the menu and returns the chosen item id, 0 when dismissed. */
int show (const juce::PopupMenu& menu);

/** Replaces how menus are shown; an empty chooser restores the real one. */
void install (Chooser chooser);
} // namespace SidebarMenus
