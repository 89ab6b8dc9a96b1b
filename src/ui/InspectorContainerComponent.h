#pragma once

#include "ui/Inspectable.h"
#include "ui/InspectorComponent.h"
#include "ui/UserInterfaceSlots.h"

#include <memory>

class UserInterface;

namespace ondo
{
class Icons;
}

/**
    The area of the main window that shows the page of the one inspected
    object, or a placeholder when nothing is inspected. There is one for the
    whole run: each main window adds it and leaves it when it goes, and
    shutdown deletes it. Message thread only.
*/
class InspectorContainerComponent : public juce::Component
{
public:
    ~InspectorContainerComponent() override;

    KORVEL_DECLARE_SERVICE (InspectorContainerComponent)

    /** Shows the object's page; a new page each time another object is shown, none when it is shown already. */
    void showInspectable (Inspectable& inspectable);

    /** Takes the page off (it goes unless someone else still holds it) and shows the placeholder. */
    void clear();

    /** Clears the area when it shows that object. */
    void inspectableDeleted (Inspectable* inspectable);

    std::shared_ptr<InspectorComponent> getCurrentInspector() const { return currentInspector; }
    Inspectable* getCurrentInspectable() const noexcept { return currentInspectable; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int headerHeight = 38, gap = 8;

private:
    /** The placeholder draws with the icons of the user interface, which outlive the area. */
    explicit InspectorContainerComponent (UserInterface& userInterface);

    ondo::Icons& icons;
    std::shared_ptr<InspectorComponent> currentInspector;
    Inspectable* currentInspectable = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectorContainerComponent)
};
