/*
 * Builds one slot per matching input out of the shared combination tree, then lays the slots out,
 * paints the heading and previews drops over them. rebuildInputs throws the old slots away and
 * makes new ones from the tree, so pointers to slots do not outlast it. During a drag, previewDrop
 * asks the slots to highlight themselves and sets newSlot when the drop would add a slot here.
 * Highlights and newSlot stay set until clearPreview, so it has to run before a preview for a
 * different input.
 */
#include "ui/mapping/DeviceInputCombinationComponent.h"

#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceInputEvent.h"
#include "engine/KorvelEngine.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/Icons.h"
#include "ui/look/ThemeColours.h"
#include "ui/mapping/DashedRoundedOutline.h"
#include "ui/mapping/InputCombinationComponent.h"

DeviceInputCombinationComponent::DeviceInputCombinationComponent (InputCombinationComponent& ownerToUse,
                                                                  juce::ValueTree& combinationTree,
                                                                  int deviceUniqueIdToShow)
    : owner (ownerToUse),
      combination (combinationTree),
      deviceUniqueId (deviceUniqueIdToShow)
{
    // Clicks beside the slots reach the drop area, which deselects.
    setInterceptsMouseClicks (false, true);
    // The name is bound before the listener is added. Later rebuilds may rebind it with referTo,
    // which keeps the listener registered.
    rebuildInputs();
    deviceName.addListener (this);
}

DeviceInputCombinationComponent::~DeviceInputCombinationComponent() { deviceName.removeListener (this); }

KorvelEngine& DeviceInputCombinationComponent::getEngine() const noexcept { return owner.getEngine(); }

void DeviceInputCombinationComponent::rebuildInputs()
{
    slots.clear();

    // If the device's node is gone, deviceName keeps the source it had, while the slots below are
    // still rebuilt from the combination.
    if (auto deviceTree = getEngine().devices().getDeviceTreeWithUniqueId (deviceUniqueId); deviceTree.isValid())
        deviceName.referTo (deviceTree.getPropertyAsValue (IDs::UserDeviceName, nullptr));

    for (const auto& child : combination)
    {
        if ((int) child[IDs::DeviceUniqueId] != deviceUniqueId)
            continue;

        // The array owns the slot; addAndMakeVisible only makes it a child. Clearing the array is
        // therefore what deletes it.
        auto* slot = slots.add (new DeviceInputComponent (owner, child));
        addAndMakeVisible (slot);
    }

    // Adding children does not trigger a layout, so the new slots would keep empty bounds without
    // this call.
    resized();
    repaint();
}

void DeviceInputCombinationComponent::previewDrop (int draggedDeviceUniqueId, int kind, int group)
{
    const auto sameColumn = draggedDeviceUniqueId == deviceUniqueId;
    auto anyHighlighted = false;

    // Mirrors what the combination rules would remove.
    if (kind == (int) DeviceInputType::Movement)
    {
        for (auto* slot : slots)
        {
            // Both highlight calls must run for each slot, so neither may stand to the right of a
            // true operand of ||. The first result goes into a variable, and the second call comes
            // first in the expression.
            const auto asMovement = slot->highlightIfType ((int) DeviceInputType::Movement);
            anyHighlighted = slot->highlightIfType ((int) DeviceInputType::Event) || asMovement || anyHighlighted;
        }
    }
    else if (kind == (int) DeviceInputType::Event)
    {
        // In the dragged device's own column this marks movements and events of the same group; in
        // another device's column only movements can match, because highlightIfSameGroup also
        // compares the device id.
        for (auto* slot : slots)
        {
            const auto asMovement = slot->highlightIfType ((int) DeviceInputType::Movement);
            anyHighlighted = slot->highlightIfSameGroup (draggedDeviceUniqueId, group, (int) DeviceInputType::Event) ||
                             asMovement || anyHighlighted;
        }
    }
    else if (kind == (int) DeviceInputType::Qualifier)
    {
        // A dragged qualifier affects only its own device's column, so other columns show neither
        // a highlight nor a new slot.
        if (! sameColumn)
            return;

        for (auto* slot : slots)
            anyHighlighted =
                slot->highlightIfSameGroup (draggedDeviceUniqueId, group, (int) DeviceInputType::Qualifier) ||
                anyHighlighted;
    }
    else
    {
        return;
    }

    // With nothing to replace, the drop would append an input, and only the dragged device's
    // column shows the place for it.
    if (sameColumn && ! anyHighlighted)
    {
        newSlot = true;
        repaint();
    }
}

void DeviceInputCombinationComponent::clearPreview()
{
    for (auto* slot : slots)
        slot->clearHighlight();

    newSlot = false;
    repaint();
}

//==============================================================================
void DeviceInputCombinationComponent::paint (juce::Graphics& g)
{
    const auto device = getEngine().devices().getDeviceWithUniqueId (deviceUniqueId);

    if (device == nullptr)
        return;

    const auto colour = getThemedColour (ColourIds::black, ColourIds::white);
    // Without an icon, side stays 0 and the name moves up to the top edge.
    auto side = 0;

    if (const auto icon =
            UserInterfaceServices::service<ondo::Icons> (getEngine()).getIcon (device->getIconName(), colour))
    {
        side = std::min (getHeight(), 40);
        icon->drawWithin (g, juce::Rectangle<int> ((getWidth() - side) / 2, 0, side, side).toFloat(),
                          juce::RectanglePlacement::centred, 1.0f);
    }

    g.setColour (colour);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (deviceName.toString(), juce::Rectangle<int> (0, side, getWidth(), std::min (getHeight() - side, 20)),
                juce::Justification::centred, true);
}

void DeviceInputCombinationComponent::paintOverChildren (juce::Graphics& g)
{
    if (! newSlot || slots.isEmpty())
        return;

    // The outline sits 25 below the top of the last slot, just clear of its height of 20. With a
    // last slot at y 65, it starts at y 90.
    const auto last = slots.getLast()->getBounds();
    drawDashedRoundedOutline (g,
                              juce::Rectangle<int> (last.getX() + 1, last.getY() + 25,
                                                    std::max (0, last.getWidth() - 2), std::max (0, last.getHeight()))
                                  .toFloat());
}

void DeviceInputCombinationComponent::resized()
{
    // The top 60 hold the icon (40) and the name (20), followed by a gap of 5. Slots of 20 with
    // gaps of 3 then start at y 65, 88 and 111. The minimums let slots shrink to zero height when
    // the column is too short.
    auto area = getLocalBounds();
    area.removeFromTop (std::min (getHeight(), 60));
    area.removeFromTop (std::min (area.getHeight(), 5));

    for (auto* slot : slots)
    {
        slot->setBounds (area.removeFromTop (std::min (area.getHeight(), 20)));
        area.removeFromTop (std::min (area.getHeight(), 3));
    }
}

void DeviceInputCombinationComponent::valueChanged (juce::Value&)
{
    repaint();
    resized();
}
