/*
 * Takes a colour from the editor's own widgets to the text command a simulated glove receives.
 * SetUp creates the glove, one feedback node and an editor showing it; connect() then has to run
 * before any sent line can be expected. Choosing and picking only change the feedback node, and a
 * property message on the mapping output makes the send happen. Messages and device work are both
 * queued, so the waits poll with a timeout instead of checking once.
 */
#include "core/ModelIDs.h"
#include "support/OndoGloveCommandTest.h"
#include "ui/devices/WindowDeviceUserInterface.h"
#include "ui/mapping/DeviceFeedbackOutputComponent.h"
#include "ui/mapping/DeviceOutputEditors.h"
#include "ui/mapping/OutputEditorTest.h"

#include <algorithm>

using namespace testing_support;

namespace
{
/**
    The output editors over a project whose 2025 glove is connected, through
    the real sensor connection library, to the simulated glove on a
    pseudo-terminal: what the editors store is what the glove is sent.
*/
class DeviceFeedbackToGloveTest : public OutputEditorTest
{
protected:
    using Simulator = sensorlink_test::SimulatedModule;

    void SetUp() override
    {
        OutputEditorTest::SetUp();
        provideToEngine<DeviceUserInterface> (ui);
        OndoGlove::registerKind (engine->devices());
        glove = std::dynamic_pointer_cast<OndoGlove> (manager().createDevice (ondoGloveNode()));
        ASSERT_NE (glove, nullptr);
        settle();
        // Counted once the queued work of creation is done, so any higher count later means that
        // connection work still holds the glove.
        baseUseCount = glove.use_count();

        feedback = addOutput (IDs::DEVICEFEEDBACKOUTPUT);
        editor = std::make_unique<DeviceFeedbackOutputComponent> (*engine);
        show (*editor, 450, 200);
        editor->setOutputTree (feedback);
        pumpMessages();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        editor.reset();

        if (glove != nullptr)
        {
            // The simulator must outlive whatever still talks to it, so the count has to fall back
            // to its starting value before the simulator is destroyed below. After 5 seconds
            // teardown goes on regardless.
            glove->disconnect();
            runMessageLoopUntil ([&] { return glove.use_count() <= baseUseCount; }, 5000);
        }

        glove.reset();
        settle();
        simulator.reset();
        OutputEditorTest::TearDown();
    }

    void connect()
    {
        Simulator::Options options;
        options.medium = Simulator::Medium::PseudoTerminal;
        options.glove = true;
        options.name = "Ondo Glove Left";
        options.serialNumber = OndoGloveCommandTest::serialNumber;
        simulator = std::make_unique<Simulator> (options);
        // The simulator has to exist first, since it supplies the port name, and both sides are
        // given the same serial number.
        glove->connectToDevice (std::make_shared<USBDiscoveredDevice> (
            "Ondo Glove Left", OndoGloveCommandTest::serialNumber, simulator->getPortName()));

        ASSERT_TRUE (runMessageLoopUntil ([&] { return glove->getConnectionState() == Glove::connectedUsb; }, 10000));
        ASSERT_TRUE (simulator->waitForLines (5)) << "the version requests and the ping";
    }

    bool waitForLine (const std::string& line)
    {
        return runMessageLoopUntil (
            [&]
            {
                // Run on each poll, so device work queued after the wait began is still carried
                // out before the lines are read.
                settle();
                const auto lines = simulator->receivedLines();
                return std::find (lines.begin(), lines.end(), line) != lines.end();
            },
            5000);
    }

    static void choose (juce::ComboBox& chooser, const juce::String& name)
    {
        // A name that is not in the list leaves the selection as it was, so callers check the
        // stored property or the shown editor afterwards.
        for (int i = 0; i < chooser.getNumItems(); ++i)
            if (chooser.getItemText (i) == name)
                chooser.setSelectedItemIndex (i, juce::sendNotificationSync);

        pumpMessages();
    }

    FakeSensorLinkLibrary library { { false, true, true } };
    WindowDeviceUserInterface ui;
    std::shared_ptr<OndoGlove> glove;
    long baseUseCount = 0;
    std::unique_ptr<Simulator> simulator;
    juce::ValueTree feedback;
    std::unique_ptr<DeviceFeedbackOutputComponent> editor;
};
} // namespace

TEST_F (DeviceFeedbackToGloveTest, AColourPickedInTheEditorReachesTheSimulatedGloveAsItsLedCommand)
{
    // A failed ASSERT inside connect() only returns from connect(), so this wrapper is what stops
    // the test.
    ASSERT_NO_FATAL_FAILURE (connect());

    choose (editor->getDeviceChooser(), "Stage Left");
    ASSERT_EQ ((int) feedback[IDs::DeviceUniqueId], glove->getUniqueId());
    auto& outputs = editor->getOutputChooser();
    ASSERT_EQ (outputs.getNumItems(), 4);
    EXPECT_EQ (outputs.getItemText (0), "LED Colour (Solid)");
    EXPECT_EQ (outputs.getItemText (1), "LED Colour (Gradient)");
    EXPECT_EQ (outputs.getItemText (2), "Vibration");
    EXPECT_EQ (outputs.getItemText (3), "Set Forwards");

    choose (outputs, "LED Colour (Solid)");
    auto* colour = dynamic_cast<ColourSelectorDeviceOutputComponent*> (editor->getShownEditor());
    ASSERT_NE (colour, nullptr);

    colour->getButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return colour->getOpenSelector() != nullptr; }));
    colour->getOpenSelector()->setCurrentColour (juce::Colour (255, 0, 0));
    pumpMessages();
    // The stored text has the alpha first: opaque red (255, 0, 0) is "ffff0000", and the glove's
    // command carries just the last six digits, "#FF0000".
    ASSERT_EQ (feedback[IDs::OutputValue].toString(), "ffff0000");

    // The mapping output sends, as its page's send button makes it.
    mappingOutput.sendPropertyChangeMessage (IDs::SendMessageButtonPressed);
    EXPECT_TRUE (waitForLine (R"({"led":"#FF0000"})"));
    // The simulated glove logs a line before it takes the colour in.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return simulator->getLedColour() == "#FF0000"; }))
        << simulator->getLedColour();
}
