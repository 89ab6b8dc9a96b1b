#include "devices/DeviceIDs.h"
#include "devices/other/MidiInterface.h"
#include "model/UndoController.h"
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "support/FakeMidiInputPorts.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterface.h"
#include "ui/devices/MidiInterfaceComponent.h"
#include "ui/devices/MidiInterfaceInspectorComponent.h"
#include "ui/devices/WindowDeviceUserInterface.h"

#include <gtest/gtest.h>

using namespace testing_support;

/**
    A MIDI input device in an open project, made by the factory and fed by
    the port double; its tile made as the device list makes it.
*/
class MidiInterfaceTileTest : public ProjectEngineTest
{
protected:
    void SetUp() override
    {
        platformSeams.set<MidiInputPorts> (&inputs);
        ProjectEngineTest::SetUp();
        provideToEngine<DeviceUserInterface> (ui);
        MidiInterface::registerKind (engine->devices());
    }

    void TearDown() override
    {
        UserInterface::serviceOf<InspectorContainerComponent> (*engine)->clear();
        tile.reset();
        device.reset();
        settle();
        ProjectEngineTest::TearDown();
    }

    void createDevice (const juce::String& portName = {})
    {
        device =
            std::dynamic_pointer_cast<MidiInterface> (manager().addNewDevice (IDs::MidiInterfaceDevice.toString(), 3));
        ASSERT_NE (device, nullptr);
        device->getTree().setProperty (IDs::MidiDeviceName, portName, nullptr);
        settle();

        tile.reset (device->createDeviceComponent());
        ASSERT_NE (dynamic_cast<MidiInterfaceComponent*> (tile.get()), nullptr);
        tile->setSize (158, 181);
    }

    MidiInterfaceComponent& midiTile() { return *dynamic_cast<MidiInterfaceComponent*> (tile.get()); }
    float strength() { return midiTile().getConnectionStrength().getStrength(); }

    void play (const juce::String& port = "Keys") { inputs.play (port, juce::MidiMessage::noteOn (1, 60, 0.8f)); }

    WindowDeviceUserInterface ui;
    FakeMidiInputPorts inputs;
    std::shared_ptr<MidiInterface> device;
    std::unique_ptr<juce::Component> tile;
};

TEST_F (MidiInterfaceTileTest, TheMeterLightsForAMessageWithinTheLastSecondPolledFourTimesASecond)
{
    inputs.plug ("Keys");
    createDevice ("Keys");
    ASSERT_TRUE (device->hasOpenInput());
    EXPECT_EQ (midiTile().getTimerInterval(), 250);
    EXPECT_FLOAT_EQ (midiTile().getIconScale(), 0.6f);
    EXPECT_TRUE (midiTile().getConnectButton().getBounds().isEmpty()) << "no connect button";
    EXPECT_TRUE (midiTile().getBatteryMeter().getBounds().isEmpty()) << "no battery";

    advance (250);
    EXPECT_EQ (strength(), 0.0f) << "nothing has arrived";

    // A steady stream, one message every 500 ms, keeps it full.
    for (int i = 0; i < 4; ++i)
    {
        play();
        advance (250);
        EXPECT_EQ (strength(), 1.0f) << i;
        advance (250);
        EXPECT_EQ (strength(), 1.0f) << i;
    }

    // The last message 500 ms ago: still lit at 750 ms, dark at the first tick a second or more after it.
    advance (250);
    EXPECT_EQ (strength(), 1.0f);
    advance (250);
    EXPECT_EQ (strength(), 0.0f);
}

TEST_F (MidiInterfaceTileTest, ANewDeviceWithoutAPortStaysDarkAndItsChooserShowsNoPort)
{
    inputs.plug ("Keys");
    createDevice();
    EXPECT_FALSE (device->hasOpenInput());

    auto inspector = midiTile().createInspectorComponent();
    auto* page = dynamic_cast<MidiInterfaceInspectorComponent*> (inspector.get());
    ASSERT_NE (page, nullptr);
    page->setSize (1200, 300);
    EXPECT_EQ (page->getPortChooser().getText(), "");

    play();
    advance (250);
    EXPECT_EQ (strength(), 0.0f) << "a port the device does not listen to";
}

TEST_F (MidiInterfaceTileTest, TheInspectorNamesThePortWithoutAnUndoStepAndTheDeviceSwitchesAtOnce)
{
    inputs.plug ("Keys");
    inputs.plug ("Pads");
    createDevice ("Keys");
    ASSERT_EQ (device->getOpenPortName(), "Keys");

    MidiInterfaceInspectorComponent page (*device);
    page.setSize (1200, 300);
    EXPECT_TRUE (page.getPanelList().empty());
    EXPECT_TRUE (page.isPowerButtonShown());
    EXPECT_EQ (page.getTitleTextBox().getText(), device->getTree()[IDs::UserDeviceName].toString());
    EXPECT_EQ (page.getPortLabel().getText(), "MIDI Device:");
    EXPECT_EQ (page.getPortLabel().getJustificationType(), juce::Justification::centredRight);
    EXPECT_EQ (page.getPortChooser().getText(), "Keys");

    // The chooser 150 wide at the right end, the label 100 wide directly to its left.
    auto& chooser = page.getPortChooser();
    EXPECT_EQ (chooser.getWidth(), 150);
    EXPECT_EQ (page.getPortLabel().getWidth(), 100);
    EXPECT_EQ (page.getPortLabel().getRight(), chooser.getX());
    EXPECT_EQ (chooser.getY(), page.getPortLabel().getY());
    {
        // The header on a dark ground, as the inspector area shows it in the dark theme.
        juce::Image header (juce::Image::ARGB, 1200, 60, true);
        juce::Graphics g (header);
        g.fillAll (juce::Colour (0xff2b2b2b));
        g.drawImageAt (renderComponent (page), 0, 0);
        saveTestImage (header, "midi-interface-inspector");
    }

    // Choosing another port: written at once without an undo step, and the device listens there at once.
    chooser.setText ("Pads", juce::sendNotificationSync);
    EXPECT_EQ (device->getTree()[IDs::MidiDeviceName].toString(), "Pads");
    EXPECT_FALSE (UndoController::getUndoManager (*engine)->canUndo());
    EXPECT_EQ (device->getOpenPortName(), "Pads");

    play ("Keys");
    advance (250);
    EXPECT_EQ (strength(), 0.0f) << "the port left";
    play ("Pads");
    advance (250);
    EXPECT_EQ (strength(), 1.0f);

    // Unplugged: the chooser keeps the name, marked missing; the meter goes dark; back within 500 ms of its return.
    inputs.unplug ("Pads");
    advance (MidiInterface::resolveIntervalMs);
    advance (chooser.refreshIntervalMs);
    EXPECT_EQ (chooser.getText(), "Pads");
    EXPECT_TRUE (chooser.isPortMissing());
    EXPECT_FALSE (device->hasOpenInput());
    EXPECT_EQ (strength(), 0.0f);

    inputs.plug ("Pads");
    advance (MidiInterface::resolveIntervalMs);
    EXPECT_EQ (device->getOpenPortName(), "Pads");
}

TEST_F (MidiInterfaceTileTest, AClickOnTheTileShowsTheInspectorAndTheTileIsKeptAsAnImage)
{
    inputs.plug ("Keys");
    createDevice ("Keys");
    play();
    advance (250);
    saveTestImage (renderComponent (*tile), "midi-interface-tile");

    midiTile().mouseDown (mouseEventOn (*tile, { 60.0f, 80.0f }));
    EXPECT_EQ (UserInterface::serviceOf<InspectorContainerComponent> (*engine)->getCurrentInspectable(), &midiTile());
    EXPECT_NE (dynamic_cast<MidiInterfaceInspectorComponent*> (
                   UserInterface::serviceOf<InspectorContainerComponent> (*engine)->getCurrentInspector().get()),
               nullptr);
}
