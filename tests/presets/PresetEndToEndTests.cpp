#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "devices/gloves/DuverGlove.h"
#include "model/Scene.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/ScheduledMidiSender.h"
#include "presets/PresetTestHelpers.h"
#include "support/ArrangementManagerTest.h"
#include "support/FakeMidiOutputPorts.h"
#include "support/MessageLoop.h"
#include "support/MidiOutputTest.h"
#include "support/ProvidedSettings.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingVirtualMidiDriver.h"
#include "support/SceneMapping.h"
#include "support/SimulatedDuverGlove.h"
#include "support/TemporaryFolder.h"
#include "support/TestGlove.h"

namespace
{
/** A project with an arrangement whose scenes play into a recording virtual MIDI port that the test steps. */
class PresetEndToEndTest : public ArrangementManagerTest
{
protected:
    void SetUp() override
    {
        platformSeams.set<VirtualMidiDriver> (&virtualDriver).set<MidiOutputPorts> (&hardware);
        ArrangementManagerTest::SetUp();
        engine->getOptions().startsMidiSenderThreads = false;
        bindArrangementsWithScenes ({ 1 });
        testing_support::openVirtualPortQuietly (*engine);
        settle();
    }

    void TearDown() override
    {
        testing_support::closeSteppedMidiOutput();
        ArrangementManagerTest::TearDown();
    }

    /** Connects the glove to the simulated board over USB and waits until it is connected. */
    ::testing::AssertionResult connect (DuverGlove& glove, SimulatedDuverGlove& board)
    {
        DuverHelpers::ConnectionSettings connection;
        connection.connectionType = 1;
        connection.serialPortName = board.getPortName();
        glove.connectWithSettings (connection);

        if (! testing_support::runMessageLoopUntil (
                [&] { return (int) glove.getConnectionStateValue().getValue() == Glove::connectedUsb; }, 20000))
            return ::testing::AssertionFailure() << "the glove did not connect";

        settle();
        return ::testing::AssertionSuccess();
    }

    RecordingVirtualMidiDriver virtualDriver { clock };
    FakeMidiOutputPorts hardware { clock };

    // They outlive the engine, whose device discovery may still probe the serial ports until it goes.
    std::unique_ptr<SimulatedDuverGlove> board;
    std::unique_ptr<ScopedSerialDevices> present;
};
} // namespace

TEST_F (PresetEndToEndTest, APresetSavedFromAGloveSceneLoadsIntoANewProjectAndTheFlexMovesTheSameMidiOutput)
{
    ProvidedSettings settings { *engine };
    settings.setValue (IDs::DefaultGloveType, IDs::DuverGloveDevice.toString());
    DuverGlove::registerKind (*engine->find<DeviceManager>());

    SimulatedDuverGlove::Options options;
    options.usb = true;
    board = std::make_unique<SimulatedDuverGlove> (options);
    present = std::make_unique<ScopedSerialDevices> (std::vector<std::string> { board->getPortName() });
    platformSeams.set<SerialDeviceList> (present.get());
    engine->changePlatformSeams().set<SerialDeviceList> (present.get());
    engine->getOptions().serialOpenTimeoutMs = testing_support::scaledTimeout (5000);

    // The scene that is saved: the glove's average flex moves controller 74 on channel 1.
    auto made = manager().createDevice (TestGlove::makeNode (IDs::DuverGloveDevice, 0));
    ASSERT_NE (made, nullptr);
    juce::ValueTree sceneTree (IDs::SCENE);
    auto shaped = std::make_unique<Scene> (sceneTree, *engine,
                                           instrumentKinds); // gives the nodes their ids as they are added
    ASSERT_TRUE (testing_support::addMidiMapping (sceneTree, made->getUniqueId(), IDs::FlexAverage,
                                                  DeviceInputType::Movement, MidiOutputDevice::controlChange, 74, 0));

    testing_support::TemporaryFolder folder;
    preset_testing::ChosenFileSaveDialog dialog { *engine };
    dialog.chosen = folder.getChildFile ("Flex Filter.preset");
    auto saved = std::make_shared<Preset> (*engine, juce::ValueTree (IDs::PRESET));
    saved->addScene (sceneTree);
    saved->setName ("Flex Filter");
    shaped.reset();
    bool written = false;
    saved->writePresetFile ({}, {}, [&written] (bool ok) { written = ok; });
    ASSERT_TRUE (written);

    // A new project: no devices, one arrangement of one scene.
    auto devices = manager().getDeviceManagerTree();
    devices.removeAllChildren (nullptr);
    made.reset();
    settle();
    bindArrangementsWithScenes ({ 1 });
    settle();
    ASSERT_EQ (manager().getDevices().size(), 0u);

    auto loaded = Preset::readPresetFile (*engine, dialog.chosen);
    ASSERT_NE (loaded, nullptr);
    loadPendingPreset (loaded);
    settle();

    ASSERT_EQ (arrangementNode().getNumChildren(), 2);
    EXPECT_EQ (arrangementNode().getChild (1)[IDs::Title].toString(), "Flex Filter");
    EXPECT_EQ (currentScene(), 1);
    ASSERT_EQ (manager().getDeviceManagerTree().getNumChildren(), 1);
    auto glove = std::dynamic_pointer_cast<DuverGlove> (
        manager().getDeviceWithUniqueId (manager().getDeviceManagerTree().getChild (0)[IDs::DeviceUniqueId]));
    ASSERT_NE (glove, nullptr);
    ASSERT_TRUE (connect (*glove, *board));

    const auto before = virtualDriver.getSentBytes().size();
    board->sendBend ({ 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f });
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&]
        {
            settle();
            engine->find<MidiOutputManager>()->processDueMessages();
            return virtualDriver.getSentBytes().size() > before;
        },
        20000));

    const auto message = virtualDriver.getSentBytes()[before];
    ASSERT_EQ (message.size(), 3u);
    EXPECT_EQ (message[0], 0xb0);
    EXPECT_EQ (message[1], 74);

    devices.removeAllChildren (nullptr);
    glove.reset();
    releasePendingPreset (*engine);
    settle();
}
