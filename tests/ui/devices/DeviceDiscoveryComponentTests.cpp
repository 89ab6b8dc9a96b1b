/*
 * Tests the window in which a found device is chosen for connecting. Devices are put into a
 * discoverer that touches no hardware, the window takes a snapshot of them and renews it when the
 * discoverer reports a change, and a chosen row ends up at a client that records it. Some tests
 * put the window in a modal dialog to see it close. What is painted is checked by counting pixels
 * of an exact theme colour in rectangles derived from the layout, so changes to sizes, margins or
 * colours show up here.
 */
#include "core/Clock.h"
#include "core/Engine.h"
#include "engine/KorvelEngine.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "support/TemporaryFolder.h"
#include "ui/UserInterface.h"
#include "ui/devices/DeviceDiscoveryComponent.h"
#include "ui/look/Icons.h"
#include "ui/look/ThemeColours.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Keeps shared pointers, so a device that was handed over can still be examined after the
// discoverer has forgotten it.
struct RecordingClient final : public DeviceConnectionClient
{
    void connectToDevice (std::shared_ptr<DiscoveredDevice> device) override { connected.push_back (device); }
    std::vector<std::shared_ptr<DiscoveredDevice>> connected;
};

// Starting and stopping merely count, while the device list and the change messages are those of
// the base class. Setting problem tells nobody; the window reads it when it is opened and when a
// change message is sent.
struct CountingDiscoverer final : public DiscoveredDeviceManager
{
    CountingDiscoverer() : DiscoveredDeviceManager (Clock::system()) {}
    void startDiscovery() override { ++starts; }
    void stopDiscovery() override { ++stops; }
    juce::String getProblem() const override { return problem; }
    int starts = 0, stops = 0;
    juce::String problem;
};

class DeviceDiscoveryWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The theme index is shared by all tests, and one of them switches it, so each starts by
        // setting it.
        setThemeIndex (0);
        // The device's picture, which the program does not carry; the connection types' icons are the program's.
        writeSquareIcon (iconFolder.get(), "glove");
        userInterface.find<ondo::Icons>()->addIconFolder (iconFolder.get().getFullPathName());
    }

    void TearDown() override
    {
        // The dialog does not own the window, so it has to let go of it before either is
        // destroyed. The messages still waiting are then delivered while the engine and the
        // discoverer exist.
        if (dialog != nullptr)
            dialog->clearContentComponent();

        dialog.reset();
        window.reset();
        pumpMessages();
    }

    // Add devices first if they are to be listed from the start, because the snapshot is taken on
    // opening. Opening again destroys the earlier window, and references to it or its children go
    // stale.
    DeviceDiscoveryComponent& open (const juce::String& filter = {}, float iconScale = 1.0f)
    {
        window = std::make_unique<DeviceDiscoveryComponent> (engine, client, discoverer, filter, "glove", iconScale);
        return *window;
    }

    // Call open first, as the dialog is given whatever window there is. The true makes the dialog
    // take its size from the window.
    juce::DialogWindow& putInDialog()
    {
        dialog = std::make_unique<juce::DialogWindow> ("Choose a Glove", juce::Colours::black, true, true);
        dialog->setContentNonOwned (window.get(), true);
        return *dialog;
    }

    // Dereferences what it finds, so the text has to match a button's label exactly.
    juce::TextButton& button (const juce::String& text) { return *findChild<juce::TextButton> (*window, text); }
    juce::TableListBox& table() { return *findChild<juce::TableListBox> (*window); }

    /** Paints one cell as the table would, on an opaque background, and returns it. */
    juce::Image paintCell (int row, int columnId, int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::grey);
        // The last argument says the row is not selected, so no highlight mixes with the cell's
        // own drawing.
        window->paintCell (g, row, columnId, width, height, false);
        return image;
    }

    // The order of these members matters, as they are destroyed from the last to the first: dialog
    // and window go before the discoverer, client and engine they refer to.
    TemporaryFolder iconFolder;
    KorvelEngine engine;
    UserInterface userInterface { engine };
    RecordingClient client;
    CountingDiscoverer discoverer;
    std::unique_ptr<DeviceDiscoveryComponent> window;
    std::unique_ptr<juce::DialogWindow> dialog;
};

const juce::IPAddress lanAddress ("10.0.0.7");
} // namespace

TEST_F (DeviceDiscoveryWindow, EmptyListShowsNoDevicesFoundWithConnectDisabledAndThePartsWhereTheyBelong)
{
    auto& w = open();

    EXPECT_EQ (w.getBounds(), juce::Rectangle<int> (0, 0, 500, 300));
    // The window keeps a margin of 20. The table ends at y 250, the buttons stand 10 below it, and
    // Connect ends at x 480, 20 from the right edge.
    EXPECT_EQ (table().getBounds(), juce::Rectangle<int> (20, 20, 460, 230));
    EXPECT_EQ (button ("Cancel").getBounds(), juce::Rectangle<int> (310, 260, 80, 20));
    EXPECT_EQ (button ("Connect").getBounds(), juce::Rectangle<int> (400, 260, 80, 20));
    EXPECT_FALSE (button ("Connect").isEnabled());
    EXPECT_TRUE (button ("Cancel").isEnabled());
    // Opening the window is what starts the discovery, and it does so once.
    EXPECT_EQ (discoverer.starts, 1);

    auto& header = table().getHeader();
    ASSERT_EQ (header.getNumColumns (true), 4);
    // Listed as they appear from left to right. The ids are no positions: the serial number, id 4,
    // stands before the connection type, id 3.
    const int ids[] = { 1, 2, 4, 3 };
    const juce::String titles[] = { "", "Name", "Serial Number", "Connection Type" };
    const int widths[] = { 70, 120, 120, 110 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (header.getColumnIdOfIndex (i, true), ids[i]);
        EXPECT_EQ (header.getColumnName (ids[i]), titles[i]);
        EXPECT_EQ (header.getColumnWidth (ids[i]), widths[i]);
    }
    EXPECT_EQ (table().getRowHeight(), 50);
    EXPECT_EQ (header.findColour (juce::TableHeaderComponent::textColourId), getColourForId (39));

    // The message box is 200 x 110, centred on the table: icon at its top, text 90 below.
    const auto image = renderComponent (w);
    saveTestImage (image, "DeviceDiscovery-empty");
    const auto message = getThemedColour (25, 36);
    // The table's centre is (250, 135), so the box covers x 150 to 350 and y 80 to 190. The
    // rectangle counted lies 5 pixels inside the icon, which keeps blended edges out and lets
    // every pixel be required.
    EXPECT_EQ (countPixels (image, { 215, 85, 70, 70 }, message), 70 * 70) << "the icon, 80 x 80 at (210, 80)";
    EXPECT_GT (countPixels (image, { 150, 170, 200, 20 }, message), 5) << "the text strip";
    EXPECT_EQ (countPixels (image, { 150, 160, 200, 10 }, message), 0) << "between icon and text";
    EXPECT_EQ (image.getPixelAt (3, 3), getColourForId (32)) << "window background";
}

TEST_F (DeviceDiscoveryWindow, WhatKeepsTheDiscovererFromHearingDevicesIsShownBesideTheButtonsWhileItLasts)
{
    // Set before opening, so the window has to ask for the problem itself; no change message is
    // sent for it.
    discoverer.problem = "UDP port 10000 is in use by another program.";
    auto& w = open();
    EXPECT_EQ (w.getShownProblem(), discoverer.problem);

    const auto error = getColourForId (ColourIds::error);
    auto image = renderComponent (w);
    saveTestImage (image, "DeviceDiscovery-port-taken");
    // This strip lies below the table, which ends at 250, and ends at x 300, just short of the
    // Cancel button at 310.
    EXPECT_GT (countPixels (image, { 20, 252, 280, 40 }, error), 5) << "the sentence, left of the buttons";
    EXPECT_EQ (countPixels (image, { 20, 20, 460, 230 }, error), 0) << "nothing over the list";

    // The port frees: the discoverer's next change takes the sentence away.
    discoverer.problem.clear();
    // The synchronous form calls the listeners before it returns, so no messages need pumping.
    // Clearing the text alone would leave the sentence on the screen.
    discoverer.sendSynchronousChangeMessage();
    EXPECT_TRUE (w.getShownProblem().isEmpty());
    image = renderComponent (w);
    EXPECT_EQ (countPixels (image, { 20, 252, 280, 40 }, error), 0);
}

TEST_F (DeviceDiscoveryWindow, GlovesOfTheOtherHandAreNamedWhenNoneOfThisHandIsFound)
{
    discoverer.addUdpDevice ("Ondo Glove Left", "OG-0001", lanAddress, 9000, 9001);

    // A right glove's window: the left glove found is not listed, and the window says why.
    auto& w = open ("Ondo Glove Right");
    EXPECT_EQ (w.getNumRows(), 0);
    // The sentence joins the name of the device that was found with the filter that shut it out.
    EXPECT_EQ (w.getShownProblem(), "Found Ondo Glove Left, but this device takes only Ondo Glove Right.");
    saveTestImage (renderComponent (w), "DeviceDiscovery-other-hand");

    // One of this hand comes: it is listed, and nothing more is said.
    discoverer.addUdpDevice ("Ondo Glove Right", "OG-0002", lanAddress, 9000, 9001);
    discoverer.sendSynchronousChangeMessage();
    EXPECT_EQ (w.getNumRows(), 1);
    EXPECT_TRUE (w.getShownProblem().isEmpty());
}

TEST_F (DeviceDiscoveryWindow, WithoutAnIconTheMessageIsCentredInTheBox)
{
    // Built directly, because open always asks for the icon that SetUp has written.
    window = std::make_unique<DeviceDiscoveryComponent> (engine, client, discoverer, "", "no_such_icon", 1.0f);
    const auto image = renderComponent (*window);
    const auto message = getThemedColour (25, 36);

    // The box covers y 80 to 190. With no icon above it, the text strip of 20 moves to the middle,
    // y 125 to 145, and the place it had below an icon, 170 to 190, stays empty.
    EXPECT_EQ (countPixels (image, { 150, 80, 200, 45 }, message), 0);
    EXPECT_GT (countPixels (image, { 150, 125, 200, 20 }, message), 5);
    EXPECT_EQ (countPixels (image, { 150, 170, 200, 20 }, message), 0);
}

TEST_F (DeviceDiscoveryWindow, ListsTheFilteredDevicesAndFollowsTheDiscoverersChanges)
{
    // One device for each of four connection types. Three names contain the filter text "Ondo
    // Glove" and the ring's does not, so three rows are expected whatever the connection.
    discoverer.addUdpDevice ("Ondo Glove L", "0123ABCD", lanAddress, 9000, 9001);
    discoverer.addUsbDevice ("Ondo Glove R", "4567EF01", "/dev/ttyACM0");
    discoverer.addBluetoothDevice ("Halo Ring", "AA:BB:CC:DD", "bluetooth");
    discoverer.addSerialDevice ("Ondo Glove", "99990000", "/dev/ttyS4", 115200, false);

    auto& w = open ("Ondo Glove");
    EXPECT_EQ (w.getNumRows(), 3);

    setThemeIndex (1);
    window->repaint();
    saveTestImage (renderComponent (w), "DeviceDiscovery-listed-light");
    // The light theme was for the saved picture alone; the colour check at the end expects the
    // first theme again.
    setThemeIndex (0);

    discoverer.addUdpDevice ("Ondo Glove X", "X", lanAddress, 1, 2);
    EXPECT_EQ (w.getNumRows(), 3) << "a snapshot until the discoverer reports a change";
    // This form is delivered through the message loop, so the new row appears only after pumping.
    discoverer.sendChangeMessage();
    pumpMessages();
    EXPECT_EQ (w.getNumRows(), 4);

    table().selectRow (3);
    const auto image = renderComponent (w);
    saveTestImage (image, "DeviceDiscovery-listed-selected");
    // Row 3 lies at 20 + header + 3 x 50; its background has the selected-row colour.
    const auto rowTop = 20 + table().getHeader().getHeight() + 150;
    // The rectangle has 50 x 4 = 200 pixels near the top edge of the row. More than half must
    // match, which leaves some room for anything drawn over the background.
    EXPECT_GT (countPixels (image, { 200, rowTop + 2, 50, 4 }, getThemedColour (28, 35)), 100);
}

TEST_F (DeviceDiscoveryWindow, SelectionEnablesConnectUntilARefreshEmptiesTheList)
{
    discoverer.addUdpDevice ("Glove", "A", lanAddress, 1, 2);
    open();
    EXPECT_FALSE (button ("Connect").isEnabled());

    table().selectRow (0);
    EXPECT_TRUE (button ("Connect").isEnabled());

    // Emptying the discoverer does not touch the window's snapshot. The refresh does, and it must
    // also take back the enabled button, since the selected row no longer exists.
    discoverer.clearDevices();
    window->refreshDeviceList();
    EXPECT_FALSE (button ("Connect").isEnabled());
}

TEST_F (DeviceDiscoveryWindow, ConnectHandsTheChosenDeviceOverAndClosesTheDialog)
{
    discoverer.addUdpDevice ("Glove A", "A", lanAddress, 1, 2);
    discoverer.addUdpDevice ("Glove B", "B", lanAddress, 1, 2);
    open();

    auto& chooser = putInDialog();
    // Starts at -1, so that a 0 at the end proves the callback ran.
    int result = -1;
    chooser.enterModalState (true, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }));
    ASSERT_TRUE (chooser.isCurrentlyModal());

    table().selectRow (1);
    discoverer.clearDevices(); // the window's snapshot still holds the devices
    button ("Connect").triggerClick();
    // Delivers the posted click and then the end of the modal state, which also goes through the
    // message loop.
    pumpMessages();

    ASSERT_EQ (client.connected.size(), 1u);
    // The second row was selected, so "B" shows that the selection decides and not simply the
    // first device.
    EXPECT_EQ (client.connected[0]->serialNumber, "B");
    EXPECT_FALSE (chooser.isCurrentlyModal());
    EXPECT_EQ (result, 0);
}

TEST_F (DeviceDiscoveryWindow, DoubleClickConnectsThatRowAndCancelOrARowOutsideConnectsNothing)
{
    discoverer.addUdpDevice ("Glove A", "A", lanAddress, 1, 2);
    discoverer.addUdpDevice ("Glove B", "B", lanAddress, 1, 2);
    open();

    auto& chooser = putInDialog();

    // A double click on the second column of row 0, as the table's row receives it.
    auto* row = table().getComponentForRowNumber (0);
    ASSERT_NE (row, nullptr);
    // The 2 near the end is the number of clicks. The point (100, 25) is past the icon column,
    // which is 70 wide, and half way down a row of 50.
    const juce::MouseEvent doubleClick (juce::Desktop::getInstance().getMainMouseSource(), { 100.0f, 25.0f }, {}, 1.0f,
                                        0.0f, 0.0f, 0.0f, 0.0f, row, row, juce::Time(), { 100.0f, 25.0f }, juce::Time(),
                                        2, false);

    struct Case
    {
        std::function<void()> action;
        size_t connections;
    };
    // The counts are running totals: the double click connects one device, and neither row 7 of a
    // list of two nor Cancel adds another. All three still close the dialog.
    const Case cases[] = {
        { [&] { window->cellDoubleClicked (0, 2, doubleClick); }, 1 },
        { [&] { window->connectToRow (7); }, 1 },
        { [&] { button ("Cancel").triggerClick(); }, 1 },
    };

    for (auto& c : cases)
    {
        // Each action ends the modal state, so it has to be entered anew for the next one.
        chooser.enterModalState (true, nullptr);
        c.action();
        pumpMessages();
        EXPECT_FALSE (chooser.isCurrentlyModal());
        EXPECT_EQ (client.connected.size(), c.connections);
    }

    EXPECT_EQ (client.connected[0]->serialNumber, "A");
}

TEST_F (DeviceDiscoveryWindow, CellsShowIconsTextsAndShortenedSerialNumbers)
{
    discoverer.addUdpDevice ("Glove", "0123ABCD", lanAddress, 1, 2);
    discoverer.addSerialDevice ("Module", "0123", "/dev/ttyS0", 115200, false);
    open ({}, 0.6f);

    const std::pair<int, const char*> kinds[] = {
        { DiscoveredDevice::usb, "USB" },
        { DiscoveredDevice::udp, "Wi-Fi" },
        { DiscoveredDevice::bluetooth, "Bluetooth" },
        { DiscoveredDevice::serial, "" },
        { DiscoveredDevice::tcp, "" },
    };
    // Serial and TCP have no text, which the painting of the serial device's cell further down
    // relies on.
    for (auto& [kind, text] : kinds)
        EXPECT_EQ (DeviceDiscoveryComponent::getConnectionTypeText (kind), text) << kind;
    EXPECT_EQ (DeviceDiscoveryComponent::getConnectionTypeIconName (DiscoveredDevice::udp), "wifi_24px");

    const auto cellText = getThemedColour (41, 20);

    // Icon column 70 x 50: inside the 5-pixel margins, a 0.6 box of 36 x 24 at (17, 13);
    // the square icon keeps its shape, 24 x 24 centred at (23, 13).
    const auto icon = paintCell (0, DeviceDiscoveryComponent::iconColumn, 70, 50);
    // Counts one pixel inside the 24 x 24 icon, so blended edges do not matter. The two checks
    // after it leave 2 pixels of slack on either side of x 23 to 47.
    EXPECT_EQ (countPixels (icon, { 24, 14, 22, 22 }, cellText), 22 * 22);
    EXPECT_EQ (countPixels (icon, { 0, 0, 21, 50 }, cellText), 0);
    EXPECT_EQ (countPixels (icon, { 49, 0, 21, 50 }, cellText), 0);

    // Wi-Fi: the program's icon in a 20 x 20 box at the left, vertically centred, then text from x = 30.
    const auto wifi = paintCell (0, DeviceDiscoveryComponent::connectionTypeColumn, 110, 50);
    EXPECT_GT (countPixels (wifi, { 0, 15, 20, 20 }, cellText), 20);
    EXPECT_EQ (countPixels (wifi, { 0, 0, 20, 15 }, cellText), 0) << "above the box";
    EXPECT_EQ (countPixels (wifi, { 0, 35, 20, 15 }, cellText), 0) << "below the box";
    EXPECT_EQ (countPixels (wifi, { 20, 0, 10, 50 }, cellText), 0);
    EXPECT_GT (countPixels (wifi, { 30, 15, 80, 20 }, cellText), 10);

    const auto serialPort = paintCell (1, DeviceDiscoveryComponent::connectionTypeColumn, 110, 50);
    // Row 1 is the serial device: no text, and no icon drawn in the text colour either.
    EXPECT_EQ (countPixels (serialPort, { 0, 0, 110, 50 }, cellText), 0);

    EXPECT_EQ (countPixels (paintCell (5, DeviceDiscoveryComponent::nameColumn, 120, 50), { 0, 0, 120, 50 }, cellText),
               0)
        << "rows outside the list draw nothing";

    // Length 4 shows "0123ABCD" as "0123"; length 1 shows it whole.
    auto serialOf = [this] (int row) { return paintCell (row, DeviceDiscoveryComponent::serialNumberColumn, 120, 50); };
    // The second device's whole number equals the first four characters of the first one's, so
    // shortening can be checked by comparing pictures without reading any text.
    const auto whole = serialOf (0), shortOne = serialOf (1);
    // Compares pixel by pixel over the size of the first image; both must be equally large, as the
    // cells here are.
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    // Without this the comparison below would prove nothing, for instance if neither number were
    // drawn.
    ASSERT_FALSE (same (whole, shortOne));

    window->setSerialNumberLength (4);
    EXPECT_TRUE (same (serialOf (0), shortOne));

    window->setSerialNumberLength (1);
    EXPECT_TRUE (same (serialOf (0), whole));
}

TEST_F (DeviceDiscoveryWindow, ClosingStopsDiscoveryAndStopsListening)
{
    open();
    // Neither button is pressed: destroying the window must be enough to stop the discovery.
    window.reset();
    EXPECT_EQ (discoverer.stops, 1);

    discoverer.sendChangeMessage();
    pumpMessages(); // would reach a destroyed listener
}

TEST_F (DeviceDiscoveryWindow, TinyWindowsClipSizesAtZero)
{
    auto& w = open();
    w.setSize (30, 30);
    // The margins take 40 from the width and 70 from the height, so a window of 30 x 30 would give
    // -10 and -40; both have to be held at 0.
    EXPECT_EQ (table().getWidth(), 0);
    EXPECT_EQ (table().getHeight(), 0);
    // Nothing is compared here. Painting just has to get through with a table that has no area.
    renderComponent (w);
}
