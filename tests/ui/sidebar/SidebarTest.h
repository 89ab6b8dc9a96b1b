#pragma once

#include "core/ApplicationSettings.h"
#include "support/ArrangementManagerTest.h"
#include "support/MessageLoop.h"
#include "support/ProvidedSettings.h"
#include "ui/sidebar/SidebarMenus.h"

#include <gtest/gtest.h>

/** One item of a menu as a person sees it. */
struct ShownMenuItem
{
    int id = 0;
    juce::String text;
    bool isSectionHeader = false, isSeparator = false, isTicked = false;
    juce::Component* custom = nullptr;
    bool isEnabled = true;
};

/** The items of a menu in order, separators and section headers included. */
std::vector<ShownMenuItem> listMenuItems (const juce::PopupMenu& menu);

/**
    Fixture for the sidebar's panels: an open project with its arrangements,
    devices that the test adds, the settings store in a temporary folder,
    alerts answered by the test and menus answered by chooseFromMenu.
*/
class SidebarTest : public ArrangementManagerTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** The device of the test kind with the given id, holding a set "Buttons" of two inputs and a set "Motion". */
    std::shared_ptr<TestDevice> addDeviceWithInputSets (int uniqueId, const juce::String& name = "Test Device");

    /** The next menu shown returns this id (0 dismisses it); the menu shown is kept in shownMenus. */
    int chooseFromMenu = 0;
    std::vector<std::vector<ShownMenuItem>> shownMenus;

    /** What happens when the menu is shown, before it returns; the colour swatches are pressed here. */
    std::function<void (const juce::PopupMenu&)> whileMenuShown;

    std::unique_ptr<ProvidedSettings> settings;
};
