#include "ui/UserInterface.h"

UserInterface::UserInterface (Engine& engineToServe)
    : UserInterfaceServices (engineToServe),
      icons (services),
      tooltips (services),
      musicClipboards (services),
      sceneItems (services),
      inspector (services, *icons),
      dialogWindows (services)
{
}

UserInterface::~UserInterface() = default;
