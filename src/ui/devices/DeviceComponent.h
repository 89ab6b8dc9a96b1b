#pragma once

#include "devices/Device.h"
#include "ui/look/ConnectionStateButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The tile of a device in the devices panel: its name and, for devices that
    have one, its connection state. Devices without a tile of their own get
    this one. A click makes the device the current one. A glove's tile has a
    connect button: on a disconnected glove it connects to the glove last used
    or opens the connection window (right-click or Ctrl-click: a menu that
    forgets the last glove and opens the window); otherwise it disconnects.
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
    void resized() override;

    /** The connect button's click, with the click's modifier keys. */
    void connectButtonClicked (const juce::ModifierKeys& modifiers);

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueChanged (juce::Value&) override { repaint(); }

    std::shared_ptr<Device> device;
    juce::ValueTree deviceTree;
    juce::Value connectionState;
    bool hasConnectionState = false;
    ConnectionStateButton connectButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceComponent)
};
