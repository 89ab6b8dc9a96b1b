/*
 * Keeps two lists in step with a device's inputs, the sets on the left and the inputs of the
 * chosen set on the right. A property change in the device manager's tree refreshes the sets
 * before the inputs, because the second list depends on the selection in the first. A chosen row
 * goes from inputModel through getInputTreeForRow to a tree node, which is stored and handed to
 * onInputSelected. The device is looked up by its unique id at each use, and the lookup may come
 * back null.
 */
#include "ui/devices/OSCInterfaceInputPanel.h"

#include "devices/DeviceManager.h"
#include "devices/other/OscInterfaceIDs.h"

namespace
{
/**
    Whether a device input is an item of the qualifier set with this
    identifier: the set's identifier, "_" and the item's number.
*/
bool isItemOfSet (const juce::String& inputIdentifier, const juce::String& setIdentifier)
{
    // With the set "/pad" and the input "/pad_12", the cut at 4 + 1 leaves "12", so the input is
    // an item. "/pad_x" fails by its non-digit and "/pad_" by its empty rest; an input shorter
    // than the cut leaves an empty rest too.
    const auto number = inputIdentifier.substring (setIdentifier.length() + 1);
    return setIdentifier.isNotEmpty() && inputIdentifier.startsWith (setIdentifier + "_") && number.isNotEmpty() &&
           number.containsOnly ("0123456789");
}
} // namespace

OSCInterfaceInputPanel::OSCInterfaceInputPanel (DeviceManager& deviceManager, const juce::ValueTree& tree)
    : InspectorPanelComponent ("Inputs"),
      devices (deviceManager),
      deviceTree (tree),
      deviceUniqueId ((int) tree[IDs::DeviceUniqueId]),
      setModel (deviceManager.getEngine()),
      inputModel (deviceManager.getEngine(), deviceManager)
{
    for (auto [list, model] : { std::pair<juce::ListBox*, juce::ListBoxModel*> { &setList, &setModel },
                                std::pair<juce::ListBox*, juce::ListBoxModel*> { &inputList, &inputModel } })
    {
        list->setModel (model);
        list->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        list->setColour (juce::ListBox::textColourId, juce::Colours::white);
        addAndMakeVisible (*list);
    }

    inputModel.onSelectionChanged = [this] (int row) { inputRowChosen (row); };
    inputModel.onDeleteKey = [this] (int row) { deleteRow (row); };
    setModel.addChangeListener (this);

    deviceManagerTree = devices.getDeviceManagerTree();

    // A ValueTree's listeners belong to the ValueTree object and not to the data it shares, so the
    // tree is kept in a member; listening through a local copy would end with that copy.
    deviceManagerTree.addListener (this);
    refreshInputSets();
    refreshInputs();
}

OSCInterfaceInputPanel::~OSCInterfaceInputPanel()
{
    deviceManagerTree.removeListener (this);
    setModel.removeChangeListener (this);
    setList.setModel (nullptr);
    inputList.setModel (nullptr);
}

void OSCInterfaceInputPanel::layoutContent (juce::Rectangle<int> contentArea)
{
    // The left list gets half the panel's full width, not half of contentArea: with a panel 300
    // wide and a content area of 280, the lists are 150 and 130 wide.
    setList.setBounds (contentArea.removeFromLeft (juce::jmin (contentArea.getWidth(), getWidth() / 2)));
    inputList.setBounds (contentArea);
}

void OSCInterfaceInputPanel::refreshInputSets()
{
    const auto device = devices.getDeviceWithUniqueId (deviceUniqueId);

    if (device == nullptr)
    {
        setModel.clear();
        setList.updateContent();
        setList.repaint();
        return;
    }

    setModel.setDevice (*device);
    setList.updateContent();
    setList.repaint();

    // A single set is chosen at once, which fills the input list.
    if (setModel.getNumRows() == 1)
        setList.selectRow (0);
}

void OSCInterfaceInputPanel::refreshInputs()
{
    const auto device = devices.getDeviceWithUniqueId (deviceUniqueId);

    if (device != nullptr && setModel.getSelectedSet() >= 0)
    {
        // Showing another set reports the set's number as if it were a row: that is no choice of an input.
        const juce::ScopedValueSetter<bool> guard (showingAnotherSet, true);
        inputModel.showInputsOfSet (*device, setModel.getSelectedSet());
    }

    inputList.updateContent();
    inputList.repaint();
}

juce::ValueTree OSCInterfaceInputPanel::getInputTreeForRow (int row) const
{
    const auto device = devices.getDeviceWithUniqueId (deviceUniqueId);
    const auto set = setModel.getSelectedSet();

    // The selected set can be negative when none is chosen, or lie past the last group once the
    // device has fewer of them.
    if (device == nullptr || ! juce::isPositiveAndBelow (set, device->getNumInputGroups()))
        return {};

    const auto inputs = device->getInputsInGroup (set);

    if (! juce::isPositiveAndBelow (row, inputs.size()))
        return {};

    const auto identifier = inputs[row]->getIdentifier().toString();

    // An item of a qualifier set leads to the set's own node.
    for (const auto& node : deviceTree.getChildWithName (IDs::OSCINPUTSET))
    {
        const auto nodeIdentifier = node[IDs::Identifier].toString();

        if (nodeIdentifier == identifier || isItemOfSet (identifier, nodeIdentifier))
            return node;
    }

    return {};
}

void OSCInterfaceInputPanel::inputRowChosen (int row)
{
    if (showingAnotherSet)
        return;

    // An invalid tree is stored as well, so a row without a node clears the last choice, though
    // onInputSelected is not called for it.
    selectedInputTree = getInputTreeForRow (row);

    if (selectedInputTree.isValid() && onInputSelected)
        onInputSelected (selectedInputTree);
}

void OSCInterfaceInputPanel::deleteRow (int row)
{
    // The row of a qualifier set's item leads to the set's node, so Delete on one item removes the
    // whole set.
    const auto node = getInputTreeForRow (row);
    auto set = deviceTree.getChildWithName (IDs::OSCINPUTSET);

    if (node.isValid())
        set.removeChild (set.indexOf (node), nullptr);
}

void OSCInterfaceInputPanel::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    refreshInputSets();
    refreshInputs();
}

void OSCInterfaceInputPanel::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { refreshInputSets(); }

void OSCInterfaceInputPanel::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    // The lists fill again with the next property change, such as the device's announcement after its rebuild.
    setList.updateContent();
    inputList.updateContent();
    inputModel.clear();
    repaint();
    layoutContent (getContentArea());
}

void OSCInterfaceInputPanel::changeListenerCallback (juce::ChangeBroadcaster*) { refreshInputs(); }
