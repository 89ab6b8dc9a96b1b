#include "core/ModelIDs.h"
#include "devices/gloves/DuverGlove.h"
#include "devices/gloves/DuverGloveDeviceManager.h"
#include "model/Scene.h"
#include "outputs/MidiOutputDevice.h"
#include "support/MessageLoop.h"
#include "support/MidiOutputTest.h"
#include "support/PseudoTerminal.h"
#include "support/SceneMapping.h"
#include "support/SimulatedDuverGlove.h"
#include "support/TestGlove.h"

using Bytes = std::vector<juce::uint8>;

/** The simulated glove on a USB cable plays a note through a scene: button → mapping → MIDI note on the virtual port.
 */
TEST_F (MidiOutputTest, SimulatedDuverGlovePlaysANoteEndToEnd)
{
    openVirtualPort();
    DuverGlove::registerKind (engine->devices());

    SimulatedDuverGlove::Options options;
    options.usb = true;
    SimulatedDuverGlove board (options);
    ScopedSerialDevices present ({ board.getPortName() });
    engine->changePlatformSeams().set<SerialDeviceList> (&present);
    engine->getOptions().serialOpenTimeoutMs = testing_support::scaledTimeout (5000);

    auto glove =
        std::dynamic_pointer_cast<DuverGlove> (manager().createDevice (TestGlove::makeNode (IDs::DuverGloveDevice, 0)));
    ASSERT_NE (glove, nullptr);

    juce::ValueTree sceneTree (IDs::SCENE);
    auto scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);
    scene->setActive (true);

    ASSERT_TRUE (testing_support::addMidiMapping (sceneTree, glove->getUniqueId(), IDs::ButtonDown,
                                                  DeviceInputType::Qualifier, MidiOutputDevice::noteOn, 60, 100));

    DuverHelpers::ConnectionSettings settings;
    settings.connectionType = 1;
    settings.serialPortName = board.getPortName();
    glove->connectWithSettings (settings);
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&] { return (int) glove->getConnectionStateValue().getValue() == Glove::connectedUsb; }, 20000));
    settle();
    const auto before = virtualDriver.getSentBytes().size();

    // The glove notes the press before it queues the press's events: wait for the note itself.
    board.sendButton (true);
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&]
        {
            settle();
            deliverDue();
            return virtualDriver.getSentBytes().size() > before;
        },
        20000));

    EXPECT_EQ (glove->getButtonState(), 1);
    EXPECT_EQ (virtualDriver.getSentBytes()[before], (Bytes { 0x90, 60, 100 }));

    scene.reset();
    manager().removeDeviceWithUniqueId (glove->getUniqueId());
    glove.reset();
    settle();
    engine = nullptr; // the discovery's probes end before the serial devices the test made go
}
