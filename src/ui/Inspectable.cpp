#include "ui/Inspectable.h"

#include "ui/InspectorContainerComponent.h"

Inspectable::~Inspectable()
{
    // Without the area (none made yet, or after shutdown) no page can show this object.
    if (auto* area = InspectorContainerComponent::getInstanceWithoutCreating())
        area->inspectableDeleted (this);
}
