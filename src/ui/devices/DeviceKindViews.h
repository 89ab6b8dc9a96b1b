#pragma once

#include "devices/DeviceUserInterface.h"
#include "ui/devices/PlainTileLayout.h"

#include <optional>
#include <vector>

/**
    The windows' record of one kind of device, under the type of its record
    in the device factory (DeviceKind, registered by the driver layers): how
    its tile is made, the layout of the plain tile it gets otherwise, and its
    entries in the add-device menu. Every kind the driver layers register has
    one; a test holds the two lists together.
*/
struct DeviceKindView
{
    /** One entry of the add-device menu. */
    struct MenuEntry
    {
        juce::String manufacturer {};
        juce::String label {};
        const juce::Path* icon = nullptr;
        int hand = 3;                        // 0 left, 1 right, 3 no hand
        juce::Identifier enablingSetting {}; // the setting that shows the entry when on; none: always shown
    };

    using Layout = PlainTileLayout;

    juce::Identifier type;
    DeviceUserInterface::TileMaker tile {}; // none: the plain tile
    std::optional<Layout> layout {};        // none: what the plain tile gives a device of its class
    std::vector<MenuEntry> menu {};
};

namespace DeviceKindViews
{
/** Every kind's record; those with menu entries in the order that the add-device menu lists them. */
const std::vector<DeviceKindView>& all();

/** The record of a device type, or nullptr for a type that has none. */
const DeviceKindView* find (const juce::Identifier& type);

/** The layout of the device's plain tile: its kind's, or for a glove of a kind with none, what gloves show. */
PlainTileLayout plainTileLayout (const Device& device);
} // namespace DeviceKindViews
