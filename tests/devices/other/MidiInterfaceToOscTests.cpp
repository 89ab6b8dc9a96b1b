#include "core/ApplicationSettings.h"
#include "devices/DeviceIDs.h"
#include "devices/other/MidiInterface.h"
#include "outputs/OutputIDs.h"
#include "support/EngineTest.h"
#include "support/FakeMidiInputPorts.h"
#include "support/Oscdump.h"
#include "support/ProvidedSettings.h"
#include "support/SceneMapping.h"
#include "support/TemporaryUserFolders.h"

/**
    End to end inside one process: a note played into a MIDI input port (the
    port double, from a driver thread of its own) drives a mapping of an
    active scene, through the real engine, to an OSC output whose datagrams
    another program (liblo's oscdump) prints on loopback.
*/
class MidiInterfaceToOscTest : public EngineTest
{
protected:
    void SetUp() override
    {
        platformSeams.set<MidiInputPorts> (&inputs);
        EngineTest::SetUp();
        settings = std::make_unique<ProvidedSettings> (*engine);
        MidiInterface::registerKind (engine->devices());
        inputs.plug ("Keys");

        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, IDs::MidiInterfaceDevice.toString(), nullptr);
        node.setProperty (IDs::MidiDeviceName, "Keys", nullptr);
        device = std::dynamic_pointer_cast<MidiInterface> (manager().createDevice (node));
        ASSERT_NE (device, nullptr);
        ASSERT_TRUE (device->hasOpenInput());

        scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);
        scene->setActive (true);
    }

    void TearDown() override
    {
        scene.reset();
        device.reset();
        settle();
        settings.reset();
        EngineTest::TearDown();
    }

    /** Plays the message into the port and lets the engine carry the event it queued to the outputs. */
    void play (const juce::MidiMessage& message)
    {
        const auto before = device->getNumQueuedEvents();
        inputs.play ("Keys", message);
        EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return device->getNumQueuedEvents() > before; }));
        settle();
    }

    TemporaryUserFolders folders;
    std::unique_ptr<ProvidedSettings> settings;
    FakeMidiInputPorts inputs;
    juce::ValueTree sceneTree { IDs::SCENE };
    std::unique_ptr<Scene> scene;
    std::shared_ptr<MidiInterface> device;
};

TEST_F (MidiInterfaceToOscTest, ANotePlayedIntoThePortIsSentAsAMappedOscMessageThatOscdumpPrints)
{
    Oscdump dump;
    ASSERT_TRUE (dump.ready) << "liblo's oscdump is needed (scripts/setup installs liblo-tools)";

    const auto oscOutput = [&dump] (const char* address)
    {
        juce::ValueTree osc (IDs::OSCOUTPUT);
        osc.setProperty (IDs::AddressPattern, address, nullptr);
        osc.setProperty (IDs::IPAddress, "127.0.0.1", nullptr);
        osc.setProperty (IDs::SendPort, dump.port, nullptr);
        return osc;
    };

    // A note is a state, on for any velocity but 0: channel 1's note 60 sends 127, its note 61 sends 64.
    ASSERT_TRUE (testing_support::addMapping (sceneTree, device->getUniqueId(), MidiInterface::noteInput (1, 60),
                                              DeviceInputType::Qualifier, oscOutput ("/korvel/note $"), 127));
    ASSERT_TRUE (testing_support::addMapping (sceneTree, device->getUniqueId(), MidiInterface::noteInput (1, 61),
                                              DeviceInputType::Qualifier, oscOutput ("/korvel/other $"), 64));
    settle();

    play (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    EXPECT_EQ (dump.nextMessage(), "/korvel/note f 127.000000");

    // The release, and the same note on another channel, send nothing: the next message is note 61's.
    play (juce::MidiMessage::noteOff (1, 60));
    play (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100));
    play (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 90));
    EXPECT_EQ (dump.nextMessage(), "/korvel/other f 64.000000");

    // Played again once the combination's window has passed; velocity 0 is a release.
    advance (1000);
    play (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0));
    play (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 5));
    EXPECT_EQ (dump.nextMessage(), "/korvel/note f 127.000000");
}
