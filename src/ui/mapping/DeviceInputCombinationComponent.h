#pragma once

#include "ui/mapping/DeviceInputComponent.h"

class KorvelEngine;

/**
    The column of one device in an input combination: the device's icon and
    user name above one slot per input of that device, in the combination's
    order. The drop area rebuilds whole columns; a column follows only the
    device's name.
*/
class DeviceInputCombinationComponent : public juce::Component,
                                        private juce::Value::Listener
{
public:
    DeviceInputCombinationComponent (InputCombinationComponent& owner, juce::ValueTree& combination,
                                     int deviceUniqueId);
    ~DeviceInputCombinationComponent() override;

    int getDeviceUniqueId() const noexcept { return deviceUniqueId; }

    /** The engine of the devices the owner edits inputs of. */
    KorvelEngine& getEngine() const noexcept;

    void rebuildInputs();

    /** Shows, while an input is dragged over the drop area, which slots its drop would replace. */
    void previewDrop (int draggedDeviceUniqueId, int kind, int group);

    /** Drops the preview of the drag that left. */
    void clearPreview();

    const juce::OwnedArray<DeviceInputComponent>& getSlots() const noexcept { return slots; }
    bool showsNewSlot() const noexcept { return newSlot; }

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    void valueChanged (juce::Value& value) override;

    juce::OwnedArray<DeviceInputComponent> slots;
    InputCombinationComponent& owner;
    juce::ValueTree combination;
    int deviceUniqueId;
    juce::Value deviceName;
    bool newSlot = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceInputCombinationComponent)
};
