/*
 * Hands each menu to the one installed chooser, or shows it directly when none is set.
 */
#include "ui/sidebar/SidebarMenus.h"

namespace
{
SidebarMenus::Chooser& installedChooser()
{
    static SidebarMenus::Chooser chooser;
    return chooser;
}
} // namespace

int SidebarMenus::show (const juce::PopupMenu& menu)
{
    if (auto& chooser = installedChooser())
        return chooser (menu);

    // PopupMenu::show is not const, hence the copy.
    auto shown = menu;
    return shown.show();
}

void SidebarMenus::install (Chooser chooser) { installedChooser() = std::move (chooser); }
