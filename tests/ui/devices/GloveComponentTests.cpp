/*
 * Checks the tile shown for a glove: what it displays, what its buttons do and how it looks in the
 * connection states. The fixture adds a test glove that records calls such as connect and
 * disconnect, and answers menus and alerts by script, so no test waits for a person. State reaches
 * the tile in two ways: the labels, the connection strength and the firmware button are polled, so
 * tests advance the clock by 100 ms, while battery reports and the connection state show once
 * queued messages have run. Clicks travel back to the glove and are read from its record of calls.
 */
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "support/MessageLoop.h"
#include "support/ScriptedAlerts.h"
#include "support/TestGlove.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterface.h"
#include "ui/devices/GloveComponent.h"
#include "ui/devices/WindowDeviceUserInterface.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/sidebar/SidebarMenus.h"

#include <gtest/gtest.h>

namespace
{
constexpr int gloveTileWidth = 158, gloveTileHeight = 181;

class GloveTileTest : public ProjectEngineTest
{
protected:
    // Gives the engine the fixture's alerts, so a message raised by the tile ends up in
    // alerts.shown, where a test can read it.
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<Alerts> (&alerts); }

    void SetUp() override
    {
        ProjectEngineTest::SetUp();
        // The kinds are registered before the device is added, so that the manager makes a
        // TestGlove for this type and the cast below succeeds.
        TestGlove::registerKinds (engine->devices());
        glove = std::dynamic_pointer_cast<TestGlove> (manager().addNewDevice (TestGlove::type2025.toString(), 0));
        ASSERT_NE (glove, nullptr);
        // Empties the record, so that calls made while the glove was being added do not enter a
        // test's counts.
        glove->takeCalls();

        // Stands in for showing a menu: it notes the item texts and returns the chosen item at
        // once.
        SidebarMenus::install (
            [this] (const juce::PopupMenu& menu)
            {
                juce::StringArray items;

                for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                    items.add (it.getItem().text);

                // One entry for each menu shown, with its items joined by commas, so the size of
                // the list is the number of menus.
                shownMenus.add (items.joinIntoString (", "));
                return chooseFromMenu;
            });
    }

    void TearDown() override
    {
        // The installed function captures this fixture, so it is taken out before the fixture
        // goes. The glove is released next, ahead of the engine it belongs to.
        SidebarMenus::install ({});
        glove = nullptr;
        ProjectEngineTest::TearDown();
    }

    std::shared_ptr<TestGlove> glove;
    ScriptedAlerts alerts;
    juce::StringArray shownMenus;
    // The item id the next menu returns; 0 means the menu was dismissed without a choice.
    int chooseFromMenu = 0;
};
} // namespace

TEST_F (GloveTileTest, TheBottomStripShowsThePostureAndTheDirectionPolledEveryTenthOfASecond)
{
    GloveComponent tile (*glove);
    tile.setSize (gloveTileWidth, gloveTileHeight);

    auto& posture = tile.getPostureLabel();
    auto& direction = tile.getDirectionLabel();
    // The two labels share the strip inside margins of 5: 5 + 74 = 79, where the second starts,
    // and 79 + 74 = 153 = 158 - 5.
    EXPECT_EQ (posture.getBounds(), juce::Rectangle<int> (5, gloveTileHeight - 24, 74, 21));
    EXPECT_EQ (direction.getBounds(), juce::Rectangle<int> (79, gloveTileHeight - 24, 74, 21));
    EXPECT_EQ (posture.getDescription(), "Current Posture");
    EXPECT_EQ (direction.getDescription(), "Current Direction");
    EXPECT_EQ (posture.getFont().getHeight(), 11.0f);
    EXPECT_FALSE (posture.getFont().isBold());
    EXPECT_EQ (posture.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (posture.findColour (juce::Label::textColourId), getThemedColour (23, 39));

    // "Fist" until the first tick; the glove has recognised no posture yet.
    EXPECT_EQ (posture.getText(), "Fist");
    EXPECT_EQ (direction.getText(), "");
    EXPECT_EQ (tile.getTimerInterval(), 100);
    // One timer interval, so the tile polls the glove once and both labels take their real values.
    advance (100);
    EXPECT_EQ (posture.getText(), "No Posture");
    EXPECT_EQ (direction.getText(), "Forwards");

    // The direction shows its input's current display name.
    glove->facingDirectionChanged (3);
    // Renaming the input after the direction has changed shows that the label takes the name from
    // the input and not from a fixed list of directions.
    glove->getInput (glove->getIndexOfInput (IDs::Right))->setName ("Stage Right");
    advance (100);
    EXPECT_EQ (direction.getText(), "Stage Right");

    // The strength meter shows the glove's strength, a percentage, as a fraction; without a figure it is hidden.
    EXPECT_FALSE (tile.getConnectionStrength().isVisible()) << "no figure yet";
    glove->setConnectionStrength (62.0f);
    advance (100);
    EXPECT_TRUE (tile.getConnectionStrength().isVisible());
    EXPECT_FLOAT_EQ (tile.getConnectionStrength().getStrength(), 0.62f);
    // This value stands for no figure at all, so the meter must hide again and not show a
    // strength.
    glove->setConnectionStrength (Glove::noConnectionStrength);
    advance (100);
    EXPECT_FALSE (tile.getConnectionStrength().isVisible());
}

TEST_F (GloveTileTest, TheBatteryReportsSetTheMeterAndTheTooltipWithShortVersions)
{
    glove->info.serialNumber = "OG2-00042";
    // The leading space and the bracketed suffix are there to be cut: the tooltip below shows just
    // "2.1".
    glove->info.hardwareVersion = " 2.1 (rev B)";
    glove->info.firmwareVersion = "1.4.2";
    GloveComponent tile (*glove);
    tile.setSize (gloveTileWidth, gloveTileHeight);

    EXPECT_TRUE (tile.getTooltip().isEmpty()) << "empty until the first battery report";

    glove->callStatusListeners (IDs::BatteryPercentage, 0.4f);
    glove->callStatusListeners (IDs::BatteryIsCharging, 1);
    // The tile takes up the reports once queued messages have run, so the meter and tooltip are
    // read after this.
    testing_support::pumpMessages();

    EXPECT_FLOAT_EQ (tile.getBatteryMeter().getLevel(), 0.4f);
    EXPECT_TRUE (tile.getBatteryMeter().isCharging());
    EXPECT_EQ (tile.getTooltip(), "Device Id: " + glove->getTree()[IDs::DeviceUniqueId].toString() +
                                      "\nSerial Number: OG2-00042\nHardware: 2.1\nFirmware: 1.4.2");

    glove->callStatusListeners (IDs::BatteryIsCharging, 0);
    testing_support::pumpMessages();
    EXPECT_FALSE (tile.getBatteryMeter().isCharging());

    // A right click on the meter offers the battery report; with no readings kept there is none to save.
    chooseFromMenu = 1;
    // Calls the menu directly instead of simulating a right click. Item 1 is chosen, and as there
    // are no readings the outcome is an alert.
    tile.showBatteryMenu();
    EXPECT_EQ (shownMenus, juce::StringArray { "Save battery report" });
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Battery Report");
}

TEST_F (GloveTileTest, TheFirmwareButtonShowsInTheRightColumnWhileTheGloveAsksForAnUpdateAndOpensIt)
{
    GloveComponent tile (*glove);
    tile.setSize (gloveTileWidth, gloveTileHeight);

    auto& button = tile.getFirmwareButton();
    EXPECT_EQ (button.getParentComponent(), &tile);
    EXPECT_FALSE (button.isVisible());
    // 158 - 23 = 135 and 135 + 18 = 153, so the button keeps the same margin of 5 to the right
    // edge as the strip below. The bounds hold even while it is hidden.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (gloveTileWidth - 23, 71, 18, 18));
    EXPECT_EQ (button.getTooltip(), Tooltips::getTooltip (32));
    EXPECT_TRUE (button.getToggleState());

    glove->offersFirmwareUpdate = true;
    // The button follows the glove by polling, so the changed offer shows after the next tick.
    advance (100);
    EXPECT_TRUE (button.isVisible());
    button.triggerClick();
    // triggerClick only posts the click; the messages must run before the call can be counted.
    testing_support::pumpMessages();
    EXPECT_EQ (glove->countCalls ("openFirmwareUpdater"), 1);
    testing_support::saveTestImage (testing_support::renderComponent (tile), "glove-tile-firmware-button");

    glove->offersFirmwareUpdate = false;
    advance (100);
    EXPECT_FALSE (button.isVisible());
}

TEST_F (GloveTileTest, TheConnectButtonConnectsADisconnectedGloveAndDisconnectsOtherwise)
{
    GloveComponent tile (*glove);
    tile.setSize (gloveTileWidth, gloveTileHeight);

    tile.getConnectButton().triggerClick();
    testing_support::pumpMessages();
    EXPECT_EQ (glove->countCalls ("connect"), 1) << "a plain click connects, opening the window when no glove is known";
    EXPECT_EQ (glove->countCalls ("connectQuietly"), 0);

    // In these three states a click means disconnect, also while the connection is still being
    // made.
    for (const auto state : { Glove::connecting, Glove::connectedWireless, Glove::connectedUsb })
    {
        glove->setConnectionState (state);
        settle();
        // Makes sure that the button has taken over the glove's state, since the click is judged
        // by it.
        ASSERT_EQ ((int) tile.getConnectButton().state.getValue(), (int) state);
        // A right click would open the menu on a disconnected glove. Here it disconnects, and the
        // empty menu list below shows that no menu came up.
        tile.connectButtonClicked (juce::ModifierKeys::rightButtonModifier);
    }

    EXPECT_EQ (glove->countCalls ("disconnect"), 3);
    EXPECT_EQ (glove->countCalls ("connect"), 1);
    EXPECT_TRUE (shownMenus.isEmpty());
}

TEST_F (GloveTileTest, ARightOrCtrlClickOnADisconnectedGloveCanForgetItAndOpenTheWindow)
{
    GloveComponent tile (*glove);
    auto tree = glove->getTree();

    for (const auto mods : { juce::ModifierKeys::rightButtonModifier, juce::ModifierKeys::ctrlModifier })
    {
        // Set again on each pass, because choosing the menu item in the pass before has cleared
        // it.
        tree.setProperty (IDs::SerialNumber, "OG-1234", nullptr);

        chooseFromMenu = 0;
        tile.connectButtonClicked (mods);
        EXPECT_EQ (tree[IDs::SerialNumber].toString(), "OG-1234") << "dismissed";
        EXPECT_EQ (glove->countCalls ("connect"), 0);

        chooseFromMenu = 1;
        // Choosing the item clears the stored serial number before or while connecting, so the
        // glove is no longer tied to the known one.
        tile.connectButtonClicked (mods);
        EXPECT_TRUE (tree[IDs::SerialNumber].toString().isEmpty());
        EXPECT_EQ (glove->countCalls ("connect"), 1);
        // Resets the record so that the expected single connect also holds for the second
        // modifier.
        glove->takeCalls();
    }

    // Two modifiers with two clicks each, one dismissed and one chosen, give four menus.
    EXPECT_EQ (shownMenus.size(), 4);
    EXPECT_EQ (shownMenus[0], "Open connection window");
}

TEST_F (GloveTileTest, BothGloveGenerationsGetThisTileAndItsClickShowsAnInspector)
{
    // Declared before the registration that refers to it, so it is destroyed after it.
    WindowDeviceUserInterface ui;
    const auto provided = engine->provide<DeviceUserInterface> (ui);
    TestGlove::registerAs (engine->devices(), IDs::DuverGloveDevice, 0);
    TestGlove::registerAs (engine->devices(), IDs::OndoGloveV2Device, 1);

    for (const auto& type : { IDs::DuverGloveDevice, IDs::OndoGloveV2Device })
    {
        auto device = manager().addNewDevice (type.toString(), 1);
        // The device hands over a plain component that the caller owns; the cast then checks that
        // it is the glove tile.
        std::unique_ptr<juce::Component> tile (device->createDeviceComponent());
        auto* gloveTile = dynamic_cast<GloveComponent*> (tile.get());
        ASSERT_NE (gloveTile, nullptr) << type.toString();
        EXPECT_FLOAT_EQ (gloveTile->getIconScale(), 0.85f);

        gloveTile->setSize (gloveTileWidth, gloveTileHeight);
        // A press on the body of the tile, away from the buttons in the right column, makes it the
        // inspected object.
        gloveTile->mouseDown (testing_support::mouseEventOn (*gloveTile, { 60.0f, 80.0f }));
        EXPECT_EQ (UserInterface::serviceOf<InspectorContainerComponent> (*engine)->getCurrentInspectable(), gloveTile);
        EXPECT_NE (UserInterface::serviceOf<InspectorContainerComponent> (*engine)->getCurrentInspector(), nullptr);
    }
}

TEST_F (GloveTileTest, ATileIsKeptAsAnImageInEachConnectionState)
{
    GloveComponent tile (*glove);
    tile.setSize (gloveTileWidth, gloveTileHeight);
    // The button's area within the tile, used to cut it out of each image so that differences
    // elsewhere on the tile do not count.
    const auto button = tile.getConnectButton().getBounds();
    advance (100);

    juce::Array<juce::Image> buttons;

    for (int state = 0; state <= 4; ++state)
    {
        glove->setConnectionState (state);
        settle();
        const auto image = testing_support::renderComponent (tile);
        testing_support::saveTestImage (image, "device-tile-connection-state-" + juce::String (state));
        // A clipped image shares its pixels with the picture it came from; the copy keeps a
        // separate image of the button's size for the comparison.
        buttons.add (image.getClippedImage (button).createCopy());
    }

    // Each state looks different on the connect button.
    for (int a = 0; a < buttons.size(); ++a)
        for (int b = a + 1; b < buttons.size(); ++b)
        {
            // Five states give ten pairs. One differing pixel is enough, and both loops stop at
            // the first one found.
            bool differs = false;

            for (int y = 0; y < button.getHeight() && ! differs; ++y)
                for (int x = 0; x < button.getWidth() && ! differs; ++x)
                    differs = buttons[a].getPixelAt (x, y) != buttons[b].getPixelAt (x, y);

            EXPECT_TRUE (differs) << "states " << a << " and " << b;
        }
}
