#pragma once

#include "ui/InspectorComponent.h"
#include "ui/devices/DeviceComponent.h"

/** The page of a device whose kind has no inspector yet: its name and mute switch. */
class PlainDeviceInspector final : public InspectorComponent
{
public:
    explicit PlainDeviceInspector (Device& device);

    void layoutHeaderContent (juce::Rectangle<int>) override {}
};

/**
    The tile of a device kind whose own tile is not built yet: the tile base
    with the connect button, battery meter and icon scale that the kind's tile
    has, the connect button showing the device's connection state where it
    has one, and an inspector page with the device's name and mute switch.
*/
class PlainDeviceComponent final : public DeviceComponent
{
public:
    explicit PlainDeviceComponent (Device& device);

    float getIconScale() override { return iconScale; }

    std::unique_ptr<InspectorComponent> createInspectorComponent() override;

private:
    const float iconScale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlainDeviceComponent)
};
