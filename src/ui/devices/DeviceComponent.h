#pragma once

#include "devices/Device.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The tile of a device in the devices panel: its name and, for devices that
    have one, its connection state. Devices without a tile of their own get
    this one. A click makes the device the current one.
*/
class DeviceComponent : public juce::Component,
                        private juce::ValueTree::Listener,
                        private juce::Value::Listener
{
public:
    explicit DeviceComponent (std::shared_ptr<Device> device);
    ~DeviceComponent() override;

    /** The text the tile shows for a connection state; empty for a device without one. */
    static juce::String getConnectionStateText (const juce::var& state);

    juce::String getDeviceName() const;
    juce::String getConnectionText() const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueChanged (juce::Value&) override { repaint(); }

    std::shared_ptr<Device> device;
    juce::ValueTree deviceTree;
    juce::Value connectionState;
    bool hasConnectionState = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceComponent)
};
