#pragma once

#include "core/ServiceTable.h"

/**
    The user interface's services, in the order in which the user interface
    destroys them: the windows and pages that may still refer to the engine's
    objects first, the caches last.
*/
enum class UserInterfaceSlot
{
    dialogWindows,   // the tool windows, with the pages they own
    inspector,       // the inspector area, whose page may refer to the engine's objects
    sceneItems,      // the selection of scene tiles and the scene-item clipboard
    musicClipboards, // the chord and note clipboards
    tooltips,        // the help texts
    icons,           // the icon cache
    count
};
