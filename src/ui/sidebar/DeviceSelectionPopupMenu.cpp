#include "ui/sidebar/DeviceSelectionPopupMenu.h"

#include "core/Alerts.h"
#include "core/ApplicationSettings.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "ui/look/MenuItemComponent.h"
#include "ui/sidebar/SidebarMenus.h"

#include <algorithm>

DeviceSelectionPopupMenu::DeviceSelectionPopupMenu (const Engine& engineToRead) : engine (engineToRead) {}

std::vector<DeviceSelectionPopupMenu::Entry> DeviceSelectionPopupMenu::getEntries()
{
    if (! switchedOn)
    {
        switchedOn.emplace();

        if (auto* settings = engine.findProvided<ApplicationSettings>())
            for (const auto& kind : DeviceKindViews::all())
                for (const auto& entry : kind.menu)
                    if (entry.enablingSetting.isValid() && settings->isOn (entry.enablingSetting))
                        switchedOn->push_back (entry.enablingSetting);
    }

    std::vector<Entry> entries;

    for (const auto& kind : DeviceKindViews::all())
        for (const auto& entry : kind.menu)
            if (! entry.enablingSetting.isValid() ||
                std::find (switchedOn->begin(), switchedOn->end(), entry.enablingSetting) != switchedOn->end())
                entries.push_back ({ entry, kind.type });

    return entries;
}

juce::PopupMenu DeviceSelectionPopupMenu::buildMenu()
{
    const auto entries = getEntries();
    juce::StringArray makers;

    for (const auto& entry : entries)
        makers.addIfNotAlreadyThere (entry.manufacturer);

    juce::PopupMenu menu;

    for (const auto& maker : makers)
    {
        // The menu adds a separator only after an item: none comes before the first heading.
        menu.addSeparator();
        menu.addSectionHeader (maker);

        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].manufacturer == maker)
                menu.addCustomItem ((int) i + 1,
                                    std::make_unique<MenuItemComponent> (entries[i].icon, entries[i].label), nullptr,
                                    entries[i].label);
    }

    return menu;
}

int DeviceSelectionPopupMenu::show() { return SidebarMenus::show (buildMenu()); }

void DeviceSelectionPopupMenu::addDevice (DeviceManager& devices, int itemId)
{
    const auto entries = getEntries();

    if (! juce::isPositiveAndBelow (itemId - 1, (int) entries.size()))
        return;

    const auto& entry = entries[(size_t) (itemId - 1)];

    if (entry.deviceType != IDs::GenericOndoGlove)
    {
        // Some kinds are offered when their setting is on but are not built into this program.
        if (devices.addNewDevice (entry.deviceType.toString(), entry.hand) == nullptr)
            engine.getAlerts().tell ({ "Device Not Available",
                                       "Korvel could not add a \"" + entry.label +
                                           "\" device: this version of Korvel does not have that kind of device. "
                                           "Nothing was added to the project.",
                                       AlertSpec::Icon::warning,
                                       { { "OK", 0 } } });

        return;
    }

    devices.askForGloveType ([hand = entry.hand, &devices] (juce::String gloveType)
                             { devices.addNewDevice (gloveType, hand); });
}

void DeviceSelectionPopupMenu::showAndAddDevice (DeviceManager& devices) { addDevice (devices, show()); }
