#pragma once

#include "core/Clock.h"
#include "devices/DeviceInputMessageThreadReceiver.h"
#include "devices/sensormodule/SensorModuleDevice.h"
#include "ui/InspectorComponent.h"
#include "ui/devices/DeviceComponent.h"
#include "ui/look/Labels.h"

class OrientationPanelComponent;

/**
    The tile of a sensor module: the tile base with the module's connect
    button and battery, the direction it faces and how it is connected below
    its picture, and a link strength that follows the module's packet rate.
*/
class SensorModuleDeviceComponent final : public DeviceComponent,
                                          public Device::StatusListener,
                                          public DeviceInputMessageThreadReceiver,
                                          public ClockTimer
{
public:
    explicit SensorModuleDeviceComponent (SensorModuleDevice& module);
    ~SensorModuleDeviceComponent() override;

    /**
        A connected (or connecting) module is disconnected by any click; a
        disconnected one connects to the module last used, or, on a
        right-click or Ctrl-click, offers to open the connection window.
    */
    void connectButtonClicked (const juce::ModifierKeys& modifiers);

    /** The text for a stored connection kind: "Unknown" for 0 and 1, else the library's name of its type. */
    static juce::String connectionKindText (int connectionKind);

    void devicePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    float getIconScale() override { return 0.5f; }
    void layoutExtraControls (juce::Rectangle<int>& bottomStrip) override;
    std::unique_ptr<InspectorComponent> createInspectorComponent() override;

    void statusChanged (int deviceUniqueId, const juce::Identifier& property, const juce::var& value) override;

    /** Every 100 ms: the link strength, full at 50 packets a second. */
    void timerCallback() override;

    void movementUpdate (const juce::Identifier&, float) override {}
    void eventUpdate (const juce::Identifier&, float) override {}
    void qualifierUpdate (const juce::Identifier&, int) override {}
    void qualifierSetUpdate (const juce::Identifier& input, int value) override;

    juce::Label& getDirectionLabel() noexcept { return directionLabel; }
    juce::Label& getConnectionTypeLabel() noexcept { return connectionTypeLabel; }

    static constexpr int pollIntervalMs = 100;
    static constexpr float fullStrengthPacketRate = 50.0f;

private:
    SensorModuleDevice& module;
    BoldLabel directionLabel, connectionTypeLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SensorModuleDeviceComponent)
};

/**
    The inspector page of a sensor module: its name and power switch, the
    orientation panel with set forwards, a button that opens the connection
    info window and one that makes the module's LED flash.
*/
class SensorModuleInspectorComponent final : public InspectorComponent,
                                             public DeviceInputMessageThreadReceiver
{
public:
    explicit SensorModuleInspectorComponent (SensorModuleDevice& module);

    void layoutHeaderContent (juce::Rectangle<int> header) override;

    void movementUpdate (const juce::Identifier& input, float value) override;
    void eventUpdate (const juce::Identifier&, float) override {}
    void qualifierUpdate (const juce::Identifier&, int) override {}

    /** Opens a tool window titled with the module's name as it is now. */
    void openConnectionInfo();

    IconButton& getConnectionInfoButton() noexcept { return connectionInfoButton; }
    juce::TextButton& getStrobeButton() noexcept { return strobeButton; }
    OrientationPanelComponent& getOrientationPanel() noexcept { return *orientationPanel; }

private:
    SensorModuleDevice& module;
    std::shared_ptr<OrientationPanelComponent> orientationPanel;
    IconButton connectionInfoButton { "wifi_tethering_24px", 0.6f, StyleNames::buttonSecondary };
    juce::TextButton strobeButton { "Strobe" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SensorModuleInspectorComponent)
};
