/*
 * Checks the tile, the inspector page and the phone selector shown for a phone device. The fixture
 * lists a phone with the discoverer and binds a PhoneController to it, so a test starts out
 * connected. A test then acts on the widgets, on the controller or on the discoverer, and reads
 * the outcome back from the widgets and the controller. Input, polling and discovery run on the
 * engine's time, so a result shows up after the test has advanced that time or pumped messages.
 * Whether the discoverer still lists the phone decides between the normal look and the red one for
 * a missing phone.
 */
#include "devices/other/PhoneController.h"
#include "devices/other/PhoneIDs.h"
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "support/FakeNetworkInterfaces.h"
#include "support/RecordingPhoneSender.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/devices/ConnectionAnalysisComponent.h"
#include "ui/devices/DeviceDiscoveryComponent.h"
#include "ui/devices/PhoneComponent.h"
#include "ui/devices/PhoneInspectorComponent.h"
#include "ui/devices/PhonePanels.h"
#include "ui/devices/WindowDeviceUserInterface.h"
#include "ui/devices/panels/DrumHitPanelComponent.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/sidebar/SidebarMenus.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
constexpr int phoneTileWidth = 158, phoneTileHeight = 181;

// The arguments go in a fixed order: phone id, the string "0", index, value. The id is the one the
// fixture binds, and the index counts from zero, so "/pad" with 3 is the fourth pad.
OscMessage phoneValue (const std::string& address, int index, float value)
{
    OscMessage m (address);
    m.addString ("p1");
    m.addString ("0");
    m.addInt32 (index);
    m.addFloat32 (value);
    return m;
}
} // namespace

/** A phone device bound to the listed phone "p1", with the program's device windows; nothing leaves the machine. */
class PhoneUserInterfaceTest : public ProjectEngineTest
{
protected:
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<PhoneDatagramSender> (&sender); }

    void SetUp() override
    {
        // The fake interface list goes in before the base's set-up runs, so that whatever is made
        // there already finds it.
        platformSeams.set<NetworkInterfaceList> (&machine);
        ProjectEngineTest::SetUp();
        provideToEngine<DeviceUserInterface> (ui);
        engine->getOptions().phones.ports = { 24990, 0, -1 };
        PhoneController::registerKind (engine->devices());
        // The phone has to be listed before getDevice below can look it up and bind the controller
        // to it.
        engine->service<PhoneDiscoverer>().handleAnswer ("p1", "192.168.1.40", "Pixel");
        phone = std::dynamic_pointer_cast<PhoneController> (manager().addNewDevice (IDs::SondiDevice.toString(), 3));
        // A failure here ends the set-up and skips the test's body, but TearDown still runs, so it
        // has to cope with a null phone.
        ASSERT_NE (phone, nullptr);
        phone->connectToDevice (engine->service<PhoneDiscoverer>().getDevice ("p1", DiscoveredDevice::udp));
        settle();

        // Menus are not opened: the function notes the item texts and answers at once with
        // chooseFromMenu. The default 0 is what JUCE returns for a menu closed without a choice.
        SidebarMenus::install (
            [this] (const juce::PopupMenu& menu)
            {
                for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                    shownMenus.add (it.getItem().text);

                return chooseFromMenu;
            });
    }

    void TearDown() override
    {
        // Windows go first, while the phone and engine they show still exist. An entry whose
        // window a test already deleted gives null, and deleting null does nothing.
        if (auto* windows = UserInterface::serviceOf<DialogWindowManager> (*engine))
            for (auto& window : windows->getWindows())
                delete window.getComponent();

        // The installed function captures this fixture, so it must be replaced before the fixture
        // is destroyed.
        SidebarMenus::install ({});
        phone.reset();
        settle();
        ProjectEngineTest::TearDown();
    }

    // Hands a message to the controller as if it had just arrived. The first settle finishes
    // earlier work; the last step lets one drain interval pass, because device input reaches the
    // message thread's listeners in batches and the widgets would otherwise still show old values.
    void deliver (const OscMessage& message)
    {
        settle();
        phone->phoneMessageReceived (message);
        settle();
        advance (DeviceInputMessageThreadReceiver::drainIntervalMs);
    }

    FakeNetworkInterfaces machine;
    RecordingPhoneSender sender;
    WindowDeviceUserInterface ui;
    std::shared_ptr<PhoneController> phone;
    juce::StringArray shownMenus;
    int chooseFromMenu = 0;
};

// The steps build on each other: connected, disconnected, bound again, missing, listed again.
// Moving one changes what the next click means.
TEST_F (PhoneUserInterfaceTest, TheTileShowsThePhoneAndAnyClickWhileConnectedDisconnects)
{
    std::unique_ptr<juce::Component> made (phone->createDeviceComponent());
    auto* tile = dynamic_cast<PhoneComponent*> (made.get());
    ASSERT_NE (tile, nullptr);
    tile->setSize (phoneTileWidth, phoneTileHeight);

    EXPECT_EQ (tile->getNameLabel().getText(), "Pixel");
    EXPECT_FLOAT_EQ (tile->getIconScale(), 0.6f);
    EXPECT_TRUE (tile->getBatteryMeter().getBounds().isEmpty());
    // The label starts at 181 - 23 = 158 and ends at 178, 3 above the tile's bottom; its width is
    // 158 less 5 at each side.
    EXPECT_EQ (tile->getNameLabel().getBounds(), juce::Rectangle<int> (5, phoneTileHeight - 23, 148, 20));
    EXPECT_EQ ((int) tile->getConnectButton().state.getValue(), 1);

    tile->connectButtonClicked (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (phone->getConnectionState(), 0) << "a right click disconnects too";
    EXPECT_TRUE (shownMenus.isEmpty());

    tile->connectButtonClicked ({});
    EXPECT_EQ (phone->getConnectionState(), 1) << "the chosen phone is bound again";

    // The phone goes silent and is forgotten: its name turns red.
    advance (PhoneComponent::pollIntervalMs);
    EXPECT_FALSE (tile->isShowingMissingPhone());
    // Long enough without an answer for the discoverer to drop the phone; the tile notices at a
    // later poll.
    advance (12000);
    EXPECT_TRUE (tile->isShowingMissingPhone());
    EXPECT_EQ (tile->getNameLabel().findColour (juce::Label::textColourId), juce::Colours::red);
    EXPECT_EQ (phone->getConnectionState(), 0);
    saveTestImage (renderComponent (*tile), "phone-tile-missing");

    // A right click offers the window; the window lists what was found.
    chooseFromMenu = 1;
    // With the phone disconnected the same right click that disconnected it earlier now brings up
    // the menu, and the scripted answer 1 picks its item.
    tile->connectButtonClicked (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (shownMenus, juce::StringArray ({ "Open connection window" }));
    juce::DialogWindow* window = nullptr;

    for (auto& w : UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows())
        if (w != nullptr && w->getName() == "Available Devices...")
            window = w.getComponent();

    ASSERT_NE (window, nullptr);
    EXPECT_NE (dynamic_cast<DeviceDiscoveryComponent*> (window->getContentComponent()), nullptr);

    // A new answer lists the phone again, but the tile learns of it at its next poll, hence the
    // advance.
    engine->service<PhoneDiscoverer>().handleAnswer ("p1", "192.168.1.40", "Pixel");
    advance (PhoneComponent::pollIntervalMs);
    EXPECT_FALSE (tile->isShowingMissingPhone()) << "listed again";
}

TEST_F (PhoneUserInterfaceTest, AProblemOfTheDeviceIsTheConnectButtonsTooltipAndAClickSaysIt)
{
    std::unique_ptr<juce::Component> made (phone->createDeviceComponent());
    auto* tile = dynamic_cast<PhoneComponent*> (made.get());
    ASSERT_NE (tile, nullptr);
    tile->setSize (phoneTileWidth, phoneTileHeight);
    // Disconnected first, since a click on a connected phone would disconnect it instead of
    // telling the problem.
    phone->userDisconnect();

    const juce::String problem ("UDP port 24991 is in use by another program, so no phone can be heard.");
    phone->sendConnectionProblem (problem);
    EXPECT_EQ (tile->getConnectButton().getTooltip(), problem) << "where the Info panel shows it";

    tile->connectButtonClicked ({});
    ASSERT_NE (tile->getConnectionProblemCallout(), nullptr);
    tile->getConnectionProblemCallout()->dismiss();
    // The callout's dismissal is completed by a posted message, which has to run before the tile
    // is destroyed.
    pumpMessages();
}

TEST_F (PhoneUserInterfaceTest, TheInspectorShowsItsFivePanelsAndTheLiveValues)
{
    PhoneInspectorComponent page (*phone);
    page.setSize (1100, 300);

    const char* const titles[] = { "Orientation", "Drum Hits", "Pads", "Sliders", "Buttons" };
    // Fatal on a wrong count, because the loop below indexes five panels.
    ASSERT_EQ (page.getPanelList().size(), 5u);

    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (page.getPanelList()[i]->getPanelTitle(), titles[i]);

    EXPECT_TRUE (page.getDrumHitPanel().usesPhoneGlyphs());
    EXPECT_EQ (page.getPadsPanel().getPreferredWidth(), 186);
    EXPECT_EQ (page.getPadsPanel().getTooltip(), Tooltips::getTooltip (41));
    EXPECT_EQ (page.getSlidersPanel().getTooltip(), Tooltips::getTooltip (42));
    EXPECT_EQ (page.getButtonsPanel().getTooltip(), Tooltips::getTooltip (44));
    EXPECT_EQ (page.getSelectorLabel().getText(), "Device:");
    EXPECT_EQ (page.getSelectorLabel().getWidth(), 60);
    EXPECT_EQ (page.getSelector().getWidth(), 100);

    deliver (phoneValue ("/pad", 3, 1.0f));
    deliver (phoneValue ("/slider", 1, 0.75f));
    deliver (phoneValue ("/button", 2, 1.0f));
    EXPECT_TRUE (page.getPadsPanel().isPadOn (3));
    EXPECT_FLOAT_EQ (page.getSlidersPanel().getSliderValue (1), 0.75f);
    EXPECT_TRUE (page.getButtonsPanel().isButtonOn (2));

    // Pads are at most 55 pixels square, 5 apart, inside a 5-pixel margin.
    const auto content = page.getPadsPanel().getContentArea();
    const auto pad4 = PhonePadsPanelComponent::getPadArea (content, 3);
    // With three pads to a row, index 3 starts the second row: x is 5 and y is 5 + 55 + 5 = 65.
    EXPECT_EQ (pad4, juce::Rectangle<int> (content.getX() + 5, content.getY() + 65, 55, 55));
    const auto image = renderComponent (page.getPadsPanel());
    // Taking 20 off each side leaves the middle 15 by 15 pixels, 225 in all, of which more than
    // 100 must have the accent colour of a pad that is on.
    EXPECT_GT (countPixels (image, pad4.reduced (20), getColourForId (ColourIds::accent)), 100);
    saveTestImage (renderComponent (page), "phone-inspector");

    // A value of 0.5 does not count as pressed: it switches off the pad that 1.0 switched on.
    deliver (phoneValue ("/pad", 3, 0.5f));
    EXPECT_FALSE (page.getPadsPanel().isPadOn (3));

    // The connection-info button opens the phone's connection analysis in a window of its own.
    page.openConnectionInfo();
    auto& windows = UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows();
    ASSERT_FALSE (windows.isEmpty());
    auto* window = windows.getLast().getComponent();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Connection Info - " + phone->getTree()[IDs::UserDeviceName].toString());
    EXPECT_NE (dynamic_cast<ConnectionAnalysisComponent*> (window->getContentComponent()), nullptr);
    delete window;
}

TEST_F (PhoneUserInterfaceTest, TheSelectorListsNamedPhonesAndShowsAMissingOneInRed)
{
    PhoneInspectorComponent page (*phone);
    page.setSize (1100, 300);
    auto& selector = page.getSelector();
    selector.refreshSelection();
    EXPECT_FALSE (selector.isShowingError());
    EXPECT_EQ (selector.getText(), "Pixel");

    engine->service<PhoneDiscoverer>().handleAnswer ("p2", "192.168.1.41", "Galaxy");
    engine->service<PhoneDiscoverer>().handleAnswer ("p3", "192.168.1.42", "");
    selector.showPopup();
    EXPECT_EQ (selector.getNumItems(), 2) << "a phone without a name gets no item";
    // Item indexes count from 0 while the ids used below start at 1, so index 1 and id 2 are both
    // "Galaxy".
    EXPECT_EQ (selector.getItemText (1), "Galaxy");
    juce::PopupMenu::dismissAllActiveMenus();

    // The synchronous notification runs the selector's handler before the call returns, so the
    // device's tree can be read on the next line.
    selector.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (phone->getTree()[IDs::ConnectedPhoneDeviceId].toString(), "p2");
    EXPECT_EQ (phone->getTree()[IDs::ConnectedPhoneName].toString(), "Galaxy");
    EXPECT_FALSE (selector.isShowingError());

    // Forgotten by the discovery: the stored name stays, in red.
    advance (12000);
    pumpMessages();
    EXPECT_TRUE (selector.isShowingError());
    EXPECT_EQ (selector.findColour (juce::ComboBox::textColourId), juce::Colours::red);
    EXPECT_EQ (selector.getText(), "Galaxy");
}
