#pragma once

#include "ui/InspectorComponent.h"
#include "ui/devices/DeviceComponent.h"
#include "ui/devices/PlainTileLayout.h"

/** The page of a device whose kind has no inspector yet: its name and mute switch. */
class PlainDeviceInspector final : public InspectorComponent
{
public:
    explicit PlainDeviceInspector (Device& device);

    void layoutHeaderContent (juce::Rectangle<int>) override {}
};

/**
    The tile of a device kind whose own tile is not built yet: the tile base
    with the connect button, battery meter and icon scale its kind's layout
    gives (DeviceKindViews::plainTileLayout), the connect button showing the
    device's connection state where it has one, and an inspector page with
    the device's name and mute switch. It knows no kind's records: a record
    may name this tile without a circle of includes.
*/
class PlainDeviceComponent final : public DeviceComponent
{
public:
    PlainDeviceComponent (Device& device, const PlainTileLayout& layout);

    float getIconScale() override { return iconScale; }

    std::unique_ptr<InspectorComponent> createInspectorComponent() override;

private:
    const float iconScale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlainDeviceComponent)
};
