#include "devices/other/OSCInterface.h"
#include "devices/other/OscInterfaceIDs.h"
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterface.h"
#include "ui/devices/OSCInterfaceComponent.h"
#include "ui/devices/OSCInterfaceInspectorComponent.h"
#include "ui/devices/WindowDeviceUserInterface.h"

#include <gtest/gtest.h>

using namespace testing_support;

/**
    An OSC interface in an open project, its tile made as the device list
    makes it, and its inspector page at the size the inspector area gives
    it; the test steps the device thread and the clock.
*/
class OscInterfaceInspectorTest : public ProjectEngineTest
{
protected:
    void SetUp() override
    {
        ProjectEngineTest::SetUp();
        provideToEngine<DeviceUserInterface> (deviceUserInterface);
        OSCInterface::registerKind (engine->devices());
        device =
            std::dynamic_pointer_cast<OSCInterface> (manager().addNewDevice (IDs::OscInterfaceDevice.toString(), 3));
        ASSERT_NE (device, nullptr);
        // Any free port: the page's tests need no sender.
        device->getTree().setProperty (IDs::ReceivePort, 0, nullptr);
        settle();
    }

    void TearDown() override
    {
        page.reset();
        UserInterface::serviceOf<InspectorContainerComponent> (*engine)->clear();
        device.reset();
        settle();
        ProjectEngineTest::TearDown();
    }

    OSCInterfaceInspectorComponent& makePage()
    {
        page = std::make_unique<OSCInterfaceInspectorComponent> (*device);
        page->setSize (1200, 300);
        settle();
        return *page;
    }

    /** "+ input", then the rebuild on the device thread and its announcement on the message thread. */
    juce::ValueTree clickAddInput()
    {
        const auto before = inputSet().getNumChildren();
        page->getAddInputButton().triggerClick();
        pumpMessages();
        settle();
        return inputSet().getChild (before);
    }

    juce::ValueTree inputSet() { return device->getTree().getChildWithName (IDs::OSCINPUTSET); }

    /** Lets the subscriptions reach the device thread, feeds the value and drains it to the page. */
    void feed (const juce::ValueTree& input, float value)
    {
        settle();
        device->setInputValueFloat (juce::Identifier (input[IDs::Identifier].toString()), value);
        settle();
        advance (DeviceInputMessageThreadReceiver::drainIntervalMs);
    }

    juce::StringArray shownPanels()
    {
        juce::StringArray titles;

        for (const auto& panel : page->getPanelList())
            if (panel->isVisible())
                titles.add (panel->getPanelTitle());

        return titles;
    }

    juce::StringArray rows (juce::ListBox& list)
    {
        juce::StringArray names;

        for (int row = 0; row < list.getModel()->getNumRows(); ++row)
            names.add (list.getModel()->getNameForRow (row));

        return names;
    }

    WindowDeviceUserInterface deviceUserInterface;
    std::shared_ptr<OSCInterface> device;
    std::unique_ptr<OSCInterfaceInspectorComponent> page;
};

TEST_F (OscInterfaceInspectorTest, TheTileIsTheDevicesOwnAndShowsThisInspector)
{
    std::unique_ptr<juce::Component> tile (device->createDeviceComponent());
    auto* oscTile = dynamic_cast<OSCInterfaceComponent*> (tile.get());
    ASSERT_NE (oscTile, nullptr);

    // Neither a connect button nor a battery meter: the device needs no connecting and has no battery.
    oscTile->setSize (158, 181);
    EXPECT_TRUE (oscTile->getConnectButton().getBounds().isEmpty());
    EXPECT_TRUE (oscTile->getBatteryMeter().getBounds().isEmpty());
    EXPECT_TRUE (oscTile->isTimerRunning());
    saveTestImage (renderComponent (*oscTile), "OscInterfaceTile");

    auto inspector = oscTile->createInspectorComponent();
    EXPECT_NE (dynamic_cast<OSCInterfaceInspectorComponent*> (inspector.get()), nullptr);
}

TEST_F (OscInterfaceInspectorTest, TheHeaderHoldsAddInputAndThePortBoundToTheDevice)
{
    auto& p = makePage();
    EXPECT_EQ (p.getAddInputButton().getButtonText(), "+ input");
    EXPECT_FALSE (p.getAddInputButton().getClickingTogglesState());
    EXPECT_EQ (p.getPortLabel().getText(), "Port:");
    EXPECT_EQ (p.getPortLabel().getJustificationType(), juce::Justification::centredRight);
    EXPECT_EQ (p.getAddInputButton().getWidth(), 55);
    EXPECT_EQ (p.getPortBox().getWidth(), 50);
    EXPECT_EQ (p.getPortLabel().getWidth(), 60);
    EXPECT_EQ (p.getPortBox().getX() - p.getPortLabel().getRight(), 3);
    EXPECT_TRUE (p.isPowerButtonShown());

    // A port a socket can use goes to the device at once, without an undo step.
    p.getPortBox().textEdited ("9123");
    EXPECT_EQ ((int) device->getTree()[IDs::ReceivePort], 9123);

    // One it cannot listen on is refused with a word why, and the stored port stays: the range of every OSC port.
    for (const auto* refused : { "0", "1023", "65536", "-5" })
    {
        p.getPortBox().textEdited (refused);
        EXPECT_EQ ((int) device->getTree()[IDs::ReceivePort], 9123) << refused;
        EXPECT_FALSE (findOpenCallOutBoxes().isEmpty()) << refused;

        for (auto* box : findOpenCallOutBoxes())
            box->dismiss();

        runMessageLoopUntil ([] { return findOpenCallOutBoxes().isEmpty(); }, 2000);
    }
}

TEST_F (OscInterfaceInspectorTest, TheFirstInputIsListedUnderItsAddressInTheChosenSetWithoutBeingSelected)
{
    auto& p = makePage();
    auto& inputs = p.getInputPanel();
    EXPECT_TRUE (rows (inputs.getSetList()).isEmpty());
    EXPECT_TRUE (rows (inputs.getInputList()).isEmpty());
    EXPECT_EQ (shownPanels(), (juce::StringArray { "Inputs", "Input" }));

    clickAddInput();
    EXPECT_EQ (rows (inputs.getSetList()), juce::StringArray { "OSC Inputs" });
    EXPECT_EQ (inputs.getSetModel().getSelectedSet(), 0);
    EXPECT_EQ (rows (inputs.getInputList()), juce::StringArray { "/address" });

    // Not selected: the editor still has nothing to show.
    EXPECT_FALSE (p.getDetailsPanel().getInputTree().isValid());
    EXPECT_FALSE (inputs.selectedInputTree.isValid());
    EXPECT_EQ (shownPanels(), (juce::StringArray { "Inputs", "Input" }));

    EXPECT_EQ (inputs.getWidth(), 300);
    EXPECT_EQ (p.getDetailsPanel().getX() - inputs.getRight(), 8);
    EXPECT_EQ (inputs.getSetList().getWidth(), 150);
    saveTestImage (renderComponent (p), "OscInterfaceInspectorOneInput");
}

TEST_F (OscInterfaceInspectorTest, ChoosingAnInputShowsItsEditorAndTheDisplayOfItsKind)
{
    auto& p = makePage();
    const auto input = clickAddInput();
    p.getInputPanel().getInputList().selectRow (0);

    EXPECT_EQ (p.getDetailsPanel().getInputTree(), input);
    EXPECT_EQ (p.getSelectedInputIdentifier().toString(), input[IDs::Identifier].toString());
    EXPECT_EQ (shownPanels(), (juce::StringArray { "Inputs", "Input", "Movement" }));

    auto& details = p.getDetailsPanel();
    EXPECT_TRUE (details.inputSetBox.isVisible());
    EXPECT_FALSE (details.qualifierNamesBox.isVisible());

    // Qualifier Set in the type box swaps the names field in at once, and the display with it.
    details.typeBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ ((int) input[IDs::InputType], 4);
    EXPECT_TRUE (details.qualifierNamesBox.isVisible());
    EXPECT_TRUE (details.qualifierNamesLabel.isVisible());
    EXPECT_FALSE (details.inputSetBox.isVisible());
    EXPECT_EQ (details.qualifierNamesBox.getY(), details.inputSetLabel.getY() + 20);
    EXPECT_EQ (shownPanels(), (juce::StringArray { "Inputs", "Input", "Qualifer Set" }));

    for (const auto& [type, title] : { std::pair { 1, "Event" }, std::pair { 2, "Qualifier" } })
    {
        details.typeBox.setSelectedId (type, juce::sendNotificationSync);
        EXPECT_EQ (shownPanels(), (juce::StringArray { "Inputs", "Input", title }));
    }

    // Edits reach the node without an undo step.
    details.nameBox.setText ("Volume", juce::sendNotificationSync);
    details.argumentBox.textEdited ("7");
    EXPECT_EQ (input[IDs::InputName].toString(), "Volume");
    EXPECT_EQ ((int) input[IDs::Argument], 7);
    saveTestImage (renderComponent (p), "OscInterfaceInspectorQualifier");
}

TEST_F (OscInterfaceInspectorTest, LiveValuesOfTheShownInputReachItsDisplay)
{
    auto& p = makePage();
    const auto shown = clickAddInput();
    const auto other = clickAddInput();
    p.getInputPanel().getInputList().selectRow (0);

    feed (shown, 0.75f);
    feed (other, 0.25f);
    const auto& history = p.getMovementPanel().getSignalHistory();
    EXPECT_EQ (history.writeIndex, 1) << "the other input is ignored";
    EXPECT_FLOAT_EQ (history.samples[0], 0.75f);

    // A qualifier lights the lamp; an event waits in the event display for its next tick.
    auto retyped = shown;
    retyped.setProperty (IDs::InputType, 2, nullptr);
    pumpMessages();
    feed (shown, 1.0f);
    EXPECT_TRUE (p.getQualifierPanel().getState());
    feed (shown, 0.0f);
    EXPECT_FALSE (p.getQualifierPanel().getState());

    retyped.setProperty (IDs::InputType, 1, nullptr);
    pumpMessages();
    p.getEventPanel().stopTimer(); // its ticks run on the real clock
    feed (shown, 0.6f);
    EXPECT_FLOAT_EQ (p.getEventPanel().getEventValue(), 0.6f);

    // A qualifier set: the index names the item, "-" outside the names.
    auto set = shown;
    set.setProperty (IDs::InputType, 4, nullptr);
    set.setProperty (IDs::QualifierSetItemNames, "A,,B", nullptr);
    pumpMessages();
    settle();
    EXPECT_EQ (p.getQualifierSetPanel().getItemNames(), (juce::StringArray { "A", "B" }));

    for (const auto& [index, text] :
         { std::pair { 1, "B" }, std::pair { 0, "A" }, std::pair { 2, "-" }, std::pair { -1, "-" } })
    {
        device->setInputValueInt (juce::Identifier (set[IDs::Identifier].toString()), index);
        settle();
        advance (DeviceInputMessageThreadReceiver::drainIntervalMs);
        EXPECT_EQ (p.getQualifierSetPanel().getCurrentItemText(), juce::String (text)) << index;
    }
}

TEST_F (OscInterfaceInspectorTest, DeletingTheChosenRowRemovesItsNodeAndEmptiesTheEditor)
{
    auto& p = makePage();
    clickAddInput();
    p.getInputPanel().getInputList().selectRow (0);
    ASSERT_TRUE (p.getDetailsPanel().getInputTree().isValid());

    p.getInputPanel().getInputModel().deleteKeyPressed (0);
    EXPECT_EQ (inputSet().getNumChildren(), 0);
    EXPECT_FALSE (p.getDetailsPanel().getInputTree().isValid());
    EXPECT_EQ (shownPanels(), (juce::StringArray { "Inputs", "Input" }));
    EXPECT_FALSE (p.getDetailsPanel().nameBox.isVisible());

    settle();
    EXPECT_EQ (device->getNumInputs(), 0);
    saveTestImage (renderComponent (p.getDetailsPanel()), "OscInputEditorNoneSelected");
}

TEST (OscInterfacePanels, TheQualifierLampAndTheEventHistory)
{
    OSCInterfaceQualifierPanel lamp;
    lamp.setSize (250, 200);
    const auto offImage = renderComponent (lamp);
    lamp.setState (true);
    const auto onImage = renderComponent (lamp);

    // The lamp is a circle as wide as the area 70 pixels in from each side.
    const auto centre = lamp.getContentArea().getCentre().withY (lamp.getContentArea().getY() + 10 + 40 + 55);
    EXPECT_EQ (offImage.getPixelAt (centre.x, centre.y), juce::Colour (128, 128, 128));
    EXPECT_NE (onImage.getPixelAt (centre.x, centre.y), juce::Colour (128, 128, 128));
    saveTestImage (onImage, "OscInterfaceQualifierOn");

    OSCInterfaceEventPanel events;
    events.stopTimer();
    events.setEventValue (0.5f);
    events.timerCallback();
    events.timerCallback();
    EXPECT_EQ (events.getEventValue(), 0.0f);

    // One bar for the event, then 0 for the tick without one: the history scrolls whether or not events arrive.
    const auto history = events.getGraph().getHistory();
    EXPECT_EQ (history[InputEventGraph::historySize - 2], 0.5f);
    EXPECT_EQ (history[InputEventGraph::historySize - 1], 0.0f);
}
