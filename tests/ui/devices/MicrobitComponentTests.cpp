/*
 * Checks the micro:bit's tile, its inspector page and the clickable picture of the board, all on
 * one device in an open project. No board is needed: the tests call the device's receiving methods
 * with made-up reports, which pass over the device thread and a timed queue before the components
 * show them. In the other direction, clicks and choosers write to the device's tree, where the
 * tests read them back. The fixture also gives the engine the program's device windows and stands
 * in for popup menus, so windows can be found by title and menu choices preset.
 */
#include "core/ModelIDs.h"
#include "devices/other/Microbit.h"
#include "devices/other/MicrobitIDs.h"
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/devices/ConnectionAnalysisComponent.h"
#include "ui/devices/DeviceDiscoveryComponent.h"
#include "ui/devices/MicrobitComponent.h"
#include "ui/devices/MicrobitInspectorComponent.h"
#include "ui/devices/MicrobitPanelComponent.h"
#include "ui/devices/WindowDeviceUserInterface.h"
#include "ui/devices/panels/DrumHitPanelComponent.h"
#include "ui/devices/panels/OrientationPanelComponent.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/sidebar/SidebarMenus.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// 158 less 5 at each side leaves 148, which the two labels share as 74 each.
constexpr int microbitTileWidth = 158, microbitTileHeight = 181;
// Longer than eight characters, so that the tile's cut shows. The reports the tests play carry
// this same ID.
constexpr auto storedBoard = "ABCDEFGH-1234";

// The panel at a size where the board fills its content area's width: 230 × 181 inside a 5-pixel margin.
constexpr int boardPanelWidth = 240, boardPanelHeight = 23 + 181 + 10;
} // namespace

/** A micro:bit in an open project with the program's device windows; the test plays the board's transport. */
class MicrobitUserInterfaceTest : public ProjectEngineTest
{
protected:
    void SetUp() override
    {
        ProjectEngineTest::SetUp();
        provideToEngine<DeviceUserInterface> (ui);
        Microbit::registerKind (engine->devices());
        device = std::dynamic_pointer_cast<Microbit> (manager().addNewDevice (IDs::MicrobitDevice.toString(), 3));
        ASSERT_NE (device, nullptr);
        // Stores a board without connecting to one: the manager has no such board listed, which
        // the connection test relies on.
        device->getTree().setProperty (IDs::ConnectedMicrobitId, storedBoard, nullptr);
        settle();

        SidebarMenus::install (
            [this] (const juce::PopupMenu& menu)
            {
                juce::StringArray items;

                for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                    items.add (it.getItem().text + "=" + juce::String (it.getItem().itemID));

                // Text and item ID together, so that a test also proves which number the hook has
                // to return to choose an item.
                shownMenus.add (items.joinIntoString (", "));
                return chooseFromMenu;
            });
    }

    void TearDown() override
    {
        // The order matters: the windows go while the device and engine their content may refer to
        // still exist, then the hook that captures this fixture, then the test's hold on the
        // device. What that leaves to be done is settled before the base closes the project.
        if (auto* windows = UserInterface::serviceOf<DialogWindowManager> (*engine))
            for (auto& window : windows->getWindows())
                delete window.getComponent();

        SidebarMenus::install ({});
        device.reset();
        settle();
        ProjectEngineTest::TearDown();
    }

    /** Lets the subscriptions reach the device thread, then delivers what the board reported to the components. */
    void deliver (std::function<void()> report)
    {
        // Without this a component made just before might not be subscribed yet and would miss the
        // report.
        settle();
        report();
        // The second wait lets the device thread work through the report; the advance after it
        // covers one interval of the receiver that hands the results on to the message thread.
        settle();
        advance (DeviceInputMessageThreadReceiver::drainIntervalMs);
    }

    // Gives the first open window of that name, or null. The entries can be null themselves, so
    // each is checked before its name is read. The window manager must exist, which is not checked
    // here.
    juce::DialogWindow* findWindow (const juce::String& title)
    {
        for (auto& window : UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows())
            if (window != nullptr && window->getName() == title)
                return window.getComponent();

        return nullptr;
    }

    // The copy is a handle to the same data, so setting a property on it changes the device's own
    // state. Listeners are the exception, as they stay with the handle they were added to.
    juce::ValueTree tree() { return device->getTree(); }

    // Declared before the device, so it is destroyed after it.
    WindowDeviceUserInterface ui;
    std::shared_ptr<Microbit> device;
    juce::StringArray shownMenus;
    // The item ID the hook returns; 0 chooses nothing.
    int chooseFromMenu = 0;
};

//==============================================================================
TEST_F (MicrobitUserInterfaceTest, TheTileShowsTheBoardIdsFirstEightCharactersAndTheDirection)
{
    // The device hands over a plain pointer, which the test has to own and delete.
    std::unique_ptr<juce::Component> made (device->createDeviceComponent());
    auto* tile = dynamic_cast<MicrobitComponent*> (made.get());
    ASSERT_NE (tile, nullptr) << "the program's tile for the kind";
    tile->setSize (microbitTileWidth, microbitTileHeight);

    EXPECT_EQ (tile->getIdLabel().getText(), "ABCDEFGH");
    // A placeholder, shown until the first direction arrives.
    EXPECT_EQ (tile->getDirectionLabel().getText(), "Direction");
    EXPECT_FLOAT_EQ (tile->getIconScale(), 0.75f);
    EXPECT_TRUE (tile->getConnectButton().isVisible());
    EXPECT_TRUE (tile->getBatteryMeter().getBounds().isEmpty()) << "a board reports no battery";
    // The base's bottom strip is 21 high, 3 above the tile's bottom, inset 5 at each side: halves of 148.
    EXPECT_EQ (tile->getIdLabel().getBounds(), juce::Rectangle<int> (5, microbitTileHeight - 23, 74, 20));
    EXPECT_EQ (tile->getDirectionLabel().getBounds(), juce::Rectangle<int> (79, microbitTileHeight - 23, 74, 20));
    // Both start as true, so a false afterwards can only have come from the label's own setting.
    bool clicksSelf = true, clicksChildren = true;
    tile->getIdLabel().getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf) << "a click on the id selects the tile";

    tree().setProperty (IDs::ConnectedMicrobitId, "AB12", nullptr);
    EXPECT_EQ (tile->getIdLabel().getText(), "AB12") << "a short id shows whole";

    // Only 0, 1 and 2 have a name. The 3 between two 2s proves that the text is cleared by an
    // unknown number and comes back after it; the closing −1 leaves the label empty for the next
    // step.
    const std::pair<int, const char*> directions[] = { { 1, "Forwards" }, { 0, "Down" }, { 2, "Up" },
                                                       { 3, "" },         { 2, "Up" },   { -1, "" } };

    for (auto [direction, text] : directions)
    {
        deliver ([&] { device->setInputValueInt (IDs::CurrentDirection, direction); });
        EXPECT_EQ (tile->getDirectionLabel().getText(), text) << direction;
    }

    // The board tilted up through the device's own inputs.
    tree().setProperty (IDs::ConnectedMicrobitId, storedBoard, nullptr);
    deliver (
        [&]
        {
            // The inspector test shows one report moving the roll by just a fifth, so the tilt is
            // repeated. Eight such steps would cover 1 − 0.8^8, about 0.83 of the way.
            for (int i = 0; i < 8; ++i)
                device->accelerationReceived (storedBoard, 0, 1024, 0);
        });
    // The label was empty before these reports, so this cannot be a leftover of the loop above.
    EXPECT_EQ (tile->getDirectionLabel().getText(), "Up");
    saveTestImage (renderComponent (*tile), "microbit-tile");
}

TEST_F (MicrobitUserInterfaceTest, TheLinkStrengthIsFullOnlyWhileTheBoardStreams)
{
    MicrobitComponent tile (*device);
    // The tick comes before the poll throughout, because the tile learns of a new measurement only
    // when it polls.
    advance (ConnectionAnalyser::tickIntervalMs); // the first tick measures nothing
    advance (MicrobitComponent::pollIntervalMs);
    EXPECT_EQ (tile.getConnectionStrength().getStrength(), 0.0f) << "never streaming";

    // Sent between two ticks, so all three fall into the same measurement.
    for (int i = 0; i < 3; ++i)
        device->accelerationReceived (storedBoard, 0, 0, 0);

    advance (ConnectionAnalyser::tickIntervalMs);
    advance (MicrobitComponent::pollIntervalMs);
    EXPECT_EQ (tile.getConnectionStrength().getStrength(), 1.0f) << "3 reports a second are enough";

    // Nothing was received since the last tick, and the strength drops straight back to 0: earlier
    // reports do not linger.
    advance (ConnectionAnalyser::tickIntervalMs);
    advance (MicrobitComponent::pollIntervalMs);
    EXPECT_EQ (tile.getConnectionStrength().getStrength(), 0.0f);
}

TEST_F (MicrobitUserInterfaceTest, TheConnectButtonOpensTheEmptyConnectionWindowOrTheMenu)
{
    MicrobitComponent tile (*device);
    tile.setSize (microbitTileWidth, microbitTileHeight);
    EXPECT_EQ ((int) tile.getConnectButton().state.getValue(), 0) << "no board is ever listed";

    // A plain click: the stored board is not listed, so the window opens, empty.
    tile.connectButtonClicked ({});
    auto* window = findWindow ("Connect to a micro:bit");
    ASSERT_NE (window, nullptr);
    auto* list = dynamic_cast<DeviceDiscoveryComponent*> (window->getContentComponent());
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getNumRows(), 0);
    saveTestImage (renderComponent (*list), "microbit-connection-window");
    EXPECT_TRUE (shownMenus.isEmpty());

    // Right-click or Ctrl-click: the menu; nothing unless its item is chosen.
    tile.connectButtonClicked (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    tile.connectButtonClicked (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (shownMenus, juce::StringArray ({ "Open connection window=1", "Open connection window=1" }));
    EXPECT_EQ (tree()[IDs::ConnectedMicrobitId].toString(), storedBoard);

    // Choosing the item does more than open the window: it also forgets the stored board, and the
    // tile's label empties with it.
    chooseFromMenu = 1;
    tile.connectButtonClicked (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (tree()[IDs::ConnectedMicrobitId].toString(), "");
    EXPECT_EQ (tile.getIdLabel().getText(), "");
    // The same pointer as before, so no second window was made.
    EXPECT_EQ (findWindow ("Connect to a micro:bit"), window) << "the window open already comes to the front";

    // Once a board is listed and picked, a click disconnects it and the next connects it again.
    engine->service<MicrobitManager>().addBluetoothDevice ("BBC micro:bit", "BOARD-01", {});
    // Now the device has a listed board and the button's state goes to 1. From here on it works as
    // a switch between connected and not.
    device->connectToDevice (engine->service<MicrobitManager>().getDevice ("BOARD-01", DiscoveredDevice::any));
    EXPECT_EQ ((int) tile.getConnectButton().state.getValue(), 1);
    EXPECT_EQ (tile.getIdLabel().getText(), "BOARD-01");

    tile.connectButtonClicked (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ ((int) tile.getConnectButton().state.getValue(), 0) << "any click disconnects a connected board";
    // Two menus dismissed and one chosen. The right click just made added none, since
    // disconnecting comes before the menu.
    EXPECT_EQ (shownMenus.size(), 3);

    // The board is still stored and listed after disconnecting, so a plain click finds it again
    // and opens no window for it.
    tile.connectButtonClicked ({});
    EXPECT_EQ ((int) tile.getConnectButton().state.getValue(), 1);
}

//==============================================================================
TEST_F (MicrobitUserInterfaceTest, TheInspectorShowsTheBoardOrientationAndSlapPanelsAndTheModelChooser)
{
    MicrobitComponent tile (*device);
    // The tile makes the page, so the cast below also proves that a micro:bit gets its own
    // inspector and not a general one.
    auto inspector = tile.createInspectorComponent();
    auto* page = dynamic_cast<MicrobitInspectorComponent*> (inspector.get());
    ASSERT_NE (page, nullptr);
    page->setSize (800, 260);

    ASSERT_EQ (page->getPanelList().size(), 3u);
    // Addresses are compared, which fixes both the order and that the list holds the very panels
    // the getters return.
    EXPECT_EQ (page->getPanelList()[0].get(), &page->getBoardPanel());
    EXPECT_EQ (page->getPanelList()[1].get(), &page->getOrientationPanel());
    EXPECT_EQ (page->getPanelList()[2].get(), &page->getDrumHitPanel());
    EXPECT_EQ (page->getBoardPanel().getPanelTitle(), "Microbit");
    EXPECT_EQ (page->getBoardPanel().getPreferredWidth(), 240);

    const auto rows = page->getDrumHitPanel().layoutRows (page->getDrumHitPanel().getContentArea());
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].hit, DrumHitPanelComponent::Hit::slap) << "only the slap row";

    EXPECT_EQ (page->getTitleTextBox().getText(), "Microbit");
    EXPECT_TRUE (page->isPowerButtonShown());
    EXPECT_EQ (page->getConnectionInfoButton().getTooltip(), Tooltips::getTooltip (4));

    // The model chooser edits MicrobitModel both ways.
    auto& chooser = page->getModelChooser();
    // Texts are read by index from 0 but selected by ID from 1, and the ID is what the tree
    // stores: V2 is index 1 and model 2.
    ASSERT_EQ (chooser.getNumItems(), 2);
    EXPECT_EQ (chooser.getItemText (0), "Micro:bit V1");
    EXPECT_EQ (chooser.getItemText (1), "Micro:bit V2");
    EXPECT_EQ (chooser.getSelectedId(), 1);
    chooser.setSelectedId (2);
    EXPECT_EQ ((int) tree()[IDs::MicrobitModel], 2);
    EXPECT_EQ (device->getModel(), 2);
    tree().setProperty (IDs::MicrobitModel, 1, nullptr);
    pumpMessages(); // a value tells its listeners asynchronously
    EXPECT_EQ (chooser.getSelectedId(), 1);
    EXPECT_EQ (page->getModelLabel().getText(), "Model:");

    // Header: the info button a square at the right, then "Model:" (45) and the chooser (100) from the left.
    const auto info = page->getConnectionInfoButton().getBounds();
    EXPECT_EQ (info.getWidth(), info.getHeight());
    EXPECT_EQ (page->getModelLabel().getWidth(), 45);
    EXPECT_EQ (page->getModelChooser().getWidth(), 100);
    // The chooser starts exactly where the label ends, so the label's width also sets the
    // chooser's place.
    EXPECT_EQ (page->getModelChooser().getX(), page->getModelLabel().getRight());
    EXPECT_EQ (page->getModelLabel().getJustificationType(), juce::Justification::centredRight);

    page->getConnectionInfoButton().triggerClick();
    pumpMessages();
    auto* infoWindow = findWindow (MicrobitInspectorComponent::connectionInfoTitle);
    ASSERT_NE (infoWindow, nullptr);
    EXPECT_NE (dynamic_cast<ConnectionAnalysisComponent*> (infoWindow->getContentComponent()), nullptr);
    // The window was looked up by this same constant, so only the comparison with the literal pins
    // the wording. It compares the characters, not the pointers.
    EXPECT_STREQ (MicrobitInspectorComponent::connectionInfoTitle, "Micro:bit Connection Info");
}

TEST_F (MicrobitUserInterfaceTest, TheInspectorFollowsTheBoardAndSetsForwards)
{
    MicrobitInspectorComponent page (*device);
    page.setSize (800, 260);

    deliver (
        [&]
        {
            // A single report, so the smoothing can be read off directly: each new value counts
            // 0.2 and the old one 0.8.
            device->accelerationReceived (storedBoard, 1024, -1024, 0);
            device->headingReceived (storedBoard, 90);
        });

    auto& orientation = page.getOrientationPanel();
    // The roll aims at 1 from a start at 0 and gets to 0.2. The yaw aims at 0.75 for a heading of
    // 90 and gets to 0.15.
    EXPECT_NEAR (orientation.getRollDial().getValue(), 0.2f * 1.0f + 0.8f * 0.0f, 1.0e-5f);
    EXPECT_NEAR (orientation.getPitchSlider().getValue(), 0.0f, 1.0e-5f);
    EXPECT_NEAR (orientation.getYawSlider().getValue(), 0.2f * 0.75f, 1.0e-5f);

    // Set forwards takes the last heading.
    orientation.getSetForwardsButton().triggerClick();
    pumpMessages();
    // The heading as received, 90, and not the smoothed yaw, which has gone only a fifth of the
    // way.
    EXPECT_EQ (device->getForwardHeading(), 90);

    // A drum hit flashes the slap row.
    EXPECT_EQ (page.getDrumHitPanel().getIntensity (DrumHitPanelComponent::Hit::slap), 0.0f);
    deliver (
        [&]
        {
            // Going back to 0 first makes the step to 1200 a large one; from the 1024 sent earlier
            // it would be only 176.
            for (int x : { 0, 1200, 1200 })
                device->accelerationReceived (storedBoard, x, 0, 0);
        });
    EXPECT_GT (page.getDrumHitPanel().getIntensity (DrumHitPanelComponent::Hit::slap), 0.0f);

    saveTestImage (renderComponent (page), "microbit-inspector");
}

//==============================================================================
TEST_F (MicrobitUserInterfaceTest, ClicksOnTheBoardFaceStepThroughThePaletteAndSevenComeBack)
{
    // The colour starts as palette entry 0, the last of the expected list below, so the first
    // click must already move on to entry 1.
    MicrobitPanelComponent panel (*device);
    panel.setSize (boardPanelWidth, boardPanelHeight);
    EXPECT_EQ (panel.getLedColour(), 0xffcc06c4u);
    EXPECT_EQ (panel.getPaletteIndex(), 0);

    struct Counter final : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
        {
            // Other properties may change too and are not counted. A tree tells its listeners only
            // of a value that differs, so this counts real changes of colour.
            changes += property == IDs::Colour ? 1 : 0;
        }
        int changes = 0;
    } counter;

    auto listened = tree(); // a tree's listeners belong to the tree object they were added to
    listened.addListener (&counter);

    const char* const expected[] = {
        "ff7c01e9", "ff0561ee", "ff08ae35", "ffeff106", "ffda710c", "ffe30404", "ffcc06c4"
    };
    const juce::Point<float> face { 100.0f, 60.0f };

    for (int click = 0; click < 7; ++click)
    {
        // Seven clicks for seven entries: click 0 leads to index 1, and click 6 to (6 + 1) % 7 =
        // 0, the colour at the start.
        panel.mouseDown (mouseEventOn (panel, face));
        EXPECT_EQ (tree()[IDs::Colour].toString(), expected[click]) << click;
        EXPECT_EQ (panel.getPaletteIndex(), (click + 1) % 7);
        EXPECT_EQ (counter.changes, click + 1) << "each click writes once";
    }

    // Outside the face (95.1 % × 67.7 % of the panel, 228 × 144 here) nothing changes: the connector, the right edge.
    const int faceRight = (int) (boardPanelWidth * 0.951f), faceBottom = (int) (boardPanelHeight * 0.677f);
    ASSERT_EQ (faceRight, 228);
    ASSERT_EQ (faceBottom, 144);

    // The first two points lie exactly on the limits, which belong to the outside; the face ends
    // at 227 and 143.
    for (auto at : { juce::Point<float> ((float) faceRight, 10.0f), juce::Point<float> (10.0f, (float) faceBottom),
                     juce::Point<float> (120.0f, 200.0f), juce::Point<float> (235.0f, 100.0f) })
        panel.mouseDown (mouseEventOn (panel, at));

    // The corner pixel just inside. Coming after the four misses, it lets one count prove both: 7
    // + 1 = 8, and the colour is one step on from the start.
    panel.mouseDown (mouseEventOn (panel, { (float) faceRight - 1.0f, (float) faceBottom - 1.0f }));
    EXPECT_EQ (counter.changes, 8) << "only the last click was on the face";
    EXPECT_EQ (tree()[IDs::Colour].toString(), "ff7c01e9");
    // The counter lives on the stack, so it is taken off the tree before it goes out of scope.
    listened.removeListener (&counter);
}

TEST_F (MicrobitUserInterfaceTest, AColourFromOutsideShowsAsItIsAndStepsFromTheNearestHue)
{
    // Each entry must find itself, or a click would repeat or skip colours. By the cosines used
    // below, entries 0 and 4 lie closest together, at about 0.54 and 0.49, so a changed palette
    // colour has to keep its cosine apart from the others.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (MicrobitPanelComponent::nearestPaletteIndex (MicrobitPanelComponent::palette[(size_t) i]), i);

    MicrobitPanelComponent panel (*device);
    panel.setSize (boardPanelWidth, boardPanelHeight);

    // Cyan: hue 0.5, cosine -1; blue's is -0.81 and green's -0.72, so blue is nearest.
    tree().setProperty (IDs::Colour, "ff00ffff", nullptr);
    // The colour itself is kept and not snapped to the palette; only the index is matched, to know
    // where the next click goes on.
    EXPECT_EQ (panel.getLedColour(), 0xff00ffffu);
    EXPECT_EQ (panel.getPaletteIndex(), 2);

    const auto image = renderComponent (panel);
    EXPECT_GT (countPixels (image, image.getBounds(), juce::Colour (0xff00ffffu)), 2000) << "the face shows cyan";
    EXPECT_EQ (countPixels (image, image.getBounds(), juce::Colour (0xffcc06c4u)), 0);

    // From the matched index 2 the click goes to 3, the green.
    panel.mouseDown (mouseEventOn (panel, { 50.0f, 50.0f }));
    EXPECT_EQ (tree()[IDs::Colour].toString(), "ff08ae35") << "the entry after blue";

    // Text that is not hexadecimal gives transparent black, matched like any other colour (hue 0: red).
    tree().setProperty (IDs::Colour, "", nullptr);
    EXPECT_EQ (panel.getLedColour(), 0u);
    EXPECT_EQ (panel.getPaletteIndex(), 6);
    // A leading # does not matter: the eight digits after it are read as they would be alone.
    tree().setProperty (IDs::Colour, "#ff0561ee", nullptr);
    EXPECT_EQ (panel.getLedColour(), 0xff0561eeu);
    EXPECT_EQ (panel.getPaletteIndex(), 2);
}

TEST_F (MicrobitUserInterfaceTest, PressedButtonsAndPinsThatAreOnLightOnTheBoard)
{
    MicrobitPanelComponent panel (*device);
    panel.setSize (boardPanelWidth, boardPanelHeight);

    const auto accent = getColourForId (ColourIds::accent);
    const auto board = panel.getBoardBounds (panel.getContentArea());
    // The pads are given in the design's 454 × 357 units and scaled to the board's bounds. Button
    // A at (38, 165), 27 square, comes to about 19 right of and 84 below the board's corner and
    // nearly 14 square at this size. Rounding outwards takes in the pixels a pad covers only in
    // part.
    const auto placed = [&] (juce::Rectangle<float> design)
    {
        return juce::Rectangle<float> (board.getX() + design.getX() / 454.0f * board.getWidth(),
                                       board.getY() + design.getY() / 357.0f * board.getHeight(),
                                       design.getWidth() / 454.0f * board.getWidth(),
                                       design.getHeight() / 357.0f * board.getHeight())
            .getSmallestIntegerContainer();
    };

    const auto pin0 = placed (MicrobitPanelComponent::pads[0]), pin20 = placed (MicrobitPanelComponent::pads[18]),
               pin3 = placed (MicrobitPanelComponent::pads[3]), buttonA = placed ({ 38.0f, 165.0f, 27.0f, 27.0f });

    auto image = renderComponent (panel);

    // None of these places has the accent colour at rest, so any found later comes from the
    // reports.
    for (auto area : { pin0, pin20, pin3, buttonA })
        EXPECT_EQ (countPixels (image, area, accent), 0) << area.toString();

    // Pin 20 is the last of the table, index 18; pin 5 and pin 11 carry the buttons and are left dark by the board.
    deliver (
        [&]
        {
            device->buttonReceived (storedBoard, 0, 1);
            device->digitalPinReceived (storedBoard, 0, true);
            // The number is the place in the table of pads, not the pin's own, here and in
            // isPinOn.
            device->digitalPinReceived (storedBoard, 18, true);
        });
    EXPECT_TRUE (panel.isButtonPressed (0));
    EXPECT_FALSE (panel.isButtonPressed (1));
    EXPECT_TRUE (panel.isPinOn (0));
    EXPECT_TRUE (panel.isPinOn (18));

    image = renderComponent (panel);
    // The counts ask for a few pixels and not an exact number, as the shapes are round or small;
    // pin 20 needs the fewest.
    EXPECT_GT (countPixels (image, pin0, accent), 10) << "ring pad 0";
    EXPECT_GT (countPixels (image, pin20, accent), 3) << "pin 20's pad";
    EXPECT_GT (countPixels (image, buttonA, accent), 10) << "button A through its hole in the face";
    // Pin 3 was never reported, so it must stay dark while its neighbours light up.
    EXPECT_EQ (countPixels (image, pin3, accent), 0);
    saveTestImage (image, "microbit-panel");

    // The third argument is the button's state: 1 pressed it above, 0 releases it.
    deliver ([&] { device->buttonReceived (storedBoard, 0, 0); });
    EXPECT_FALSE (panel.isButtonPressed (0));
}
