#pragma once

#include "ui/devices/DeviceComponent.h"

/**
    The tile of a device kind whose own tile is not built yet: the tile base
    with the connect button, battery meter and icon scale that the kind's tile
    has, a glove's connect button connecting and disconnecting it, and an
    inspector page with the device's name and mute switch only.
*/
class PlainDeviceComponent final : public DeviceComponent
{
public:
    explicit PlainDeviceComponent (Device& device);

    /**
        What a kind's tile shows: its connect button, its battery meter and
        its icon's share of the icon area; a glove of a kind not listed shows
        what gloves show.
    */
    struct KindLayout
    {
        bool showConnectButton = false, showBatteryMeter = false;
        float iconScale = 0.85f;
    };

    static KindLayout getKindLayout (const Device& device);

    float getIconScale() override { return iconScale; }

    std::unique_ptr<InspectorComponent> createInspectorComponent() override;

    /**
        A glove's connect button: on a disconnected glove a plain click
        connects to the glove last used or opens the connection window; a
        right-click or Ctrl-click offers a menu that forgets the last glove and
        opens the window. On a connected or connecting glove it disconnects.
    */
    void connectButtonClicked (const juce::ModifierKeys& modifiers);

private:
    const float iconScale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlainDeviceComponent)
};
