#pragma once

#include "ui/look/Labels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Device;
class DeviceOutputComponent;

class KorvelEngine;

/**
    The editor of a device feedback output: which device gets the feedback,
    which of its feedback outputs, and below them the editor that device
    gives that output for its value. It follows the device list (devices
    added or removed change the choices at once) and the bound node.
    Choices are written without the undo manager, and only when the user
    makes them.
*/
class DeviceFeedbackOutputComponent : public juce::Component,
                                      public juce::ValueTree::Listener,
                                      public juce::ComboBox::Listener
{
public:
    /** Edits feedback outputs to the engine's devices. */
    explicit DeviceFeedbackOutputComponent (KorvelEngine& engine);
    ~DeviceFeedbackOutputComponent() override;

    /** Binds the editor to a DEVICEFEEDBACKOUTPUT node. */
    void setOutputTree (juce::ValueTree node);

    void refresh();
    void refreshDeviceList();
    void refreshOutputList();
    void showOutputEditor();
    void removeOutputEditor();

    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void comboBoxChanged (juce::ComboBox*) override;

    // What tests drive, as a person would through the controls.
    juce::ComboBox& getDeviceChooser() noexcept { return deviceChooser; }
    juce::ComboBox& getOutputChooser() noexcept { return outputChooser; }
    DeviceOutputComponent* getShownEditor() const noexcept { return shownEditor.get(); }

private:
    KorvelEngine& engine;

    /** The device with that id while its node is in the device list. */
    std::shared_ptr<Device> findDevice (int id) const;

    int deviceId = -1;
    juce::Identifier outputIdentifier;
    juce::ValueTree node;
    juce::ValueTree deviceList;
    PanelLabel deviceLabel, outputLabel;
    juce::ComboBox deviceChooser, outputChooser;
    std::shared_ptr<DeviceOutputComponent> shownEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceFeedbackOutputComponent)
};
