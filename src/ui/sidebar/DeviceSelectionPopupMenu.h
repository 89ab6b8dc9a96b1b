#pragma once

#include "ui/devices/DeviceKindViews.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

class DeviceManager;
class Engine;

/**
    The add-device menu: the menu entries of the device kinds' records
    (DeviceKindViews), each maker's under its heading, the makers in the
    order in which the records first name them; some entries are shown only
    when a setting switches them on. The settings are read at the first
    opening and kept while the menu lives (the devices panel's, a run).
*/
class DeviceSelectionPopupMenu
{
public:
    explicit DeviceSelectionPopupMenu (const Engine& engine);

    /** An entry the menu lists, with the type of its kind. */
    struct Entry : DeviceKindView::MenuEntry
    {
        juce::Identifier deviceType;
    };

    /** Shows the menu at the mouse and returns the chosen item id, 0 when dismissed. */
    int show();

    /** Adds the manager a device of the entry with that item id; for a glove, after asking for its generation. */
    void addDevice (DeviceManager& devices, int itemId);

    void showAndAddDevice (DeviceManager& devices);

    /** The menu as show presents it. */
    juce::PopupMenu buildMenu();

    /** The entries listed, in the records' order; an entry's item id is its index + 1. */
    std::vector<Entry> getEntries();

private:
    const Engine& engine;

    // The enabling settings that were on at the first opening.
    std::optional<std::vector<juce::Identifier>> switchedOn;
};
