/*
 * Plays presets from file to MIDI bytes: a simulated glove bends its fingers, the scene the preset
 * added maps the bend, and the test checks what leaves the MIDI output. The 2019 glove runs over a
 * simulated USB serial port with the MIDI output stepped by the test, the 2025 glove over UDP.
 * Each test needs the same order: the glove type setting is stored, the preset is loaded, which
 * adds the glove to the project, and then that glove is connected to the simulator and bent.
 */
#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "devices/gloves/DuverGlove.h"
#include "devices/gloves/OndoGlove.h"
#include "model/Scene.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/ScheduledMidiSender.h"
#include "platform/InstalledResources.h"
#include "presets/PresetTestHelpers.h"
#include "support/ArrangementManagerTest.h"
#include "support/FakeMidiOutputPorts.h"
#include "support/MessageLoop.h"
#include "support/MidiOutputTest.h"
#include "support/ProvidedSettings.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingVirtualMidiDriver.h"
#include "support/SceneMapping.h"
#include "support/SensorModuleProjectTest.h"
#include "support/SimulatedDuverGlove.h"
#include "support/TemporaryFolder.h"
#include "support/TestGlove.h"

#include <algorithm>
#include <vector>

namespace
{
/** The one core preset, which the welcome window's pictures load. */
juce::File swellChords() { return InstalledResources::getFolder ("Presets").getChildFile ("Swell Chords.preset"); }

/** Loads it as the welcome window does, the glove generation chosen; returns the glove it added to the project. */
template <typename GloveKind>
std::shared_ptr<GloveKind> loadSwellChords (Engine& engine, DeviceManager& devices)
{
    auto preset = Preset::readPresetFile (engine, swellChords());
    EXPECT_NE (preset, nullptr) << swellChords().getFullPathName();

    // EXPECT_NE records the failure but goes on, and gtest's ASSERT macros cannot be used in a
    // function that returns a value, so the null is handed back before anything is loaded.
    if (preset == nullptr)
        return nullptr;

    loadPendingPreset (preset);
    testing_support::pumpMessages();
    const auto list = devices.getDevices();
    EXPECT_EQ (list.size(), 1u);
    // Null covers two failures: no device was added, or the one added is another kind of glove
    // than GloveKind. Callers assert on the result before they use it.
    return list.empty() ? nullptr : std::dynamic_pointer_cast<GloveKind> (list.front());
}

/** The chord's three note-ons, as the preset plays them on channel 1. */
const std::vector<std::vector<juce::uint8>> swellChord { { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x90, 67, 100 } };

/** A project with an arrangement whose scenes play into a recording virtual MIDI port that the test steps. */
class PresetEndToEndTest : public ArrangementManagerTest
{
protected:
    void SetUp() override
    {
        platformSeams.set<VirtualMidiDriver> (&virtualDriver).set<MidiOutputPorts> (&hardware);
        ArrangementManagerTest::SetUp();
        // Without sender threads a queued message waits until the test calls processDueMessages,
        // as the wait loops below do. The option is set before the port is opened.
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

        // A timeout comes back as a failed AssertionResult, so the caller's ASSERT_TRUE ends the
        // test with this text. An ASSERT in here could not, as the function returns a value.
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
    DuverGlove::registerKind (engine->devices());

    SimulatedDuverGlove::Options options;
    options.usb = true;
    board = std::make_unique<SimulatedDuverGlove> (options);
    present = std::make_unique<ScopedSerialDevices> (std::vector<std::string> { board->getPortName() });
    platformSeams.set<SerialDeviceList> (present.get());
    // The engine exists by now, so the port list goes into its own seams as well as the fixture's.
    // The board is made first because the list needs its port name.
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
    // No message loop runs between this call and the check of written, so the save must have
    // answered by the time it returns.
    saved->writePresetFile ({}, {}, [&written] (bool ok) { written = ok; });
    ASSERT_TRUE (written);

    // A new project: no devices, one arrangement of one scene.
    auto devices = manager().getDeviceManagerTree();
    devices.removeAllChildren (nullptr);
    // Removing the node does not free the glove while this shared pointer holds it. With no
    // devices counted below, the glove found after loading must have come from the preset.
    made.reset();
    settle();
    bindArrangementsWithScenes ({ 1 });
    settle();
    ASSERT_EQ (manager().getDevices().size(), 0u);

    auto loaded = Preset::readPresetFile (*engine, dialog.chosen);
    ASSERT_NE (loaded, nullptr);
    loadPendingPreset (loaded);
    settle();

    // One scene was bound and the preset appends its own, so the new one is at index 1 and becomes
    // current. Its expected title is the preset's name, as the test gave the scene none.
    ASSERT_EQ (arrangementNode().getNumChildren(), 2);
    EXPECT_EQ (arrangementNode().getChild (1)[IDs::Title].toString(), "Flex Filter");
    EXPECT_EQ (currentScene(), 1);
    ASSERT_EQ (manager().getDeviceManagerTree().getNumChildren(), 1);
    auto glove = std::dynamic_pointer_cast<DuverGlove> (
        manager().getDeviceWithUniqueId (manager().getDeviceManagerTree().getChild (0)[IDs::DeviceUniqueId]));
    ASSERT_NE (glove, nullptr);
    ASSERT_TRUE (connect (*glove, *board));

    // Marks where the new traffic starts: once the size exceeds before, index before is in range
    // and is the first message sent after the bend.
    const auto before = virtualDriver.getSentBytes().size();
    board->sendBend ({ 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f });
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&]
        {
            settle();
            engine->midiOutputs().processDueMessages();
            return virtualDriver.getSentBytes().size() > before;
        },
        20000));

    const auto message = virtualDriver.getSentBytes()[before];
    ASSERT_EQ (message.size(), 3u);
    // The high half of 0xb0 means control change and the low half, 0, means channel 1, which is
    // the 0 passed as the last argument to addMidiMapping.
    EXPECT_EQ (message[0], 0xb0);
    EXPECT_EQ (message[1], 74);

    // The project's node, the test's pointer and the pending preset are let go while the engine
    // and the board still exist.
    devices.removeAllChildren (nullptr);
    glove.reset();
    releasePendingPreset (*engine);
    settle();
}

TEST_F (PresetEndToEndTest, TheBuiltInPresetPlaysItsChordWithTheSimulated2019LeftGlove)
{
    ProvidedSettings settings { *engine };
    // Stored before the load, this picks the glove: the same preset file gives a DuverGlove here
    // and an OndoGlove in the 2025 test, which stores another type.
    settings.setValue (IDs::DefaultGloveType, IDs::DuverGloveDevice.toString());
    DuverGlove::registerKind (engine->devices());

    // The glove the README has the user start: a left one.
    SimulatedDuverGlove::Options options;
    options.usb = true;
    options.left = true;
    board = std::make_unique<SimulatedDuverGlove> (options);
    present = std::make_unique<ScopedSerialDevices> (std::vector<std::string> { board->getPortName() });
    platformSeams.set<SerialDeviceList> (present.get());
    engine->changePlatformSeams().set<SerialDeviceList> (present.get());
    engine->getOptions().serialOpenTimeoutMs = testing_support::scaledTimeout (5000);

    auto glove = loadSwellChords<DuverGlove> (*engine, manager());
    ASSERT_NE (glove, nullptr) << "the preset's glove is a 2019 glove";
    settle();
    EXPECT_EQ (glove->getHand(), 0) << "a left glove";
    ASSERT_TRUE (connect (*glove, *board));

    // Straight, then bent past halfway: the chord.
    board->sendBend (std::vector<float> (8, 0.1f));
    settle();
    // The settle between the two bends lets the low values be taken in first, so 0.9 arrives as a
    // rise from 0.1 and not as the first reading.
    board->sendBend (std::vector<float> (8, 0.9f));
    const auto played = [&]
    {
        settle();
        engine->midiOutputs().processDueMessages();
        const auto sent = virtualDriver.getSentBytes();
        // Each note must be found as a whole three-byte message somewhere in what was sent. Their
        // order and any other messages do not matter, and the notes may arrive over several rounds
        // of the loop.
        return std::all_of (swellChord.begin(), swellChord.end(),
                            [&] (auto& note) { return std::find (sent.begin(), sent.end(), note) != sent.end(); });
    };
    EXPECT_TRUE (testing_support::runMessageLoopUntil (played, 20000))
        << "bending the index finger plays C, E and G on channel 1";

    manager().getDeviceManagerTree().removeAllChildren (nullptr);
    glove.reset();
    releasePendingPreset (*engine);
    settle();
}

/** The built-in preset with the simulated 2025 glove, as scripts/run-simulated-glove plays it, on the network. */
class SwellChordsOn2025GloveTest : public SensorModuleProjectTest
{
protected:
    void SetUp() override
    {
        SensorModuleProjectTest::SetUp();
        bindArrangementsWithScenes ({ 1 }); // a new project's
        settle();
    }

    // The glove is a member, so without this it would live until the fixture itself is destroyed.
    void releaseDevices() override { glove.reset(); }

    std::shared_ptr<OndoGlove> glove;
};

TEST_F (SwellChordsOn2025GloveTest, TheBuiltInPresetPlaysItsChordWithTheSimulated2025LeftGlove)
{
    Simulator::Options options;
    options.medium = Simulator::Medium::Udp;
    options.hostPort = hostPort;
    options.glove = true;
    options.rateHz = 100;
    options.name = "Ondo Glove Left";
    options.serialNumber = "OG-0001";
    options.announcePort = timing.announcementPort;
    options.announceIntervalMs = 50;
    simulator = std::make_unique<Simulator> (options);
    // All eight values start low, so the later 0.9 crosses halfway as in the 2019 test.
    simulator->setFlexValues ({ 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f });

    auto& discovery = engine->service<SensorModuleDeviceManager>();
    discovery.start();
    ASSERT_TRUE (advanceUntil ([&] { return listedOnTheNetwork ("OG-0001"); }));

    ProvidedSettings settings { *engine };
    settings.setValue (IDs::DefaultGloveType, IDs::OndoGloveV2Device.toString());
    glove = loadSwellChords<OndoGlove> (*engine, manager());
    ASSERT_NE (glove, nullptr) << "the preset's glove is a 2025 glove";
    settle();

    // Its connection window lists the simulated glove: the preset asks for the hand the simulator plays.
    EXPECT_EQ (discovery.getNumDevices (glove->getDeviceNameFilter()), 1) << glove->getDeviceNameFilter();
    // The serial number ties the steps together: the simulator is given OG-0001, the wait above
    // looks for it, and here it picks the device, along with the UDP transport.
    glove->connectToDevice (discovery.getDevice ("OG-0001", DiscoveredDevice::udp));
    ASSERT_TRUE (advanceUntil ([&] { return glove->getConnectionState() == Glove::connectedWireless; }, 1));

    simulator->setFlexValues ({ 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f });
    EXPECT_TRUE (advanceUntil (
        [&] { return midiSent (swellChord[0]) && midiSent (swellChord[1]) && midiSent (swellChord[2]); }, 1))
        << "bending the index finger plays C, E and G on channel 1";
}
