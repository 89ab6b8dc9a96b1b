#include "devices/other/LeapMotion.h"
#include "devices/other/LeapMotionIDs.h"
#include "model/Scene.h"
#include "outputs/MidiOutputDevice.h"
#include "support/MidiOutputTest.h"
#include "support/SceneMapping.h"
#include "support/SimulatedLeapRuntime.h"

using Bytes = std::vector<juce::uint8>;

/**
    The simulated hand-tracking runtime drives the mappings of an active
    scene: a frame on the runtime's connection → the connection's thread →
    hand-tracker device → input combination → mapping input → patch cord →
    mapping output → MIDI output → bytes on the program's virtual port.
*/
class LeapMotionToMidiTest : public MidiOutputTest
{
protected:
    void SetUp() override
    {
        platformSeams.set<LeapRuntime> (simulated.getRuntime());
        MidiOutputTest::SetUp();
        openVirtualPort();
        LeapMotion::registerKind (engine->devices());

        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, IDs::LeapMotionDevice.toString(), nullptr);
        node.setProperty (IDs::DeviceUniqueId, 20003, nullptr);
        device = std::dynamic_pointer_cast<LeapMotion> (manager().createDevice (node));
        ASSERT_NE (device, nullptr);

        scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);
        scene->setActive (true);
        simulated.connect();
    }

    void TearDown() override
    {
        scene.reset();
        settle();
        device.reset();
        MidiOutputTest::TearDown();
    }

    void map (const juce::Identifier& input, DeviceInputType type, int controller, int value = 0)
    {
        ASSERT_TRUE (testing_support::addMidiMapping (sceneTree, device->getUniqueId(), input, type,
                                                      MidiOutputDevice::controlChange, controller, value));
        settle();
    }

    /** Frames of one hand each travel, then the engine runs; the bytes that went out. */
    std::vector<Bytes> play (std::initializer_list<leapsim::HandPose> frames)
    {
        for (const auto& hand : frames)
            simulated.sendHand (hand);

        EXPECT_TRUE (simulated.settle());
        settle();
        deliverDue();

        const auto all = virtualDriver.getSentBytes();
        std::vector<Bytes> fresh (all.begin() + (long) seen, all.end());
        seen = all.size();
        return fresh;
    }

    static leapsim::HandPose pinching (float pinch, float grab = 0.0f)
    {
        return synthetic_hands::makeHand (leap::rightHand, { 0, 200, 0 }, 0.0f, {}, pinch, grab);
    }

    SimulatedLeapRuntime simulated;
    std::shared_ptr<LeapMotion> device;
    juce::ValueTree sceneTree { IDs::SCENE };
    std::unique_ptr<Scene> scene;
    size_t seen = 0;
};

TEST_F (LeapMotionToMidiTest, APinchAndAGrabBecomeMidiBytes)
{
    map (IDs::Pinch, DeviceInputType::Movement, 40);
    map (IDs::Grab, DeviceInputType::Qualifier, 41, 100);

    // Half a pinch: 0.5 × 127 rounds to 64.
    EXPECT_EQ (play ({ pinching (0.5f) }), (std::vector<Bytes> { { 0xb0, 40, 64 } }));
    EXPECT_EQ (play ({ pinching (1.0f, 0.8f) }), (std::vector<Bytes> { { 0xb0, 40, 127 }, { 0xb0, 41, 100 } }));
}
