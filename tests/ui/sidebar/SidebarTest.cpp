/*
 * Builds the fixture for sidebar tests, in which menus are answered by a callback. SetUp hands
 * SidebarMenus a lambda that records each menu through listMenuItems, runs the test's hook and
 * returns the preset id. TearDown undoes this in reverse order.
 */
#include "SidebarTest.h"

#include "core/ModelIDs.h"

std::vector<ShownMenuItem> listMenuItems (const juce::PopupMenu& menu)
{
    std::vector<ShownMenuItem> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // The custom component is kept as a raw pointer that does not own it, so it can dangle
        // once the menu is gone.
        items.push_back ({ item.itemID, item.text, item.isSectionHeader, item.isSeparator, item.isTicked,
                           item.customComponent.get(), item.isEnabled });
    }

    return items;
}

void SidebarTest::SetUp()
{
    ArrangementManagerTest::SetUp();
    settings = std::make_unique<ProvidedSettings> (*engine);

    SidebarMenus::install (
        [this] (const juce::PopupMenu& menu)
        {
            shownMenus.push_back (listMenuItems (menu));

            if (whileMenuShown)
                whileMenuShown (menu);

            // Read after the hook has run, so whileMenuShown can still change the answer.
            return chooseFromMenu;
        });
}

void SidebarTest::TearDown()
{
    // The installed lambda captures this, so it is replaced before the fixture's members go.
    SidebarMenus::install ({});
    testing_support::pumpMessages();
    // Built from *engine, so released before the base class tears down.
    settings.reset();
    ArrangementManagerTest::TearDown();
}

std::shared_ptr<TestDevice> SidebarTest::addDeviceWithInputSets (int uniqueId, const juce::String& name)
{
    auto node = TestDevice::makeNode();
    node.setProperty (IDs::DeviceUniqueId, uniqueId, nullptr);
    node.setProperty (IDs::UserDeviceName, name, nullptr);

    auto device = std::dynamic_pointer_cast<TestDevice> (manager().createDevice (node));

    auto buttons = device->addInputGroup ("Buttons");
    device->addInputToGroup (buttons, "ButtonA", "Button A", (int) DeviceInputType::Event);
    device->addInputToGroup (buttons, "Hold", "", (int) DeviceInputType::Qualifier);
    auto motion = device->addInputGroup ("Motion");
    device->addInputToGroup (motion, "Pitch", "Pitch", (int) DeviceInputType::Movement);
    return device;
}
