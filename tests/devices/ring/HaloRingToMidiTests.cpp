#include "core/ModelIDs.h"
#include "core/SafeDeleter.h"
#include "devices/ring/HaloRingIDs.h"
#include "devices/ring/RingKinds.h"
#include "model/Scene.h"
#include "outputs/MidiOutputDevice.h"
#include "support/InstalledRing.h"
#include "support/MidiOutputTest.h"
#include "support/SceneMapping.h"

using Bytes = std::vector<juce::uint8>;

/**
    A simulated ring on the Bluetooth LE stack's double drives the mappings of
    an active scene: ring notification → adapter → API device → ring device →
    input combination → mapping input → patch cord → mapping output → MIDI
    output → bytes on the program's virtual port.
*/
class HaloRingToMidiTest : public MidiOutputTest
{
protected:
    void SetUp() override
    {
        installed = std::make_unique<InstalledRing>();
        platformSeams.set<BleStack> (&installed->stack);
        MidiOutputTest::SetUp();
        openVirtualPort();
        registerRingKinds (engine->devices());

        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, IDs::HaloRingDevice.toString(), nullptr);
        node.setProperty (IDs::DeviceUniqueId, 20002, nullptr);
        device = std::dynamic_pointer_cast<HaloRing> (manager().createDevice (node));
        ASSERT_NE (device, nullptr);

        scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);
        scene->setActive (true);

        installed->connect (*device);
        ASSERT_EQ ((int) device->getConnectionStateValue().getValue(), 3);
    }

    void TearDown() override
    {
        scene.reset();
        settle();
        device.reset();
        MidiOutputTest::TearDown();
        installed = nullptr;
    }

    /** One mapping of the scene: a ring input corded to a control change sending the value given. */
    void map (const juce::Identifier& ringInput, DeviceInputType type, int controller, int value = 0)
    {
        ASSERT_TRUE (testing_support::addMidiMapping (sceneTree, device->getUniqueId(), ringInput, type,
                                                      MidiOutputDevice::controlChange, controller, value));
        settle();
    }

    /** The ring does something; its notifications travel, then the engine runs; the bytes that went out. */
    template <typename Action>
    std::vector<Bytes> play (Action&& action)
    {
        action();
        installed->settle();
        settle();
        deliverDue();

        const auto all = virtualDriver.getSentBytes();
        std::vector<Bytes> fresh (all.begin() + (long) seen, all.end());
        seen = all.size();
        return fresh;
    }

    std::unique_ptr<InstalledRing> installed;
    std::shared_ptr<HaloRing> device;
    juce::ValueTree sceneTree { IDs::SCENE };
    std::unique_ptr<Scene> scene;
    size_t seen = 0;
};

TEST_F (HaloRingToMidiTest, ATapAButtonAndTheRollBecomeMidiBytes)
{
    map (IDs::TapEvent, DeviceInputType::Event, 30, 110);
    map (IDs::ButtonStateA, DeviceInputType::Qualifier, 31, 100);
    map (IDs::Roll, DeviceInputType::Movement, 32);
    play ([] {});

    // The first record connects the ring; an unflagged tap is no event. Roll 0 is the middle: 0.5 × 127 rounds to 64.
    EXPECT_EQ (play ([&] { installed->ring.streamData (0.0f, 0.0f, 0.0f); }),
               (std::vector<Bytes> { { 0xb0, 32, 64 } }));
    EXPECT_EQ ((int) device->getConnectionStateValue().getValue(), 1);

    EXPECT_EQ (play ([&] { installed->ring.streamData (0.0f, 0.0f, 0.0f, true, 1.7f); }),
               (std::vector<Bytes> { { 0xb0, 30, 110 } }));

    EXPECT_EQ (play ([&] { installed->ring.sendButton (0, 1); }), (std::vector<Bytes> { { 0xb0, 31, 100 } }));

    // A quarter turn: 0.75 × 127 = 95.25.
    EXPECT_EQ (play ([&] { installed->ring.streamData (juce::MathConstants<float>::halfPi, 0.0f, 0.0f); }),
               (std::vector<Bytes> { { 0xb0, 32, 95 } }));
}
