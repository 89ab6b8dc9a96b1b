#include "ui/sidebar/DeviceSelectionPopupMenu.h"

#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "ui/look/IconPaths.h"
#include "ui/look/MenuItemComponent.h"
#include "ui/sidebar/SidebarIDs.h"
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
    const juce::String glove ("Ondo Glove");

    table.push_back ({ "Ondo", IDs::GenericOndoGlove, glove + " (Left)", &IconPaths::gloveLeft, 0 });
    table.push_back ({ "Ondo", IDs::GenericOndoGlove, glove + " (Right)", &IconPaths::gloveRight, 1 });
    table.push_back ({ "Ondo", IDs::SondiDevice, "Sondi", &IconPaths::circledPill, 3 });
    table.push_back ({ "Ondo", IDs::OscInterfaceDevice, "OSC Device", &IconPaths::oscBadge, 3 });
    table.push_back ({ "Ondo", IDs::MidiInterfaceDevice, "MIDI Device", &IconPaths::midiBadge, 3 });
    table.push_back ({ "Ultraleap", IDs::LeapMotionDevice, "Leap Motion", &IconPaths::handTrackerBar, 3 });
    table.push_back ({ "Halo Instruments", IDs::HaloRingDevice, "Halo Ring", &IconPaths::interlockingRings, 3 });

    if (isSwitchedOn (engine, IDs::EnableSensorModuleDevice))
        table.push_back ({ "Varnock Labs", IDs::SensorModuleDevice, "IMU Module", &IconPaths::circledPerson, 3 });

    if (isSwitchedOn (engine, IDs::EnableIMUMocapDevice))
        table.push_back ({ "Varnock Labs", IDs::IMUMocapDevice, "IMU Mocap", &IconPaths::circledPerson, 3 });

    if (isSwitchedOn (engine, IDs::EnableXsensSuitDevice))
        table.push_back ({ "Xsens", IDs::XsensSuitDevice, "Xsens Suit", &IconPaths::circledSquiggle, 3 });

    if (isSwitchedOn (engine, IDs::EnableRoridoDevice))
        table.push_back ({ "Other", IDs::RoridoDevice, "Rorido", &IconPaths::spectacles, 3 });

    if (isSwitchedOn (engine, IDs::EnableDuvororevo))
        table.push_back ({ "Other", IDs::DuvororevoDevice, "Duvororevo", &IconPaths::crossInDiamond, 3 });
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
