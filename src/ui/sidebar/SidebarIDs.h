#pragma once

#include "core/DeclareIdentifier.h"

/** Names of the sidebar's stored layout and of the settings its panels read. */
namespace IDs
{
KORVEL_ID (SIDEBARPANELLIST)
KORVEL_ID (SIDEBARPANEL)
KORVEL_ID (Height)

/** Settings key holding the SIDEBARPANELLIST tree as XML text. */
KORVEL_ID (SidebarState)
} // namespace IDs
