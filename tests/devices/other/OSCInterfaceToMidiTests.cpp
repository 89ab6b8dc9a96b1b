/*
 * Sends OSC from a separate process to the device's UDP port and compares the MIDI bytes that come
 * out at the other end. A message becomes a queued event in the device, settle() carries it
 * through the active scene's mappings, and deliverDue() brings the result to the virtual port.
 * Definitions have to settle before mappings name them, and the mappings before the first message
 * is sent.
 */
#include "devices/other/OSCInterface.h"
#include "devices/other/OscInterfaceIDs.h"
#include "support/MidiOutputTest.h"
#include "support/PeerProcess.h"
#include "support/SceneMapping.h"

/**
    Another program's OSC (liblo's oscsend) drives a mapping of an active
    scene through the OSC interface, to MIDI bytes on the program's virtual
    port: the device on its default port, as a performer's sender finds it.
*/
class OscInterfaceToMidiTest : public MidiOutputTest
{
protected:
    void SetUp() override
    {
        MidiOutputTest::SetUp();
        openVirtualPort();
        OSCInterface::registerKind (engine->devices());

        juce::ValueTree node (IDs::DEVICE);
        // ReceivePort is left out, so the device takes its default, the 7050 that oscsend() below
        // addresses.
        node.setProperty (IDs::DeviceType, IDs::OscInterfaceDevice.toString(), nullptr);
        device = std::dynamic_pointer_cast<OSCInterface> (manager().createDevice (node));
        ASSERT_NE (device, nullptr);

        scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);
        scene->setActive (true);
    }

    void TearDown() override
    {
        // The scene that uses the device goes first, then the device, and settle() clears up after
        // both while the engine still runs.
        scene.reset();
        device.reset();
        settle();
        MidiOutputTest::TearDown();
    }

    void oscsend (std::vector<std::string> message)
    {
        message.insert (message.begin(), { "oscsend", "localhost", "7050" });
        ASSERT_TRUE (PeerProcess::run (message).has_value());
    }

    /** The bytes on the virtual port once the device has queued this many events and the engine has run. */
    std::vector<std::vector<juce::uint8>> sentAfter (int events)
    {
        // Waiting comes first because the datagram arrives on its own time; settling before the
        // event is queued would find nothing to carry.
        EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return device->getNumQueuedEvents() >= events; }));
        settle();
        deliverDue();
        const auto all = virtualDriver.getSentBytes();
        // The driver returns all it has sent since the start, so the messages returned by earlier
        // calls are skipped.
        std::vector<std::vector<juce::uint8>> fresh (all.begin() + (long) seen, all.end());
        seen = all.size();
        return fresh;
    }

    juce::ValueTree sceneTree { IDs::SCENE };
    std::unique_ptr<Scene> scene;
    std::shared_ptr<OSCInterface> device;
    // How many messages sentAfter() has returned so far.
    size_t seen = 0;
};

TEST_F (OscInterfaceToMidiTest, OscsendMovesAMappedControlChange)
{
    if (! device->isReceiving())
        GTEST_SKIP() << "UDP port 7050 is taken by another program on this machine";

    // Left at its defaults: a movement on "/address" with the range 0 to 1.
    const auto input = device->addOscInput();
    auto qualifier = device->addOscInput();
    qualifier.setProperty (IDs::AddressPattern, "/button", nullptr);
    qualifier.setProperty (IDs::InputType, 2, nullptr);
    settle();

    ASSERT_TRUE (testing_support::addMidiMapping (sceneTree, device->getUniqueId(), input[IDs::Identifier].toString(),
                                                  DeviceInputType::Movement, MidiOutputDevice::controlChange, 7, 0));
    ASSERT_TRUE (testing_support::addMidiMapping (sceneTree, device->getUniqueId(),
                                                  qualifier[IDs::Identifier].toString(), DeviceInputType::Qualifier,
                                                  MidiOutputDevice::controlChange, 64, 127));
    settle();

    using Bytes = std::vector<juce::uint8>;

    // 0.5 of the movement's 0..1 onto 0..127: 63.5, rounded.
    oscsend ({ "/address", "f", "0.5" });
    // 0xb0 is a control change on the first MIDI channel, followed by controller number and value.
    EXPECT_EQ (sentAfter (1), (std::vector<Bytes> { { 0xb0, 7, 64 } }));

    oscsend ({ "/address", "i", "1" });
    EXPECT_EQ (sentAfter (1), (std::vector<Bytes> { { 0xb0, 7, 127 } }));

    oscsend ({ "/button", "i", "1" });
    // A qualifier sends the value given in its mapping, 127, and does not scale the 1 it received.
    EXPECT_EQ (sentAfter (1), (std::vector<Bytes> { { 0xb0, 64, 127 } }));
}
