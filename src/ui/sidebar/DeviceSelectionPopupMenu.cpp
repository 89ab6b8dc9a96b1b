#include "ui/sidebar/DeviceSelectionPopupMenu.h"

#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "ui/devices/DeviceKindViews.h"
#include "ui/look/MenuItemComponent.h"
#include "ui/sidebar/SidebarMenus.h"

namespace
{
const juce::StringArray manufacturerOrder { "Ondo",         "Ultraleap", "Halo Instruments", "Micro:bit", "Xsens",
                                            "Varnock Labs", "Other" };

bool isSwitchedOn (const Engine& engine, const juce::Identifier& key)
{
    auto* settings = engine.findProvided<ApplicationSettings>();
    return settings != nullptr && settings->isOn (key);
}
} // namespace

std::vector<DeviceSelectionPopupMenu::Entry>& DeviceSelectionPopupMenu::entries()
{
    static std::vector<Entry> table;
    return table;
}

const std::vector<DeviceSelectionPopupMenu::Entry>& DeviceSelectionPopupMenu::getEntries() { return entries(); }

void DeviceSelectionPopupMenu::resetEntries() { entries().clear(); }

void DeviceSelectionPopupMenu::fillEntries (const Engine& engine)
{
    auto& table = entries();

    for (const auto& kind : DeviceKindViews::all())
        for (const auto& entry : kind.menu)
            if (! entry.enablingSetting.isValid() || isSwitchedOn (engine, entry.enablingSetting))
                table.push_back ({ entry.manufacturer, kind.type, entry.label, entry.icon, entry.hand });
}

juce::PopupMenu DeviceSelectionPopupMenu::buildMenu (const Engine& engine)
{
    if (entries().empty())
        fillEntries (engine);

    const auto& table = entries();
    juce::PopupMenu menu;

    for (const auto& manufacturer : manufacturerOrder)
    {
        bool first = true;

        for (size_t i = 0; i < table.size(); ++i)
        {
            if (table[i].manufacturer != manufacturer)
                continue;

            if (first)
            {
                if (manufacturer != "Ondo")
                    menu.addSeparator();

                menu.addSectionHeader (manufacturer);
                first = false;
            }

            menu.addCustomItem ((int) i + 1, std::make_unique<MenuItemComponent> (table[i].icon, table[i].label),
                                nullptr, table[i].label);
        }
    }

    return menu;
}

int DeviceSelectionPopupMenu::show (const Engine& engine) { return SidebarMenus::show (buildMenu (engine)); }

void DeviceSelectionPopupMenu::addDevice (DeviceManager& devices, int itemId)
{
    const auto& table = entries();

    if (! juce::isPositiveAndBelow (itemId - 1, (int) table.size()))
        return;

    const auto entry = table[(size_t) (itemId - 1)];

    if (entry.deviceType != IDs::GenericOndoGlove)
    {
        devices.addNewDevice (entry.deviceType.toString(), entry.hand);
        return;
    }

    devices.askForGloveType (
        [hand = entry.hand, weakDevices = juce::WeakReference<DeviceManager> (&devices)] (juce::String gloveType)
        {
            if (auto* current = weakDevices.get())
                current->addNewDevice (gloveType, hand);
        });
}

void DeviceSelectionPopupMenu::showAndAddDevice (const Engine& engine, DeviceManager& devices)
{
    addDevice (devices, show (engine));
}
