#include "devices/ring/HaloRingIDs.h"
#include "devices/ring/RingKinds.h"
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "support/InstalledRing.h"
#include "support/RecordingDeviceUserInterface.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/devices/DeviceDiscoveryComponent.h"
#include "ui/devices/WindowDeviceUserInterface.h"
#include "ui/devices/panels/OrientationPanelComponent.h"
#include "ui/devices/ring/HaloRingButtonsPanel.h"
#include "ui/devices/ring/HaloRingComponent.h"
#include "ui/devices/ring/HaloRingInspectorComponent.h"
#include "ui/devices/ring/HaloRingTapPanel.h"
#include "ui/look/Tooltips.h"
#include "ui/sidebar/SidebarMenus.h"

#include <gtest/gtest.h>

namespace
{
constexpr int ringTileWidth = 158, ringTileHeight = 181;

/** A ring device, a simulated ring on the Bluetooth LE stack's double for it, and menus the test answers. */
class HaloRingTileTest : public EngineTest
{
protected:
    // The order matters: the simulated stack is set before the base class sets up, while the
    // interface and the ring kinds need the engine that exists afterwards. The kinds must be
    // registered before createDevice(), which has to find the node's type among them.
    void SetUp() override
    {
        installed = std::make_unique<InstalledRing>();
        platformSeams.set<BleStack> (&installed->stack);
        EngineTest::SetUp();
        provideToEngine<DeviceUserInterface> (ui);
        registerRingKinds (engine->devices());

        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, IDs::HaloRingDevice.toString(), nullptr);
        node.setProperty (IDs::DeviceUniqueId, 20011, nullptr);
        ring = std::dynamic_pointer_cast<HaloRing> (manager().createDevice (node));
        ASSERT_NE (ring, nullptr);
        installed->settle();

        SidebarMenus::install (
            [this] (const juce::PopupMenu& menu)
            {
                // Each menu is kept as one string of "text=id" entries, so a test can compare a
                // whole menu at once, and the number of strings tells how many menus were shown.
                juce::StringArray items;

                for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                    items.add (it.getItem().text + "=" + juce::String (it.getItem().itemID));

                shownMenus.add (items.joinIntoString (", "));
                return chooseFromMenu;
            });
    }

    // Undoes SetUp in reverse. The menu hook goes first because it captures the fixture, the ring
    // is let go before the engine, and the simulated stack goes last because the engine was given
    // a plain pointer to it.
    void TearDown() override
    {
        SidebarMenus::install ({});
        ring = nullptr;
        EngineTest::TearDown();
        installed = nullptr;
    }

    int state() { return (int) ring->getConnectionStateValue().getValue(); }

    /** Connects the simulated ring, and lets a first record bring the state to connected. */
    void connectAndStream()
    {
        // Connecting alone leaves the state at connecting; it takes a streamed record to reach
        // connected.
        installed->connect (*ring);
        installed->ring.streamData (0.0f, 0.0f, 0.0f);
        installed->settle();
        ASSERT_EQ (state(), HaloRing::connected);
    }

    /** Lets the ring's news reach the receivers, whose timers deliver every 41 ms. */
    void deliver()
    {
        // First the simulated ring's side is run until quiet, then the engine's, and only then
        // does time move on by one delivery interval. Advancing earlier could let the timer pass
        // before the news is there to deliver.
        installed->settle();
        settle();
        advance (DeviceInputMessageThreadReceiver::drainIntervalMs);
    }

    RecordingDeviceUserInterface ui;
    std::unique_ptr<InstalledRing> installed;
    std::shared_ptr<HaloRing> ring;
    juce::StringArray shownMenus;
    // The id the next menu returns. 0 is what a dismissed popup menu gives.
    int chooseFromMenu = 0;
};
} // namespace

TEST_F (HaloRingTileTest, AnyClickDisconnectsAConnectingOrConnectedRing)
{
    HaloRingComponent tile (*ring);

    // The first case catches the ring before it has streamed anything, so the click has to abandon
    // an attempt that is still under way.
    installed->connect (*ring);
    ASSERT_EQ (state(), HaloRing::connecting);
    EXPECT_EQ (tile.getConnectButton().state.getValue(), juce::var (HaloRing::connecting)) << "the button shows it";
    tile.connectClicked ({});
    EXPECT_EQ (state(), HaloRing::disconnected);
    EXPECT_EQ (ring->getApiDevice(), nullptr);

    connectAndStream();
    // Both popup modifiers are set, yet the click disconnects: the state of the ring is looked at
    // before the kind of click.
    tile.connectClicked (
        juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (state(), HaloRing::disconnected);
    EXPECT_EQ (ring->getApiDevice(), nullptr);
    EXPECT_TRUE (shownMenus.isEmpty()) << "no menu for a ring that was connected";

    // A plain click on a disconnected ring connects again to the ring it remembers.
    installed->settle();
    installed->ring.advertise();
    installed->settle();
    // Disconnecting kept the address, so no discovery window is needed to find the ring.
    tile.connectClicked ({});
    EXPECT_EQ (state(), HaloRing::connecting);
    EXPECT_TRUE (ui.discoveryWindows.empty());
}

TEST_F (HaloRingTileTest, APopupClickOnADisconnectedRingOffersToForgetItAndOpenTheWindow)
{
    HaloRingComponent tile (*ring);
    connectAndStream();
    // Connecting once and disconnecting leaves a ring that is disconnected but has an address
    // stored, which is the starting point for the menu.
    tile.connectClicked ({});
    const auto remembered = ring->getTree()[IDs::DeviceAddress].toString();
    ASSERT_EQ (remembered, installed->ring.getAddressText());

    // Dismissed: nothing changes.
    tile.connectClicked (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (shownMenus, juce::StringArray ({ "Open connection window=1" }));
    EXPECT_EQ (ring->getTree()[IDs::DeviceAddress].toString(), remembered);
    EXPECT_TRUE (ui.discoveryWindows.empty());
    EXPECT_EQ (state(), HaloRing::disconnected);

    // Chosen (here from a Ctrl-click): the ring is forgotten and the chooser opens, though one was remembered.
    chooseFromMenu = 1;
    tile.connectClicked (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    // The second menu shows that a Ctrl-click counts as a popup click just as the right button
    // does.
    EXPECT_EQ (shownMenus.size(), 2);
    EXPECT_EQ (ring->getTree()[IDs::DeviceAddress].toString(), "");
    EXPECT_EQ (ui.discoveryWindows.size(), 1u);
    EXPECT_EQ (state(), HaloRing::disconnected);
}

TEST_F (HaloRingTileTest, ThePacketRateSetsTheStrengthFullFromAHundredASecond)
{
    HaloRingComponent tile (*ring);
    EXPECT_EQ (tile.getTimerInterval(), 1000);
    auto stream = ring->getConnectionAnalyser().getStream (0);
    ASSERT_NE (stream, nullptr);
    advance (ConnectionAnalyser::tickIntervalMs); // the first tick measures nothing

    // The strength is the packets of the last second divided by 100, held at 1: 250 gives 1, 50
    // gives 0.5 and 10 gives 0.1. The 0 right after 250 shows that nothing is carried over from
    // the second before.
    const std::pair<int, float> rates[] = { { 250, 1.0f }, { 0, 0.0f }, { 50, 0.5f }, { 100, 1.0f }, { 10, 0.1f } };

    for (auto [packets, strength] : rates)
    {
        // The packets are put straight into the analyser's stream, so the rate is exact and no
        // simulated ring has to send them.
        for (int i = 0; i < packets; ++i)
            stream->packetReceived();

        // Both tick every second, the ring's analyser (started first) just before the tile reads it.
        advance (HaloRingComponent::pollIntervalMs);
        EXPECT_FLOAT_EQ (tile.getConnectionStrength().getStrength(), strength) << packets << " packets";
    }
}

TEST_F (HaloRingTileTest, TheRingsStatusSetsTheBatteryAndTheFirmwareTooltip)
{
    HaloRingComponent tile (*ring);
    EXPECT_EQ (tile.getTooltip(), "");
    connectAndStream();

    // The ring's own timer asks for the battery and the firmware; the simulated ring answers 87 % and 1.7.5.
    advance (HaloRing::timerIntervalMs);
    installed->settle();
    EXPECT_EQ (tile.getTooltip(), "Firmware: v1.7.5");
    EXPECT_FLOAT_EQ (tile.getBatteryMeter().getLevel(), 0.87f);
    EXPECT_FALSE (tile.getBatteryMeter().isCharging());

    // Reported through the device's own listeners, the path a real status takes to the tile.
    ring->callStatusListeners (IDs::BatteryIsCharging, 1);
    EXPECT_TRUE (tile.getBatteryMeter().isCharging());

    // Another device's reports are not this ring's.
    tile.statusChanged (ring->getUniqueId() + 1, IDs::FirmwareVersion, "9.9.9");
    EXPECT_EQ (tile.getTooltip(), "Firmware: v1.7.5");
}

TEST_F (HaloRingTileTest, TheDirectionLabelFillsTheBottomStripAndKeepsItsNameForUnknownDirections)
{
    HaloRingComponent tile (*ring);
    // With a tile 181 high the label starts at 157 and ends at 178; with a width of 158 it is 148
    // wide.
    tile.setSize (ringTileWidth, ringTileHeight);
    EXPECT_FLOAT_EQ (tile.getIconScale(), 0.7f);

    auto& label = tile.getDirectionLabel();
    // The base's bottom strip is 21 high, 3 above the tile's bottom, inset 5 at each side.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (5, ringTileHeight - 24, ringTileWidth - 10, 21));
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (label.findColour (juce::Label::backgroundColourId), juce::Colour (0x1c000000u));
    EXPECT_EQ (label.getText(), "");

    // The unknown directions 6 and -1 each follow a known one, so an emptied label or a wrong word
    // would show. The known ones are out of numerical order, so each step has to change the text.
    const std::pair<int, const char*> steps[] = { { 3, "Right" },     { 6, "Right" }, { 0, "Forwards" },
                                                  { -1, "Forwards" }, { 5, "Down" },  { 1, "Backwards" },
                                                  { 2, "Left" },      { 4, "Up" } };

    for (auto [direction, text] : steps)
    {
        tile.qualifierSetUpdate (IDs::CurrentDirection, direction);
        EXPECT_EQ (label.getText(), text) << direction;
    }

    // The value 0 would read "Forwards" as a direction, so an unchanged label proves that the
    // identifier is checked and not just the number.
    tile.qualifierSetUpdate (IDs::ButtonStateA, 0);
    EXPECT_EQ (label.getText(), "Up") << "another input";
}

TEST_F (HaloRingTileTest, TheKindsTileAndItsInspectorWithTheRingLive)
{
    WindowDeviceUserInterface windowUi;
    const auto windowUiProvided = engine->provide<DeviceUserInterface> (windowUi);
    // Locals are destroyed in reverse, so the page and the tile go first, then this guard puts the
    // recorder back, and the window interface goes last. It also runs when an assertion leaves the
    // test early.
    const juce::ScopeGuard recordingAgain { [this] { provideToEngine<DeviceUserInterface> (ui); } };
    // The caller owns the component the ring creates, hence the owning pointer around it.
    std::unique_ptr<juce::Component> made (ring->createDeviceComponent());
    auto* tile = dynamic_cast<HaloRingComponent*> (made.get());
    ASSERT_NE (tile, nullptr);
    tile->setSize (ringTileWidth, ringTileHeight);
    connectAndStream();
    advance (HaloRing::timerIntervalMs);
    installed->settle();
    tile->qualifierSetUpdate (IDs::CurrentDirection, 2);
    testing_support::saveTestImage (testing_support::renderComponent (*tile), "halo-ring-tile");

    auto inspector = tile->createInspectorComponent();
    auto* page = dynamic_cast<HaloRingInspectorComponent*> (inspector.get());
    ASSERT_NE (page, nullptr);
    page->setSize (600, 260);
    settle(); // the page's subscriptions are made on the device thread

    EXPECT_EQ (page->getTitleTextBox().getText(), "Halo Ring");
    EXPECT_TRUE (page->isPowerButtonShown());
    ASSERT_EQ (page->getPanelList().size(), 3u);
    // Comparing addresses checks the order of the panels on the page as well as which ones they
    // are.
    EXPECT_EQ (page->getPanelList()[0].get(), &page->getOrientationPanel());
    EXPECT_EQ (page->getPanelList()[1].get(), &page->getButtonsPanel());
    EXPECT_EQ (page->getPanelList()[2].get(), &page->getTapPanel());
    EXPECT_EQ (page->getOrientationPanel().getPanelTitle(), "Orientation");
    EXPECT_EQ (page->getButtonsPanel().getPanelTitle(), "Buttons");
    EXPECT_EQ (page->getTapPanel().getPanelTitle(), "Tap");
    EXPECT_EQ (page->getConnectionInfoButton().getTooltip(), Tooltips::getTooltip (4));
    EXPECT_TRUE (page->getConnectionInfoButton().getTooltip().startsWith ("Click to open a new window that displays"));
    EXPECT_EQ (page->getHandLabel().getText(), "Hand");

    // A tap of a quarter's strength and button B held, from the simulated ring.
    installed->ring.streamData (0.0f, 0.0f, 0.0f, true, 0.25f);
    // The first number is the button and the second its state, so only index 1 may show as pressed
    // below; its neighbours 0 and 2 guard against an index that is off by one.
    installed->ring.sendButton (1, 1);
    deliver();
    // Raised to the square root, 0.5; the panel's own 41 ms tick may have taken a fifth off since.
    EXPECT_NEAR (page->getTapPanel().getTapLevel(), 0.45f, 0.051f);
    EXPECT_FALSE (page->getButtonsPanel().isButtonPressed (0));
    EXPECT_TRUE (page->getButtonsPanel().isButtonPressed (1));
    EXPECT_FALSE (page->getButtonsPanel().isButtonPressed (2));
    testing_support::saveTestImage (testing_support::renderComponent (*page), "halo-ring-inspector");

    installed->ring.sendButton (1, 0);
    deliver();
    EXPECT_FALSE (page->getButtonsPanel().isButtonPressed (1));

    // Rolled a quarter turn and pitched up by an eighth: both three quarters of their range.
    installed->ring.streamData (juce::MathConstants<float>::halfPi, juce::MathConstants<float>::pi / 4.0f, 0.0f);
    deliver();
    // A roll of a quarter turn on a range of one whole turn centred on zero is 0.5 + 0.25. A pitch
    // of an eighth on a range of half a turn is also 0.5 + 0.25.
    EXPECT_NEAR (page->getOrientationPanel().getPitchSlider().getValue(), 0.75f, 1.0e-3f);
    EXPECT_NEAR (page->getOrientationPanel().getRollDial().getValue(), 0.75f, 1.0e-3f);

    // Set forwards goes to the ring.
    const auto before = installed->ring.getMessages (0x07).size();
    // Measured as a difference, because messages of this kind may have been sent before the click.
    // The click needs the message loop and the send needs the ring's side to settle, in that
    // order.
    page->getOrientationPanel().getSetForwardsButton().triggerClick();
    testing_support::pumpMessages();
    installed->settle();
    EXPECT_EQ (installed->ring.getMessages (0x07).size(), before + 1);
}

TEST_F (HaloRingTileTest, TheHandChooserIsTheRingsHandToUse)
{
    HaloRingInspectorComponent page (*ring);
    auto& chooser = page.getHandChooser();
    // The ids start at 1 because a JUCE combo box keeps 0 for no selection; the same numbers are
    // stored in the ring's tree.
    ASSERT_EQ (chooser.getNumItems(), 2);
    EXPECT_EQ (chooser.getItemText (0), "Left");
    EXPECT_EQ (chooser.getItemId (0), 1);
    EXPECT_EQ (chooser.getItemText (1), "Right");
    EXPECT_EQ (chooser.getItemId (1), 2);
    EXPECT_EQ (chooser.getText(), "Right") << "a new ring is worn on the right";

    // The synchronous notification writes the choice to the tree before the next line reads it.
    // The other direction, from tree to chooser, needs the message loop.
    chooser.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (ring->getTree()[IDs::HandToUse], juce::var (1));

    ring->getTree().setProperty (IDs::HandToUse, 2, nullptr);
    testing_support::pumpMessages(); // values tell their listeners asynchronously
    EXPECT_EQ (chooser.getText(), "Right");
}

TEST_F (HaloRingTileTest, TheHeaderPlacesTheInfoButtonTheHandChooserAndItsLabelFromTheRight)
{
    HaloRingInspectorComponent page (*ring);
    auto& button = page.getConnectionInfoButton();
    auto& chooser = page.getHandChooser();
    auto& label = page.getHandLabel();

    // One header area and the bounds expected for the three parts laid out in it.
    struct Case
    {
        juce::Rectangle<int> area, button, chooser, label;
    };

    // Worked from the right in the first case: the area ends at 500 and the button, as wide as the
    // area is high, starts at 462. The gap leaves 457, the slot begins at 397, and one pixel off
    // each side gives the chooser 398 to 456. The label ends at 397. In the second, 17 pixels
    // remain after the gap, so the chooser gets 15. In the third, a height of 2 less one above and
    // below is 0.
    const Case cases[] = {
        // Room enough: a 38-pixel button 1 below the top and 36 high, 5 apart from a 60-pixel slot, a 35-pixel label.
        { { 200, 0, 300, 38 }, { 462, 1, 38, 36 }, { 398, 1, 58, 36 }, { 362, 0, 35, 38 } },
        // Too narrow: the button first, then the gap, the chooser, and no room for the label.
        { { 0, 0, 60, 38 }, { 22, 1, 38, 36 }, { 1, 1, 15, 36 }, { 0, 0, 0, 38 } },
        // Too low for a button: it and the chooser get no height.
        { { 10, 5, 40, 2 }, { 48, 6, 2, 0 }, { 11, 6, 31, 0 }, { 10, 5, 0, 2 } },
    };

    for (const auto& c : cases)
    {
        page.layoutHeaderContent (c.area);
        EXPECT_EQ (button.getBounds(), c.button) << c.area.toString();
        EXPECT_EQ (chooser.getBounds(), c.chooser) << c.area.toString();
        EXPECT_EQ (label.getBounds(), c.label) << c.area.toString();
    }
}

TEST_F (HaloRingTileTest, TheConnectionInfoWindowIsTitledWithTheRingsNameWhenItOpened)
{
    ring->getTree().setProperty (IDs::UserDeviceName, "Left Hand Ring", nullptr);
    HaloRingInspectorComponent page (*ring);

    auto& windows = UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows();
    const auto before = windows.size();
    page.getConnectionInfoButton().triggerClick();
    testing_support::pumpMessages();
    ASSERT_EQ (windows.size(), before + 1);
    ASSERT_NE (windows.getLast(), nullptr);
    // Renamed while the window is open: the title must keep the earlier name, so it is not bound
    // to the property.
    ring->getTree().setProperty (IDs::UserDeviceName, "Other", nullptr);
    EXPECT_EQ (windows.getLast()->getName(), "Connection Info - Left Hand Ring");
    UserInterface::serviceOf<DialogWindowManager> (*engine)->hideAllWindows();
}

TEST_F (HaloRingTileTest, TheConnectionWindowShowsTheRingsWholeAddress)
{
    // The recorder would only note the request, and this test needs the real window with its list.
    WindowDeviceUserInterface windowUi;
    const auto windowUiProvided = engine->provide<DeviceUserInterface> (windowUi);
    const juce::ScopeGuard recordingAgain { [this] { provideToEngine<DeviceUserInterface> (ui); } };

    auto& windows = UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows();
    const auto before = windows.size();
    ring->connect (true);
    testing_support::pumpMessages();
    ASSERT_EQ (windows.size(), before + 1);
    ASSERT_NE (windows.getLast(), nullptr);
    // The window is generic, so its content has to be cast to reach the list; a null result means
    // that some other content was shown.
    auto* list = dynamic_cast<DeviceDiscoveryComponent*> (windows.getLast()->getContentComponent());
    ASSERT_NE (list, nullptr);

    // Six bytes written as the adapter writes them: none is cut off.
    const juce::String address ("ab-89-67-45-23-01");
    EXPECT_EQ (list->getShownSerialNumber (address), address);
    // Closed while the interface that opened it still exists, as windowUi is a local of this test.
    windowUi.closeDiscoveryWindow (*ring);
}
