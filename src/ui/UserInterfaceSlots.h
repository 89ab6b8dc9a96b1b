#pragma once

#include "core/ServiceTable.h"

class DialogWindowManager;
class InspectorContainerComponent;
class MusicClipboards;
class SceneItems;
class Tooltips;

namespace ondo
{
class Icons;
}

/**
    The user interface's services, in the order in which the user interface
    destroys them: the windows and pages that may still refer to the engine's
    objects first, the caches last. The one list of them, from which the user
    interface makes its members.
*/
using UserInterfaceSlots = ServiceList<DialogWindowManager,         // the tool windows, with the pages they own
                                       InspectorContainerComponent, // the inspector area, with the page it shows
                                       SceneItems,                  // the scene tiles' selection and clipboard
                                       MusicClipboards,             // the chord and note clipboards
                                       Tooltips,                    // the help texts
                                       ondo::Icons>;                // the icon cache
