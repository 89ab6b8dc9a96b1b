#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class DeviceManager;
class Engine;

/**
    The add-device menu: the device kinds grouped by maker, some shown only
    when a setting switches them on. The table is filled at the first opening
    in a run, reading those settings then.
*/
class DeviceSelectionPopupMenu
{
public:
    struct Entry
    {
        juce::String manufacturer;
        juce::Identifier deviceType;
        juce::String label;
        const juce::Path* icon = nullptr;
        int hand = 3; // 0 left, 1 right, 3 no hand
    };

    /** Shows the menu at the mouse and returns the chosen item id, 0 when dismissed. */
    static int show (const Engine& engine);

    /** Adds the manager a device of the entry with that item id; for a glove, after asking for its generation. */
    static void addDevice (DeviceManager& devices, int itemId);

    static void showAndAddDevice (const Engine& engine, DeviceManager& devices);

    /** The menu as show presents it, filling the table first, from the engine's settings, when it is empty. */
    static juce::PopupMenu buildMenu (const Engine& engine);

    static const std::vector<Entry>& getEntries();

    /** Empties the table, so that the next opening reads the settings again: a new run, for tests. */
    static void resetEntries();

private:
    static std::vector<Entry>& entries();
    static void fillEntries (const Engine& engine);
};
