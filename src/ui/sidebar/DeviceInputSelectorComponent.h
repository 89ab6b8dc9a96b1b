#pragma once

#include "ui/sidebar/DeviceInputListModels.h"
#include "ui/sidebar/SidebarPanelComponentChild.h"

class KorvelEngine;

/**
    The "Device Inputs" panel: the project's devices, the input sets of the
    chosen device and the inputs of the chosen set side by side. An input
    dragged out of the third list carries a "DeviceInput" description. The
    lists follow the device manager's tree as it changes.
*/
class DeviceInputSelectorComponent : public SidebarPanelComponentChild,
                                     public juce::ChangeListener,
                                     public juce::DragAndDropContainer,
                                     public juce::ValueTree::Listener,
                                     public juce::SettableTooltipClient
{
public:
    /** Lists the devices of the engine. */
    explicit DeviceInputSelectorComponent (KorvelEngine& engine);
    ~DeviceInputSelectorComponent() override;

    void resized() override;
    void paint (juce::Graphics&) override {}
    juce::String getPanelTitle() override { return "Device Inputs"; }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;

    void updateInputSets();
    void updateInputs();

    juce::ListBox& getDeviceList() noexcept { return deviceList; }
    juce::ListBox& getInputSetList() noexcept { return inputSetList; }
    juce::ListBox& getInputList() noexcept { return inputList; }

    DeviceListBoxModel& getDeviceModel() noexcept { return deviceModel; }
    InputSetListBoxModel& getInputSetModel() noexcept { return inputSetModel; }
    InputListBoxModel& getInputModel() noexcept { return inputModel; }

private:
    void refreshDeviceList();

    Engine& engine;
    DeviceManager& devices;
    juce::ListBox deviceList, inputSetList, inputList;
    juce::ValueTree deviceManagerTree;
    DeviceListBoxModel deviceModel { engine, devices };
    InputSetListBoxModel inputSetModel { engine };
    InputListBoxModel inputModel { engine, devices };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceInputSelectorComponent)
};
