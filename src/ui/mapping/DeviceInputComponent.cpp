/*
 * Shows one stored input and edits it through its right-click menus. The slot keeps only the tree
 * node and looks up the device and its input by their ids whenever text or a group match is
 * needed, so a missing device turns into error text at the next paint. A click changes the owner's
 * selection first; a right click then goes on to the invert or the repair menu. Repair writes the
 * new device id into the node, may offer to move other references, and ends by posting a rebuild
 * request, which must come last because it leads to this slot being deleted.
 */
#include "ui/mapping/DeviceInputComponent.h"

#include "core/Alerts.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceInputEvent.h"
#include "engine/KorvelEngine.h"
#include "ui/look/ThemeColours.h"
#include "ui/mapping/InputCombinationComponent.h"
#include "ui/sidebar/SidebarMenus.h"

namespace
{
std::shared_ptr<Device> findDevice (KorvelEngine& engine, int deviceUniqueId)
{
    return engine.devices().getDeviceWithUniqueId (deviceUniqueId);
}

/** The device's own input of that identifier text, or nullptr. */
std::shared_ptr<DeviceInput> findInput (const Device& device, const juce::String& inputId)
{
    // An Identifier must not be made from empty text, so a node without an InputId counts as
    // having no input.
    if (inputId.isEmpty())
        return nullptr;

    // A negative index means that the device has no input of that identifier.
    const auto index = device.getIndexOfInput (juce::Identifier (inputId));
    return index >= 0 ? device.getInput (index) : nullptr;
}

/**
    Tells the combination's editors to rebuild, after the click that asked for
    it has returned: the rebuild deletes the slot that was clicked.
*/
void postRebuildRequest (juce::ValueTree combination)
{
    // The lambda holds its own ValueTree, which keeps the node alive until the message runs, even
    // if the slot is gone by then.
    juce::MessageManager::callAsync (
        [combination]() mutable
        {
            // No property changes here. The node's type name is sent as the property name, purely
            // as a signal to listeners.
            if (combination.isValid() && combination.hasType (IDs::INPUTCOMBINATION))
                combination.sendPropertyChangeMessage (IDs::INPUTCOMBINATION);
        });
}

/** Offers to move the other references to the missing device along with the repaired input. */
void askToMoveOtherInputs (KorvelEngine& engine, juce::ValueTree combination, int oldId, int newId)
{
    auto& arrangements = engine.arrangements();
    // showRepairMenu has already written newId into the repaired node when this count is taken.
    const auto others = arrangements.countEntitiesThatUseDevice (oldId);

    // With no other references there is nothing to ask, but the repaired input still needs its
    // rebuild.
    if (others <= 0)
    {
        postRebuildRequest (combination);
        return;
    }

    AlertSpec spec;
    spec.title = "Update Other Inputs";
    spec.message = "There are " + juce::String (others) +
                   " other broken inputs in the project that came from the same missing device, assign these to "
                   "this new device also?";
    spec.buttons = { { "OK", 1 }, { "Cancel", 0 } };

    engine.getAlerts().show (spec,
                             [combination, oldId, newId, &arrangements] (int result)
                             {
                                 // Any answer other than OK leaves the other references on oldId.
                                 if (result == 1)
                                 {
                                     arrangements.replaceDeviceUniqueId (oldId, newId);

                                     // combination, mapping input, input list, scene
                                     if (auto scene = combination.getParent().getParent().getParent(); scene.isValid())
                                         scene.sendPropertyChangeMessage (IDs::SCENE);
                                 }

                                 // This runs after Cancel too, since the clicked input has been
                                 // repaired whatever the answer.
                                 postRebuildRequest (combination);
                             });
}
} // namespace

DeviceInputComponent::DeviceInputComponent (InputCombinationComponent& ownerToUse, juce::ValueTree inputIdentifier)
    : owner (ownerToUse),
      inputTree (std::move (inputIdentifier))
{
}

juce::String DeviceInputComponent::getDisplayText() const
{
    const auto inputId = inputTree[IDs::InputId].toString();

    // Both lookups must succeed. A missing device and a device lacking this input end in the same
    // error text.
    if (const auto device = findDevice (owner.getEngine(), (int) inputTree[IDs::DeviceUniqueId]))
        if (const auto input = findInput (*device, inputId))
            return input->getName();

    return "Error: " + inputId;
}

juce::String DeviceInputComponent::getShownText() const
{
    const auto text = getDisplayText();

    // An inverted input named "Shift" shows as "Not Shift"; error text is left as it is.
    if ((bool) inputTree[IDs::Inverted] && ! text.startsWith ("Error"))
        return "Not " + text;

    return text;
}

// The result is the slot's whole highlight state, not just this match: a slot highlighted by an
// earlier call returns true even when its kind differs. Nothing is switched off here;
// clearHighlight does that.
bool DeviceInputComponent::highlightIfType (int kind)
{
    if ((int) inputTree[IDs::InputType] == kind)
    {
        highlighted = true;
        repaint();
    }

    return highlighted;
}

bool DeviceInputComponent::highlightIfSameGroup (int deviceUniqueId, int group, int kind)
{
    // The device's own table decides, not the kind stored with the slot.
    if ((int) inputTree[IDs::DeviceUniqueId] == deviceUniqueId)
    {
        // If the device or its input cannot be found, this call adds no highlight, but one set
        // earlier is still returned.
        if (const auto device = findDevice (owner.getEngine(), deviceUniqueId))
        {
            const auto input = findInput (*device, inputTree[IDs::InputId].toString());

            if (input != nullptr && input->getKind() == kind && input->getGroup() == group)
            {
                highlighted = true;
                repaint();
            }
        }
    }

    return highlighted;
}

void DeviceInputComponent::clearHighlight()
{
    highlighted = false;
    repaint();
}

//==============================================================================
void DeviceInputComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    // -1 stands for a kind without an edge colour and is tested below before the colour lookup.
    int edgeId = -1;

    switch ((int) inputTree[IDs::InputType])
    {
        case (int) DeviceInputType::Event: edgeId = ColourIds::events; break;
        case (int) DeviceInputType::Qualifier:
        case (int) DeviceInputType::QualifierSet: edgeId = ColourIds::teal; break;
        case (int) DeviceInputType::Movement: edgeId = ColourIds::pink; break;
        default: break;
    }

    const auto box = highlighted ? getThemedColour (30, 37) : getThemedColour (29, 36);

    // A kind without a colour of its own gets no edge.
    g.setColour (edgeId >= 0 ? getColourForId (edgeId) : box);
    // The whole slot is filled with the edge colour first. The box drawn over it runs from x 2.5
    // to 101, which leaves a strip of that colour on the left, and on the right too where the slot
    // is wider than 101.
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);

    g.setColour (box);
    g.fillRoundedRectangle (2.5f, 0.0f, 98.5f, 20.0f, 6.0f);

    auto textColour = getThemedColour (ColourIds::black, ColourIds::white);

    // An alpha of 51 out of 255 fades the text to a fifth while the slot is highlighted.
    if (highlighted)
        textColour = textColour.withAlpha ((juce::uint8) 51);

    g.setColour (textColour);
    g.setFont (juce::Font (12.0f));
    g.drawText (getShownText(), juce::Rectangle<float> (5.0f, 0.0f, w - 10.0f, h), juce::Justification::centred, true);
}

// Selection is handled for every button before any menu opens, so a right click also changes the
// selection: without shift it deselects a selected slot and selects an unselected one alone.
void DeviceInputComponent::mouseDown (const juce::MouseEvent& event)
{
    auto& selection = owner.getSelection();

    if (event.mods.isShiftDown())
    {
        owner.toggleInputSelection (this, true);
    }
    else
    {
        if (selection.isSelected (this))
            selection.deselect (this);
        else
            selection.selectOnly (this);

        owner.takeKeyboardFocus();
        owner.repaint();
    }

    // The menus belong to the right button; other clicks end with the selection change.
    if (! event.mods.isRightButtonDown())
        return;

    const auto deviceTree =
        owner.getEngine().devices().getDeviceTreeWithUniqueId ((int) inputTree[IDs::DeviceUniqueId]);

    // The device's node decides which menu opens: inverting needs the device to be listed,
    // repairing needs it to be absent.
    if (deviceTree.isValid())
    {
        // Only the Qualifier kind can be inverted; a QualifierSet gets no menu, although it shares
        // the edge colour.
        if ((int) inputTree[IDs::InputType] == (int) DeviceInputType::Qualifier)
            showInvertMenu();
    }
    else
    {
        showRepairMenu();
    }
}

void DeviceInputComponent::showInvertMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Invert", true, false);

    if (SidebarMenus::show (menu) != 1)
        return;

    // A node without the property reads as false, so the first inversion stores true and the next
    // one false.
    inputTree.setProperty (IDs::Inverted, ! (bool) inputTree[IDs::Inverted], nullptr);
    repaint();
}

void DeviceInputComponent::showRepairMenu()
{
    auto& devices = owner.getEngine().devices();
    const auto& devicesTree = devices.getDeviceManagerTree();
    const auto inputId = inputTree[IDs::InputId].toString();
    juce::PopupMenu menu;

    if (devicesTree.getNumChildren() > 0)
    {
        menu.addSectionHeader ("Assign To...");

        for (const auto& child : devicesTree)
        {
            if (! child.hasType (IDs::DEVICE))
                continue;

            // The device id doubles as the menu item id, so the menu's result is the new device id
            // itself. That relies on ids being above 0, since 0 or less is treated below as no
            // choice.
            const auto id = (int) child[IDs::DeviceUniqueId];

            // Devices lacking this input are listed but disabled, so an assignment cannot lead to
            // an input the new device does not have.
            if (const auto device = devices.getDeviceWithUniqueId (id))
                menu.addItem (id, child[IDs::UserDeviceName].toString(), findInput (*device, inputId) != nullptr,
                              false);
        }
    }
    else
    {
        menu.addSectionHeader ("No Devices To Assign To");
    }

    const auto chosen = SidebarMenus::show (menu);

    if (chosen <= 0)
        return;

    // The old id has to be read before the next write replaces it, because the other references
    // are found by it.
    const auto oldId = (int) inputTree[IDs::DeviceUniqueId];
    // Copies of a ValueTree share one node, so writing through this copy changes the stored input.
    auto node = inputTree;
    node.setProperty (IDs::DeviceUniqueId, chosen, nullptr);

    // Nothing of this slot is touched from here on: the rebuild that follows deletes it.
    askToMoveOtherInputs (owner.getEngine(), node.getParent(), oldId, chosen);
}
