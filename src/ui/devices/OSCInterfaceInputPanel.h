#pragma once

#include "ui/InspectorPanelComponent.h"
#include "ui/sidebar/DeviceInputListModels.h"

#include <functional>

class DeviceManager;

/**
    The panel "Inputs" of the OSC interface's inspector: the device's input
    sets beside the inputs of the chosen set, rebuilt from the device's
    inputs whenever the device manager's tree changes. Choosing an input
    hands its OSCINPUT node on; the Delete key removes it, without an undo
    step; rows can be dragged out as device inputs.
*/
class OSCInterfaceInputPanel : public InspectorPanelComponent,
                               public juce::ValueTree::Listener,
                               public juce::ChangeListener,
                               public juce::DragAndDropContainer
{
public:
    /** Shows the inputs of the device of the tree, one of the device manager's. */
    OSCInterfaceInputPanel (DeviceManager& devices, const juce::ValueTree& deviceTree);
    ~OSCInterfaceInputPanel() override;

    void refreshInputSets();
    void refreshInputs();

    /** The OSCINPUT node of a row of the input list, or an invalid tree. */
    juce::ValueTree getInputTreeForRow (int row) const;

    /** The node of the row last chosen. */
    juce::ValueTree selectedInputTree;

    std::function<void (const juce::ValueTree&)> onInputSelected;

    juce::ListBox& getSetList() noexcept { return setList; }
    juce::ListBox& getInputList() noexcept { return inputList; }
    InputSetListBoxModel& getSetModel() noexcept { return setModel; }
    InputListBoxModel& getInputModel() noexcept { return inputModel; }

    void paintContent (juce::Graphics&, juce::Rectangle<int>) override {}
    void layoutContent (juce::Rectangle<int> contentArea) override;
    int getPreferredWidth() override { return 300; }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void inputRowChosen (int row);
    void deleteRow (int row);

    DeviceManager& devices;
    juce::ValueTree deviceTree, deviceManagerTree;
    const int deviceUniqueId;
    InputSetListBoxModel setModel;
    InputListBoxModel inputModel;
    juce::ListBox setList, inputList;
    bool showingAnotherSet = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCInterfaceInputPanel)
};
