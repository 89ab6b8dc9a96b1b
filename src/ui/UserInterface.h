#pragma once

#include "ui/DialogWindowManager.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/Icons.h"
#include "ui/look/Tooltips.h"
#include "ui/music/MusicClipboards.h"
#include "ui/scene/SceneItems.h"

class Engine;

/**
    The owner of what the windows share: the tool windows, the inspector, the
    scene selection and clipboards, the tooltips and the icon cache, all made
    with it. It belongs to the engine it is made with, which offers it to the
    windows handed that engine until it goes: the program makes one after its
    engine and destroys it, once its own windows have closed, before the
    engine; each test of the windows makes one with its engine. What is handed
    no engine (the look-and-feel, the painting helpers and the icon widgets)
    draws with the icons of the user interface made last. The windows find
    its services through UserInterfaceServices, without this header.
*/
class UserInterface final : public UserInterfaceServices
{
public:
    explicit UserInterface (Engine& engineToServe);
    ~UserInterface();

private:
    // Every service of the list, each made with this user interface when it takes one: the last of the list first,
    // so they go in the order of the list.
    ServiceMembers<UserInterfaceSlots> members;
};
