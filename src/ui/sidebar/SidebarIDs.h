#pragma once

#include "core/DeclareIdentifier.h"

/** Names of the sidebar's stored layout and of the settings its panels read. */
namespace IDs
{
KORVEL_ID (SIDEBARPANELLIST)
KORVEL_ID (SIDEBARPANEL)
KORVEL_ID (Height)

/** A device kind the add-device menu offers when switched on, though no device class has it. */
KORVEL_ID (RoridoDevice)

/** Settings key holding the SIDEBARPANELLIST tree as XML text. */
KORVEL_ID (SidebarState)
} // namespace IDs
