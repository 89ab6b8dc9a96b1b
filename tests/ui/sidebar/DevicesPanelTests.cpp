/*
 * Checks the devices panel: its grid of tiles, the menu behind its add button, and removing a
 * device by key. The fixture registers the test device for two kinds that the menu can add and
 * records each node it is asked to build. A test typically sets chooseFromMenu, presses the add
 * button, and then compares the menu shown, the recorded nodes and the device manager's tree.
 * Where a glove type has to be asked for, the chooser keeps the callback, so the state before and
 * after the answer can be seen separately.
 */
#include "SidebarTest.h"

#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/GloveTypeChooser.h"
#include "support/ComponentImages.h"
#include "ui/devices/DeviceComponent.h"
#include "ui/look/ThemeColours.h"
#include "ui/sidebar/DeviceManagerComponent.h"
#include "ui/sidebar/DeviceSelectionPopupMenu.h"

#include <algorithm>
#include <utility>

namespace
{
/** Answers the glove-type question of the engine later, with the type the test gives. */
class RecordingGloveChooser final : public GloveTypeChooser
{
public:
    explicit RecordingGloveChooser (Engine& engine) : registration (engine.provide<GloveTypeChooser> (*this)) {}

    // Returns without answering. Nothing is added until the test calls the stored callback.
    void chooseGloveType (std::function<void (juce::String)> onChosen) override { pending.push_back (onChosen); }

    std::vector<std::function<void (juce::String)>> pending;

private:
    // Kept as a member so that the registration is held for as long as the chooser it refers to.
    EngineRegistration registration;
};

class DevicesPanelTest : public SidebarTest
{
protected:
    void SetUp() override
    {
        SidebarTest::SetUp();

        // The kinds the menu adds are made by the test device here. The nodes they are made from are what the
        // menu decides; they are kept before the device conforms them to its own properties.
        for (const auto& type : { IDs::DuverGloveDevice, IDs::OscInterfaceDevice })
            engine->devices().registerDeviceKind (type, "Test Device",
                                                  [this] (const juce::ValueTree& node, DeviceManager& manager)
                                                  {
                                                      // A ValueTree is a handle on a shared node, so
                                                      // without the copy the record would change along
                                                      // with the device's own node.
                                                      requestedNodes.push_back (node.createCopy());
                                                      return std::make_shared<TestDevice> (manager, node);
                                                  });
    }

    juce::ValueTree devicesTree() { return manager().getDeviceManagerTree(); }

    std::vector<juce::ValueTree> requestedNodes;

    /** The item ids under each section header, as "Header: id id id". */
    static juce::StringArray groups (const std::vector<ShownMenuItem>& items)
    {
        // Each id is appended to the latest header, so a header Ultraleap followed by item 6 gives
        // "Ultraleap: 6". Separators are skipped, and so is an item before the first header, as
        // there is no entry to append it to.
        juce::StringArray result;

        for (const auto& item : items)
        {
            if (item.isSectionHeader)
                result.add (item.text + ":");
            else if (! item.isSeparator && ! result.isEmpty())
                result.getReference (result.size() - 1) << " " << item.id;
        }

        return result;
    }
};
} // namespace

TEST_F (DevicesPanelTest, AnEmptyProjectShowsTheHintAndEachDeviceGetsATile)
{
    DeviceManagerComponent panel (*engine);
    panel.setSize (334, 212);
    auto& container = panel.getContainer();
    EXPECT_EQ (panel.getPanelTitle(), "Devices");
    EXPECT_EQ (container.getNumTiles(), 0);
    EXPECT_EQ (container.getHeight(), 212);

    // The hint is centred in the empty grid: part of its text lies right of the middle, where no tile will be.
    const auto background = getThemedColour (27, 32);
    // Starts at x 170, to the right of the first tile, which ends at 6 + 158 = 164.
    const juce::Rectangle<int> rightOfMiddle (170, 76, 150, 60);
    // Renders the container anew on each call and counts what differs from the background: the
    // area's 9000 pixels less those of the background colour.
    auto drawnPixels = [&]
    {
        const auto image = testing_support::renderComponent (container);
        return rightOfMiddle.getWidth() * rightOfMiddle.getHeight() -
               testing_support::countPixels (image, rightOfMiddle, background);
    };

    EXPECT_GT (drawnPixels(), 0);
    testing_support::saveTestImage (testing_support::renderComponent (container), "devices-panel-empty");

    addDeviceWithInputSets (12345, "Left Glove");
    ASSERT_EQ (container.getNumTiles(), 1);
    EXPECT_EQ (container.getTile (0)->getBounds(), juce::Rectangle<int> (6, 6, 158, 181));
    // The single tile does not reach the counted area, so 0 means that the hint is gone.
    EXPECT_EQ (drawnPixels(), 0);

    auto* tile = dynamic_cast<DeviceComponent*> (container.getTile (0));
    ASSERT_NE (tile, nullptr);
    EXPECT_EQ (tile->getNameBox().getText(), "Left Glove");
}

TEST_F (DevicesPanelTest, ThreeDevicesMakeTwoRowsOfTwoColumns)
{
    // Three devices need two rows of 181 and three gaps of 6, which is 380. The second argument is
    // a least height: 500 wins over 380, while 0 leaves the height to the rows.
    EXPECT_EQ (DeviceComponentContainer::getRequiredHeight (3, 0), 2 * 181 + 3 * 6);
    EXPECT_EQ (DeviceComponentContainer::getRequiredHeight (3, 500), 500);
    EXPECT_EQ (DeviceComponentContainer::getRequiredHeight (1, 0), 181 + 2 * 6);

    DeviceManagerComponent panel (*engine);
    panel.setSize (334, 212);

    for (int id : { 11111, 22222, 33333 })
        addDeviceWithInputSets (id);

    // The panel's size has not changed since the devices were added, so the layout is asked for by
    // hand.
    panel.resized();
    auto& container = panel.getContainer();
    EXPECT_EQ (container.getHeight(), 380);
    ASSERT_EQ (container.getNumTiles(), 3);
    EXPECT_EQ (container.getTile (0)->getBounds(), juce::Rectangle<int> (6, 6, 158, 181));
    // The second column starts at 6 + 158 + 6 = 170 and the second row at 6 + 181 + 6 = 193.
    EXPECT_EQ (container.getTile (1)->getBounds(), juce::Rectangle<int> (170, 6, 158, 181));
    EXPECT_EQ (container.getTile (2)->getBounds(), juce::Rectangle<int> (6, 193, 158, 181));

    // Removing a device's node rebuilds the grid without it.
    devicesTree().removeChild (manager().getDeviceTreeWithUniqueId (22222), nullptr);
    // Read without turning the message loop, so the grid has to be rebuilt within the removal
    // itself.
    EXPECT_EQ (container.getNumTiles(), 2);
    EXPECT_EQ (dynamic_cast<DeviceComponent*> (container.getTile (1))->getNameBox().getText(), "Test Device");
}

TEST_F (DevicesPanelTest, TheMenuListsSevenKindsUnlessMoreAreSwitchedOn)
{
    struct Case
    {
        std::vector<juce::Identifier> switchedOn;
        juce::StringArray groups;
    };

    const Case cases[] {
        { {}, { "Ondo: 1 2 3 4 5", "Ultraleap: 6", "Halo Instruments: 7" } },
        { { IDs::EnableSensorModuleDevice },
          { "Ondo: 1 2 3 4 5", "Ultraleap: 6", "Halo Instruments: 7", "Varnock Labs: 8" } },
        { { IDs::EnableSensorModuleDevice, IDs::EnableRoridoDevice },
          { "Ondo: 1 2 3 4 5", "Ultraleap: 6", "Halo Instruments: 7", "Varnock Labs: 8", "Other: 9" } },
    };

    // Lives outside the loop because the last menu is opened once more below. Each emplace
    // replaces the menu with a new one that has not read the settings yet.
    std::optional<DeviceSelectionPopupMenu> menu;

    for (const auto& c : cases)
    {
        // Both keys are written in each round, true or false, so no case inherits a setting from
        // the one before.
        for (const auto& key : { IDs::EnableSensorModuleDevice, IDs::EnableRoridoDevice })
            settings->setValue (key, std::find (c.switchedOn.begin(), c.switchedOn.end(), key) != c.switchedOn.end());

        menu.emplace (*engine);
        shownMenus.clear();
        EXPECT_EQ (menu->show(), 0);
        ASSERT_EQ (shownMenus.size(), 1u);
        const auto& items = shownMenus[0];
        // As text: a kind added to the menu is told by its maker and item id, not by two unreadable arrays.
        EXPECT_EQ (groups (items).joinIntoString ("; "), c.groups.joinIntoString ("; "));

        // Every later group follows a separator; the first item is the left glove.
        EXPECT_FALSE (items.front().isSeparator);
        // The first item is the section header, so the first device is at index 1.
        EXPECT_EQ (items[1].text, "Ondo Glove (Left)");
        EXPECT_NE (items[1].custom, nullptr);

        const auto entries = menu->getEntries();
        // The first group holds five kinds and each later group one, so the number of kinds is the
        // number of groups plus 4: 7, 8 and 9 for the three cases.
        EXPECT_EQ (entries.size(), c.groups.size() + 4);

        if (c.switchedOn.size() > 0)
        {
            // Entries count from 0 and item ids from 1, so this is the item with id 8.
            EXPECT_EQ (entries[7].label, "IMU Module");
        }
    }

    // The settings are read at the first opening: a setting changed later shows at the next start.
    settings->setValue (IDs::EnableRoridoDevice, false);
    shownMenus.clear();
    menu->show();
    EXPECT_EQ (groups (shownMenus[0]).size(), 5);
}

TEST_F (DevicesPanelTest, TheGloveEntryAsksForTheGloveTypeUnlessADefaultIsSet)
{
    RecordingGloveChooser chooser { *engine };
    DeviceManagerComponent panel (*engine);

    // "Ondo Glove (Right)" with no default glove type: the question comes first.
    chooseFromMenu = 2;
    panel.addButtonClicked();
    ASSERT_EQ (chooser.pending.size(), 1u);
    // The question is still open, so no device may exist yet.
    EXPECT_EQ (devicesTree().getNumChildren(), 0);
    chooser.pending[0](IDs::DuverGloveDevice.toString());
    ASSERT_EQ (devicesTree().getNumChildren(), 1);
    EXPECT_EQ (devicesTree().getChild (0)[IDs::DeviceType].toString(), IDs::DuverGloveDevice.toString());
    // The hand is 1 for the right glove and 0 for the left.
    EXPECT_EQ ((int) requestedNodes[0][IDs::Hand], 1);
    EXPECT_EQ (panel.getContainer().getNumTiles(), 1);

    settings->setValue (IDs::DefaultGloveType, IDs::DuverGloveDevice.toString());
    chooseFromMenu = 1;
    panel.addButtonClicked();
    // Still the one question from before: with a default type set, the glove is added without
    // asking.
    EXPECT_EQ (chooser.pending.size(), 1u);
    ASSERT_EQ (devicesTree().getNumChildren(), 2);
    ASSERT_EQ (requestedNodes.size(), 2u);
    // Checked separately because a missing property would also read as 0, the value of the left
    // hand.
    EXPECT_TRUE (requestedNodes[1].hasProperty (IDs::Hand));
    EXPECT_EQ ((int) requestedNodes[1][IDs::Hand], 0);

    // "OSC Device" has no hand; a dismissed menu adds nothing.
    chooseFromMenu = 4;
    panel.addButtonClicked();
    ASSERT_EQ (devicesTree().getNumChildren(), 3);
    EXPECT_EQ (devicesTree().getChild (2)[IDs::DeviceType].toString(), IDs::OscInterfaceDevice.toString());
    EXPECT_FALSE (requestedNodes[2].hasProperty (IDs::Hand));

    chooseFromMenu = 0;
    panel.addButtonClicked();
    EXPECT_EQ (devicesTree().getNumChildren(), 3);
}

TEST_F (DevicesPanelTest, AKindThisProgramDoesNotHaveAddsNothingAndSaysSoOnScreenOnce)
{
    // As the program registers them: offered when switched on, with nothing that builds them.
    engine->devices().registerDeviceKind ({ IDs::RoridoDevice, "Rorido", {} });
    engine->devices().registerDeviceKind ({ IDs::DuvororevoDevice, "Duvororevo", {} });
    settings->setValue (IDs::EnableRoridoDevice, true);
    settings->setValue (IDs::EnableDuvororevo, true);
    DeviceManagerComponent panel (*engine);

    // Ids are given out over the kinds on offer. Without the sensor module, which had id 8 in the
    // menu test, Rorido takes 8 and Duvororevo 9.
    for (const auto& [itemId, label] : { std::pair { 8, "Rorido" }, std::pair { 9, "Duvororevo" } })
    {
        SCOPED_TRACE (label);
        // Cleared in each round so that the counts below concern this kind alone.
        alerts.shown.clear();
        alerts.numTold = 0;
        chooseFromMenu = itemId;
        panel.addButtonClicked();
        const auto& items = shownMenus.back();
        // Finding the item by its id ties the id chosen to the label expected. The init capture is
        // there because a structured binding cannot be captured by name before C++20.
        const auto chosen = std::find_if (items.begin(), items.end(),
                                          [itemId = itemId] (const ShownMenuItem& item) { return item.id == itemId; });
        ASSERT_NE (chosen, items.end());
        EXPECT_EQ (chosen->text, label);

        EXPECT_EQ (devicesTree().getNumChildren(), 0);
        ASSERT_EQ (alerts.shown.size(), 1u);
        EXPECT_EQ (alerts.numTold, 1) << "said without taking the keyboard";
        EXPECT_EQ (alerts.shown[0].title, "Device Not Available");
        EXPECT_TRUE (alerts.shown[0].message.contains (juce::String ("\"") + label + "\"")) << alerts.shown[0].message;
    }
}

TEST_F (DevicesPanelTest, BackspaceOrDeleteRemovesTheCurrentDevice)
{
    DeviceManagerComponent panel (*engine);
    addDeviceWithInputSets (12345);
    addDeviceWithInputSets (23456);

    // The key counts as handled even though no device is current yet, and both devices stay.
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (devicesTree().getNumChildren(), 2);

    // A click on a tile makes its device the current one.
    auto* tile = panel.getContainer().getTile (1);
    // The event is built by hand and passed straight to the tile, with the tile as both its target
    // and its origin.
    tile->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, tile, tile, juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    ASSERT_EQ (devicesTree().getNumChildren(), 1);
    // Tile 1 belongs to the second device, so 23456 is removed and the first one stays.
    EXPECT_EQ ((int) devicesTree().getChild (0)[IDs::DeviceUniqueId], 12345);

    // Other keys are reported as not handled, so they can go on to other components.
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('a')));
}
