#include "core/ModelIDs.h"
#include "devices/ring/HaloRing.h"
#include "devices/ring/HaloRingIDs.h"
#include "devices/ring/RingKinds.h"
#include "devices/ring/RingTestValues.h"
#include "platform/BluezBleStack.h"
#include "support/MockBluez.h"
#include "ui/devices/WindowDeviceUserInterface.h"
#include "ui/devices/ring/HaloRingLEDGridComponent.h"
#include "ui/mapping/DeviceFeedbackOutputComponent.h"
#include "ui/mapping/OutputEditorTest.h"
#include "ui/mapping/OutputOverviewComponent.h"
#include "ui/scene/MappingOutputComponent.h"

using namespace testing_support;

namespace
{
/**
    The output editors over a project whose ring is connected through the
    program's BlueZ stack to the simulated ring of the mock BlueZ on a private
    bus: what the LED grid stores is what the ring is sent.
*/
class DeviceFeedbackToRingTest : public OutputEditorTest
{
protected:
    void SetUp() override
    {
        stack = std::make_unique<BluezBleStack>();
        platformSeams.set<BleStack> (stack.get()); // the ring's discovery is made with the engine
        OutputEditorTest::SetUp();
        ASSERT_TRUE (bluez.isReady()) << "dbus-daemon and python3-dbusmock are needed";
        provideToEngine<DeviceUserInterface> (ui);
        registerRingKinds (engine->devices());

        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, IDs::HaloRingDevice.toString(), nullptr);
        node.setProperty (IDs::UserDeviceName, "Stage Ring", nullptr);
        ring = std::dynamic_pointer_cast<HaloRing> (manager().createDevice (node));
        ASSERT_NE (ring, nullptr);
        settle();

        feedback = addOutput (IDs::DEVICEFEEDBACKOUTPUT);
        editor = std::make_unique<DeviceFeedbackOutputComponent> (*engine);
        show (*editor, 450, 200);
        editor->setOutputTree (feedback);
        pumpMessages();
    }

    void TearDown() override
    {
        editor.reset();
        ring.reset();
        settle();
        OutputEditorTest::TearDown(); // the discoverer goes with the engine, while the stack is still there
        stack.reset();
        pumpMessages();
    }

    /** Found, connected and set up through the stack, and streaming, as the connection window would leave it. */
    void connect()
    {
        auto* discoverer = engine->find<HaloRingDiscoverer>();
        ASSERT_NE (discoverer, nullptr);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return discoverer->getNumDevices ({}) == 1; }, ring_test::busWaitMs));
        ring->connectToDevice (discoverer->getDevice (ring_test::ringAddressText, DiscoveredDevice::bluetooth));

        bool notifying = false;

        for (int tries = 0; tries < 200 && ! notifying; ++tries)
        {
            runMessageLoopUntil ([] { return false; }, 100);
            notifying = bluez.command ("notifying") == std::vector<std::string> { "notifying yes" };
        }

        ASSERT_TRUE (notifying);
        bluez.command ("stream 0 0 0");
        ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) ring->getConnectionStateValue().getValue() == 1; },
                                          ring_test::busWaitMs));
    }

    /** The decoded messages the ring was sent, as hexadecimal text. */
    juce::StringArray frames()
    {
        juce::StringArray found;

        for (auto& line : bluez.command ("frames"))
            if (line.rfind ("frame ", 0) == 0)
                found.add (line.substr (6));

        return found;
    }

    /** The LED display message for the rows (o lit), in the order given. */
    static juce::String displayFrame (const juce::String& leds)
    {
        juce::String frame ("01082d00");

        for (auto c : leds)
            frame << (c == 'o' ? "ff" : "00");

        return frame;
    }

    /** Waits, running the device thread's queue too, until the ring has been sent the message. */
    bool ringWasSent (const juce::String& frame)
    {
        return runMessageLoopUntil (
            [&]
            {
                settle();
                return frames().contains (frame);
            },
            ring_test::busWaitMs);
    }

    static void choose (juce::ComboBox& chooser, const juce::String& name)
    {
        for (int i = 0; i < chooser.getNumItems(); ++i)
            if (chooser.getItemText (i) == name)
                chooser.setSelectedItemIndex (i, juce::sendNotificationSync);

        pumpMessages();
    }

    MockBluez bluez;
    std::unique_ptr<BluezBleStack> stack;
    WindowDeviceUserInterface ui;
    std::shared_ptr<HaloRing> ring;
    juce::ValueTree feedback;
    std::unique_ptr<DeviceFeedbackOutputComponent> editor;
};
} // namespace

TEST_F (DeviceFeedbackToRingTest, TheLedsDrawnInTheGridReachTheSimulatedRingAsItsDisplay)
{
    connect();

    choose (editor->getDeviceChooser(), "Stage Ring");
    ASSERT_EQ ((int) feedback[IDs::DeviceUniqueId], ring->getUniqueId());
    auto& outputs = editor->getOutputChooser();
    ASSERT_EQ (outputs.getNumItems(), 2);
    EXPECT_EQ (outputs.getItemText (0), "Set Forwards");
    EXPECT_EQ (outputs.getItemText (1), "Update LEDs");

    choose (outputs, "Update LEDs");
    auto* grid = dynamic_cast<HaloRingLEDGridComponent*> (editor->getShownEditor());
    ASSERT_NE (grid, nullptr);

    // Digit 8 from its button, then the top-left LED clicked on.
    grid->getDigitButton (8).triggerClick();
    pumpMessages();
    grid->mouseUp (mouseEventOn (grid->getLed (0), { 5.0f, 5.0f }));
    const juce::String drawn = "o..ooo... ...o.o... ...ooo... ...o.o... ...ooo...";
    const auto leds = drawn.removeCharacters (" ");
    saveTestImage (renderOnBackground (*editor), "halo-ring-led-grid-in-editor");

    juce::MemoryBlock stored;
    ASSERT_TRUE (stored.fromBase64Encoding (feedback[IDs::OutputValue].toString()));
    ASSERT_EQ (stored.getSize(), 45u);

    for (int i = 0; i < 45; ++i)
        EXPECT_EQ (static_cast<const std::uint8_t*> (stored.getData())[i], leds[i] == 'o' ? 1 : 0) << i;

    // The mapping output sends, as its page's send button makes it: the ring is worn on the right, so in grid order.
    mappingOutput.sendPropertyChangeMessage (IDs::SendMessageButtonPressed);
    EXPECT_TRUE (ringWasSent (displayFrame (leds))) << frames().joinIntoString (" ");

    // Worn on the left, the ring is upside down: the same drawing goes turned by half a turn.
    const auto inGridOrder = leds.toStdString();
    const auto turned = displayFrame (juce::String (std::string (inGridOrder.rbegin(), inGridOrder.rend())));
    ring->getTree().setProperty (IDs::HandToUse, 1, nullptr);
    mappingOutput.sendPropertyChangeMessage (IDs::SendMessageButtonPressed);
    EXPECT_TRUE (ringWasSent (turned)) << frames().joinIntoString (" ");
}

TEST_F (DeviceFeedbackToRingTest, BothOutputsOfTheRingAreSummedUpOnTheMappingOutputTileAndInItsOutputList)
{
    choose (editor->getDeviceChooser(), "Stage Ring");

    for (auto [identifier, text] : { std::pair { "SetForwards", "Set Forwards" }, { "UpdateDisplay", "Update LEDs" } })
    {
        SCOPED_TRACE (text);
        choose (editor->getOutputChooser(), text);
        ASSERT_EQ (feedback[IDs::OutputIdentifier].toString(), identifier);

        // The tile on the canvas, with the ring's own summary in place of the output's name.
        MappingOutputComponent tile (*engine, mappingOutput);
        show (tile, 180, 40);
        pumpMessages();
        auto* onTile = dynamic_cast<juce::Label*> (tile.getDeviceFeedbackSummary());
        ASSERT_NE (onTile, nullptr) << "the tile shows no summary";
        EXPECT_EQ (onTile->getText(), text);
        EXPECT_TRUE (onTile->isVisible());
        EXPECT_FALSE (tile.getSummaryLabel().isVisible());
        EXPECT_EQ (onTile->findColour (juce::Label::textColourId), juce::Colours::black) << "dark on the tile";
        saveTestImage (renderComponent (tile), "halo-ring-summary-on-tile-" + juce::String (identifier));

        // The row of the inspector's output list.
        InspectorOutputOverviewComponent row (*engine, feedback);
        show (row, 300, 30);
        pumpMessages();
        auto* inList = dynamic_cast<juce::Label*> (row.getFeedbackSummary());
        ASSERT_NE (inList, nullptr) << "the output list shows no summary";
        EXPECT_EQ (inList->getText(), text);
        EXPECT_TRUE (inList->isVisible());
        EXPECT_FALSE (inList->getBounds().isEmpty());
    }
}
