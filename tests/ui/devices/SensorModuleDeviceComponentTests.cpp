/*
 * Checks the tile and inspector of a sensor module, and how its inputs are listed in the sidebar.
 * Some tests use a module that is merely created and feed it directions, status reports, packets
 * or quaternions by hand; others connect one to a simulator over loopback UDP and look at what the
 * simulator receives. Values reach the widgets by different paths: property changes and status
 * reports show at once, device input after a settle and a drain interval, and connection strength
 * after an analyser tick followed by a poll of the tile. A test has to wait in the way that fits
 * its path.
 */
#include "devices/sensormodule/SensorModuleDevice.h"
#include "support/ComponentImages.h"
#include "support/SensorModuleProjectTest.h"
#include "ui/DialogWindowManager.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterface.h"
#include "ui/devices/SensorModuleDeviceComponent.h"
#include "ui/devices/WindowDeviceUserInterface.h"
#include "ui/devices/panels/OrientationPanelComponent.h"
#include "ui/look/Tooltips.h"
#include "ui/sidebar/DeviceInputSelectorComponent.h"
#include "ui/sidebar/SidebarMenus.h"

#include <gtest/gtest.h>

namespace
{
constexpr int moduleTileWidth = 158, moduleTileHeight = 181;
constexpr auto moduleSerial = "IMU-0001";
} // namespace

/** The sensor module's tile and inspector, over the real library and a simulated module on loopback. */
class SensorModuleTileTest : public SensorModuleProjectTest
{
protected:
    void SetUp() override
    {
        SensorModuleProjectTest::SetUp();
        // Provided before a test creates a module, so that the module's tile can be asked for
        // through it.
        provideToEngine<DeviceUserInterface> (ui);

        SidebarMenus::install (
            [this] (const juce::PopupMenu& menu)
            {
                juce::StringArray items;

                for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                    items.add (it.getItem().text + "=" + juce::String (it.getItem().itemID));

                // One entry is added per menu, its items joined as "text=id", so a test sees both
                // how many menus came up and which ids they offered.
                shownMenus.add (items.joinIntoString (", "));
                return chooseFromMenu;
            });
    }

    void TearDown() override
    {
        SidebarMenus::install ({});
        SensorModuleProjectTest::TearDown();
    }

    // The fixture shares ownership of its modules, so they would live on if this list were not
    // emptied.
    void releaseDevices() override { modules.clear(); }

    // Creates the module from a tree node, as for a stored device. The reference returned stays
    // valid because the list keeps a share of the module. By default the node has connection type
    // 0 and an empty serial number.
    SensorModuleDevice& addModule (int connectionType = 0, const juce::String& serialNumber = {})
    {
        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, IDs::SensorModuleDevice.toString(), nullptr);
        node.setProperty (IDs::ConnectionType, connectionType, nullptr);
        node.setProperty (IDs::DeviceSerialNumber, serialNumber, nullptr);
        auto module = std::dynamic_pointer_cast<SensorModuleDevice> (manager().createDevice (node));
        // Not an ASSERT, which cannot be used in a function that returns a value.
        EXPECT_NE (module, nullptr);
        modules.push_back (module);
        settle();
        return *module;
    }

    /** A module connected over loopback UDP to the simulated module, streaming at the rate. */
    SensorModuleDevice& addConnectedModule (int rateHz = 50)
    {
        // The order matters: the simulator has to announce itself before the manager can list it,
        // and the wait for the listing comes before the device is created and told to connect.
        Simulator::Options options;
        options.medium = Simulator::Medium::Udp;
        options.hostPort = hostPort;
        options.rateHz = rateHz;
        options.name = "IMU Module 0001";
        options.serialNumber = moduleSerial;
        // Announcements go to the port taken from the fixture's timing; the short interval keeps
        // the wait for the listing short.
        options.announcePort = timing.announcementPort;
        options.announceIntervalMs = 50;
        simulator = std::make_unique<Simulator> (options);

        engine->service<SensorModuleDeviceManager>().start();
        EXPECT_TRUE (advanceUntil ([&] { return listedOnTheNetwork (moduleSerial); }));

        // Stored with the serial number that the simulator announces, so the device and the listed
        // module match.
        auto& module = addModule (DiscoveredDevice::udp, moduleSerial);
        module.connect (false);
        // Connecting begins with a scan, so that much time has to pass before the wait for the
        // connected state makes sense.
        advance (SensorModuleDevice::scanBeforeConnectingMs);
        EXPECT_TRUE (
            advanceUntil ([&] { return module.getConnectionState() == SensorModuleDevice::connectedWireless; }, 1));
        return module;
    }

    WindowDeviceUserInterface ui;
    std::vector<std::shared_ptr<SensorModuleDevice>> modules;
    juce::StringArray shownMenus;
    int chooseFromMenu = 0;
};

TEST_F (SensorModuleTileTest, TheConnectionKindShowsAsTheLibraryNamesItsType)
{
    // The fallbacks differ: 0 and 1 read "Unknown", while numbers outside the known kinds, such as
    // -1, 7 and 99, read "USB".
    const std::pair<int, const char*> kinds[] = { { 0, "Unknown" },   { 1, "Unknown" }, { 2, "USB" },
                                                  { 3, "Serial" },    { 4, "UDP" },     { 5, "TCP" },
                                                  { 6, "Bluetooth" }, { 7, "USB" },     { -1, "USB" },
                                                  { 99, "USB" } };

    for (auto [kind, text] : kinds)
        EXPECT_EQ (SensorModuleDeviceComponent::connectionKindText (kind), text) << kind;

    // Two modules: a change of one's kind of connection shows on its own tile only.
    auto& udp = addModule (DiscoveredDevice::udp);
    auto& other = addModule (1);
    SensorModuleDeviceComponent udpTile (udp), otherTile (other);
    EXPECT_EQ (udpTile.getConnectionTypeLabel().getText(), "UDP") << "set when the tile is made";
    EXPECT_EQ (otherTile.getConnectionTypeLabel().getText(), "Unknown");

    // Tree listeners are called during setProperty, so the label can be checked without pumping
    // messages.
    other.getTree().setProperty (IDs::ConnectionType, DiscoveredDevice::bluetooth, nullptr);
    EXPECT_EQ (otherTile.getConnectionTypeLabel().getText(), "Bluetooth");
    EXPECT_EQ (udpTile.getConnectionTypeLabel().getText(), "UDP");

    udp.getTree().setProperty (IDs::ConnectionType, DiscoveredDevice::tcp, nullptr);
    EXPECT_EQ (udpTile.getConnectionTypeLabel().getText(), "TCP");
    EXPECT_EQ (otherTile.getConnectionTypeLabel().getText(), "Bluetooth");
}

TEST_F (SensorModuleTileTest, TheLayoutPutsDirectionAndConnectionSideBySideBelowAHalfSizedIcon)
{
    auto& module = addModule (DiscoveredDevice::usb);
    SensorModuleDeviceComponent tile (module);
    tile.setSize (moduleTileWidth, moduleTileHeight);

    EXPECT_FLOAT_EQ (tile.getIconScale(), 0.5f);
    // The base's bottom strip is 21 high, 3 above the tile's bottom, inset 5 at each side.
    EXPECT_EQ (tile.getDirectionLabel().getBounds(), juce::Rectangle<int> (5, moduleTileHeight - 23, 74, 20));
    // The strip's width of 158 - 2 * 5 = 148 is split into halves of 74: the direction runs from 5
    // to 79 and the connection from 79 to 153.
    EXPECT_EQ (tile.getConnectionTypeLabel().getBounds(), juce::Rectangle<int> (79, moduleTileHeight - 23, 74, 20));
    EXPECT_EQ (tile.getDirectionLabel().getJustificationType(), juce::Justification::centred);
    EXPECT_TRUE (tile.getConnectButton().isVisible());
    EXPECT_FALSE (tile.getBatteryMeter().getBounds().isEmpty());
}

TEST_F (SensorModuleTileTest, TheDirectionFollowsTheModuleAndAnUnknownOneKeepsTheLastName)
{
    auto& module = addModule();
    SensorModuleDeviceComponent tile (module);
    settle();

    // The order is part of the test: 6 and -1 have no name, so each must leave the text of the
    // step before it, "Right" after 3 and "Forwards" after 0.
    const std::pair<int, const char*> steps[] = { { 3, "Right" },     { 6, "Right" }, { 0, "Forwards" },
                                                  { -1, "Forwards" }, { 5, "Down" },  { 1, "Backwards" } };

    for (auto [direction, text] : steps)
    {
        // The direction travels as device input, so the label changes once the queue has settled
        // and a drain interval has passed.
        module.facingDirectionChanged (direction);
        settle();
        advance (DeviceInputMessageThreadReceiver::drainIntervalMs);
        EXPECT_EQ (tile.getDirectionLabel().getText(), text) << direction;
    }
}

TEST_F (SensorModuleTileTest, TheBatteryOfThisModuleOnlySetsTheMeter)
{
    auto& module = addModule();
    auto& other = addModule();
    SensorModuleDeviceComponent tile (module);

    // The level is a fraction from 0 to 1 and the charging state a separate report, so neither may
    // disturb the other.
    module.callStatusListeners (IDs::BatteryPercentage, 0.3f);
    module.callStatusListeners (IDs::BatteryChargingStatus, 1);
    EXPECT_FLOAT_EQ (tile.getBatteryMeter().getLevel(), 0.3f);
    EXPECT_TRUE (tile.getBatteryMeter().isCharging());

    module.callStatusListeners (IDs::BatteryChargingStatus, 0);
    EXPECT_FALSE (tile.getBatteryMeter().isCharging());

    // The manager hands every device's reports to every listener: another module's are not this one's.
    tile.statusChanged (other.getUniqueId(), IDs::BatteryPercentage, 0.9f);
    EXPECT_FLOAT_EQ (tile.getBatteryMeter().getLevel(), 0.3f);
}

TEST_F (SensorModuleTileTest, FiftyPacketsASecondIsFullStrength)
{
    auto& module = addModule();
    SensorModuleDeviceComponent tile (module);
    auto stream = module.getConnectionAnalyser().getStream (0);
    ASSERT_NE (stream, nullptr);
    advance (ConnectionAnalyser::tickIntervalMs); // the first tick measures nothing

    // Strength is packets / 50, held at 1: 25 gives 0.5, 10 gives 0.2 and 80 still gives 1. The
    // mixed order shows that a rate does not carry over into the next step.
    const std::pair<int, float> rates[] = { { 25, 0.5f }, { 0, 0.0f }, { 50, 1.0f }, { 80, 1.0f }, { 10, 0.2f } };

    for (auto [packets, strength] : rates)
    {
        for (int i = 0; i < packets; ++i)
            stream->packetReceived();

        // The analyser's tick turns the counted packets into a rate, and the tile reads that rate
        // at its poll. Polling first would show the strength of the step before.
        advance (ConnectionAnalyser::tickIntervalMs);
        advance (SensorModuleDeviceComponent::pollIntervalMs);
        EXPECT_FLOAT_EQ (tile.getConnectionStrength().getStrength(), strength) << packets << " packets";
    }
}

TEST_F (SensorModuleTileTest, AClickDisconnectsAConnectedModuleAndConnectsADisconnectedOne)
{
    auto& module = addConnectedModule();
    SensorModuleDeviceComponent tile (module);
    tile.setSize (moduleTileWidth, moduleTileHeight);
    // Counted beforehand, so that the check after the click does not depend on windows that were
    // already open.
    const auto windowsBefore = UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows().size();

    tile.connectButtonClicked ({});
    EXPECT_EQ (module.getConnectionState(), SensorModuleDevice::disconnected);
    EXPECT_EQ (module.getConnection(), nullptr) << "the library's connection is let go";
    EXPECT_TRUE (shownMenus.isEmpty());
    EXPECT_EQ (UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows().size(), windowsBefore)
        << "no window opens";

    // Freed once no library thread can hold it any more, on the message thread.
    EXPECT_TRUE (advanceUntil ([&] { return module.getConnectionSlot().getNumRetired() == 0; }));

    // Ctrl-click or right-click on a disconnected one: a menu, and nothing unless its item is chosen.
    tile.connectButtonClicked (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    // chooseFromMenu is still 0, so both menus close without a choice and the module stays
    // disconnected.
    tile.connectButtonClicked (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (shownMenus, juce::StringArray ({ "Open connection window=1", "Open connection window=1" }));
    EXPECT_EQ (module.getConnectionState(), SensorModuleDevice::disconnected);

    // A plain click connects again to the module stored.
    tile.connectButtonClicked ({});
    EXPECT_EQ (module.getConnectionState(), SensorModuleDevice::connecting);
    // The click left the module connecting; its scan has to run out before the connection to the
    // simulator is made.
    advance (SensorModuleDevice::scanBeforeConnectingMs);
    EXPECT_TRUE (
        advanceUntil ([&] { return module.getConnectionState() == SensorModuleDevice::connectedWireless; }, 1));
}

TEST_F (SensorModuleTileTest, ItsTileIsMadeForTheKindAndItsInspectorStrobesTheModule)
{
    auto& module = addConnectedModule();
    // Made through the module instead of directly, so the test also covers the choice of the
    // tile's type by the user interface provided in SetUp.
    std::unique_ptr<juce::Component> made (module.createDeviceComponent());
    auto* tile = dynamic_cast<SensorModuleDeviceComponent*> (made.get());
    ASSERT_NE (tile, nullptr);
    tile->setSize (moduleTileWidth, moduleTileHeight);
    // Gives the tile a direction to show in the saved image.
    module.facingDirectionChanged (2);
    settle();
    advance (DeviceInputMessageThreadReceiver::drainIntervalMs);
    testing_support::saveTestImage (testing_support::renderComponent (*tile), "sensor-module-tile");

    auto inspector = tile->createInspectorComponent();
    // A typed view of the same component; the inspector variable keeps the ownership.
    auto* page = dynamic_cast<SensorModuleInspectorComponent*> (inspector.get());
    ASSERT_NE (page, nullptr);
    page->setSize (600, 300);

    EXPECT_EQ (page->getTitleTextBox().getText(), "IMU Module 0001");
    EXPECT_TRUE (page->isPowerButtonShown());
    ASSERT_EQ (page->getPanelList().size(), 1u);
    // Compares addresses: the one panel in the list must be the very object that
    // getOrientationPanel returns.
    EXPECT_EQ (page->getPanelList()[0].get(), &page->getOrientationPanel());
    EXPECT_EQ (page->getConnectionInfoButton().getTooltip(), Tooltips::getTooltip (4));
    EXPECT_TRUE (page->getConnectionInfoButton().getTooltip().startsWith ("Click to open a new window that displays"));
    EXPECT_TRUE (page->getStrobeButton().isVisible());
    EXPECT_EQ (page->getStrobeButton().getButtonText(), "Strobe");
    testing_support::saveTestImage (testing_support::renderComponent (*page), "sensor-module-inspector");

    page->getStrobeButton().triggerClick();
    // The click is posted, so it has to be pumped before the command is sent; the simulator then
    // waits for the line to arrive over loopback.
    testing_support::pumpMessages();
    EXPECT_TRUE (simulator->waitForLine (R"({"strobe":null})"));

    // Setting forwards sends the module a heading of 0, so the direction it faces now becomes its
    // zero.
    page->getOrientationPanel().getSetForwardsButton().triggerClick();
    testing_support::pumpMessages();
    EXPECT_TRUE (simulator->waitForLine (R"({"heading":0})"));
}

TEST_F (SensorModuleTileTest, TheInspectorHeaderAndItsLiveOrientation)
{
    auto& module = addModule();
    module.getTree().setProperty (IDs::UserDeviceName, "Left Wrist", nullptr);
    SensorModuleInspectorComponent page (module);
    settle();

    // Header controls from the right: a square info button, a 10-pixel gap and the 80-pixel "Strobe" button.
    page.layoutHeaderContent ({ 200, 0, 300, 38 });
    // The area runs from 200 to 500, so the info button starts at 500 - 38 = 462 and the strobe
    // button at 462 - 10 - 80 = 372.
    EXPECT_EQ (page.getConnectionInfoButton().getBounds(), juce::Rectangle<int> (462, 0, 38, 38));
    EXPECT_EQ (page.getStrobeButton().getBounds(), juce::Rectangle<int> (372, 0, 80, 38));
    // With a width of 60 the info button keeps its full size at 60 - 38 = 22. After the gap 12
    // pixels remain, and the strobe button shrinks to them instead of going below 0.
    page.layoutHeaderContent ({ 0, 0, 60, 38 });
    EXPECT_EQ (page.getConnectionInfoButton().getBounds(), juce::Rectangle<int> (22, 0, 38, 38));
    EXPECT_EQ (page.getStrobeButton().getBounds(), juce::Rectangle<int> (0, 0, 12, 38));

    // A quarter turn to the right, level: yaw 0.75, pitch and roll at their middles.
    module.handleQuaternionMessage ({ 0, std::sqrt (0.5f), 0.0f, 0.0f, std::sqrt (0.5f) });
    settle();
    advance (DeviceInputMessageThreadReceiver::drainIntervalMs);
    EXPECT_NEAR (page.getOrientationPanel().getYawSlider().getValue(), 0.75f, 1.0e-3f);
    EXPECT_NEAR (page.getOrientationPanel().getPitchSlider().getValue(), 0.5f, 1.0e-3f);
    EXPECT_NEAR (page.getOrientationPanel().getRollDial().getValue(), 0.5f, 1.0e-3f);

    // The connection window is titled with the name the module had when it opened.
    auto& windows = UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows();
    const auto before = windows.size();
    page.getConnectionInfoButton().triggerClick();
    testing_support::pumpMessages();
    ASSERT_EQ (windows.size(), before + 1);
    ASSERT_NE (windows.getLast(), nullptr);
    // Renamed while the window is open, to tell a title fixed at opening from one that follows the
    // device.
    module.getTree().setProperty (IDs::UserDeviceName, "Right Wrist", nullptr);
    EXPECT_EQ (windows.getLast()->getName(), "Connection Info - Left Wrist");
    UserInterface::serviceOf<DialogWindowManager> (*engine)->hideAllWindows();
}

TEST_F (SensorModuleTileTest, TheModulesButtonsAreNamedWholeInTheDeviceInputs)
{
    addModule();
    settle();

    // The sidebar's device inputs, at the sidebar's width: the module's "Buttons".
    DeviceInputSelectorComponent selector (*engine);
    selector.setSize (334, 400);
    auto& sets = selector.getInputSetList();
    auto& inputs = selector.getInputList();
    // The module is the one device added, so row 0 is its row; selecting it fills the list of
    // input sets once messages are pumped.
    selector.getDeviceList().selectRow (0);
    testing_support::pumpMessages();

    int buttons = 0;

    // Looks the set up by name, so its place in the list does not matter. If it is not there the
    // count ends at the number of rows and the ASSERT below stops the test before a wrong row is
    // selected.
    while (buttons < sets.getModel()->getNumRows() && sets.getModel()->getNameForRow (buttons) != "Buttons")
        ++buttons;

    ASSERT_LT (buttons, sets.getModel()->getNumRows());
    sets.selectRow (buttons);
    testing_support::pumpMessages();
    ASSERT_EQ (inputs.getModel()->getNumRows(), 5);

    // Checks the rows one by one, so a failure names the input whose text does not fit at this
    // width.
    for (int row = 0; row < inputs.getModel()->getNumRows(); ++row)
        EXPECT_TRUE (testing_support::rowTextFits (inputs, row, 5))
            << inputs.getModel()->getNameForRow (row) << " is cut";

    testing_support::saveTestImage (testing_support::renderComponent (selector), "device-inputs-module-buttons");
}
