#include "ui/Inspectable.h"

#include "ui/InspectorContainerComponent.h"

Inspectable::~Inspectable()
{
    // Once the area has gone (after shutdown) no page can show this object.
    if (auto* area = shownIn.getComponent())
        area->inspectableDeleted (this);
}
