#include "ui/sidebar/DeviceInputSelectorComponent.h"

#include "engine/KorvelEngine.h"
#include "ui/look/Tooltips.h"

DeviceInputSelectorComponent::DeviceInputSelectorComponent (KorvelEngine& engineToUse)
    : engine (engineToUse),
      devices (engineToUse.devices()),
      deviceManagerTree (devices.getDeviceManagerTree())
{
    const std::pair<juce::ListBox*, const char*> lists[] { { &deviceList, "Devices" },
                                                           { &inputSetList, "Input Sets" },
                                                           { &inputList, "Device Inputs" } };

    deviceList.setModel (&deviceModel);
    inputSetList.setModel (&inputSetModel);
    inputList.setModel (&inputModel);

    for (auto [list, title] : lists)
    {
        list->setTitle (title);
        list->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        list->setColour (juce::ListBox::textColourId, juce::Colours::white);
        addAndMakeVisible (*list);
    }

    inputList.setTooltip (Tooltips::getTooltip (22));

    deviceManagerTree.addListener (this);
    deviceModel.addChangeListener (this);
    inputSetModel.addChangeListener (this);
}

DeviceInputSelectorComponent::~DeviceInputSelectorComponent()
{
    inputSetModel.removeChangeListener (this);
    deviceModel.removeChangeListener (this);
    deviceManagerTree.removeListener (this);

    for (auto* list : { &deviceList, &inputSetList, &inputList })
        list->setModel (nullptr);
}

void DeviceInputSelectorComponent::resized()
{
    auto area = getLocalBounds();
    const auto third = getWidth() / 3;
    deviceList.setBounds (area.removeFromLeft (third));
    inputSetList.setBounds (area.removeFromLeft (third));
    inputList.setBounds (area);
}

void DeviceInputSelectorComponent::refreshDeviceList()
{
    deviceList.updateContent();
    deviceList.repaint();
}

void DeviceInputSelectorComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &deviceModel)
    {
        updateInputSets();
        updateInputs();
    }
    else if (source == &inputSetModel)
    {
        updateInputs();
    }
}

void DeviceInputSelectorComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    refreshDeviceList();
    updateInputSets();
    updateInputs();
}

void DeviceInputSelectorComponent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    refreshDeviceList();
    updateInputSets();
}

void DeviceInputSelectorComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    refreshDeviceList();
    inputSetModel.clear();
    inputSetList.updateContent();
    inputModel.clear();
    inputList.updateContent();
    repaint();
    resized();
}

void DeviceInputSelectorComponent::updateInputSets()
{
    const auto device = devices.getDeviceWithUniqueId (deviceModel.getSelectedDeviceId());

    if (device != nullptr)
        inputSetModel.setDevice (*device);
    else
        inputSetModel.clear();

    inputSetList.updateContent();
    inputSetList.repaint();
}

void DeviceInputSelectorComponent::updateInputs()
{
    const auto device = devices.getDeviceWithUniqueId (deviceModel.getSelectedDeviceId());

    // Without a device and a set of it there is nothing to list: the inputs of the device chosen before must not
    // stay, to be dragged under this one's name.
    if (device == nullptr || inputSetModel.getSelectedSet() < 0)
    {
        inputModel.clear();
        inputList.updateContent();
        inputList.repaint();
        return;
    }

    inputModel.showInputsOfSet (*device, inputSetModel.getSelectedSet());
    inputList.updateContent();
    inputList.repaint();
}
