#include "core/ModelIDs.h"
#include "core/SafeDeleter.h"
#include "devices/orientation/RotationMatrix.h"
#include "model/Scene.h"
#include "outputs/MidiOutputDevice.h"
#include "support/MidiOutputTest.h"
#include "support/SceneMapping.h"
#include "support/SyntheticPostures.h"
#include "support/TestGlove.h"

using Bytes = std::vector<juce::uint8>;

/**
    A glove fed with synthetic frames drives the mappings of an active scene,
    built from its tree as a project's scene is: glove input → input
    combination → mapping input → patch cord → mapping output → MIDI output →
    bytes on the program's virtual port.
*/
class GloveToMidiTest : public MidiOutputTest
{
protected:
    void SetUp() override
    {
        MidiOutputTest::SetUp();
        openVirtualPort();
        TestGlove::registerKinds (engine->devices());
        glove =
            std::dynamic_pointer_cast<TestGlove> (manager().createDevice (TestGlove::makeNode (TestGlove::type, 1)));
        ASSERT_NE (glove, nullptr);
        scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);
        scene->setActive (true);
    }

    void TearDown() override
    {
        scene.reset();
        settle();
        glove.reset();
        MidiOutputTest::TearDown();
    }

    /**
        One mapping of the scene: a glove input corded to a control change. A
        qualifier sends the fixed value when it turns on; a movement sends its
        value mapped from 0..1 onto 0..127.
    */
    void map (const juce::Identifier& gloveInput, DeviceInputType type, int controller, int value = 0)
    {
        ASSERT_TRUE (testing_support::addMidiMapping (sceneTree, glove->getUniqueId(), gloveInput, type,
                                                      MidiOutputDevice::controlChange, controller, value));
        settle();
    }

    /** The bytes that reached the virtual port since the last call. */
    std::vector<Bytes> sent()
    {
        deliverDue();
        const auto all = virtualDriver.getSentBytes();
        std::vector<Bytes> fresh (all.begin() + (long) seen, all.end());
        seen = all.size();
        return fresh;
    }

    /** Feeds the glove as its driver would, then lets the engine run. */
    template <typename Feed>
    std::vector<Bytes> feed (Feed&& frames)
    {
        frames();
        settle();
        return sent();
    }

    juce::ValueTree sceneTree { IDs::SCENE };
    std::unique_ptr<Scene> scene;
    std::shared_ptr<TestGlove> glove;
    size_t seen = 0;
};

TEST_F (GloveToMidiTest, PosturePalmTiltDirectionAndSegmentBecomeMidiBytes)
{
    SyntheticPostures postures (3);
    glove->trainPostures (postures, 5);

    map (IDs::Posture2, DeviceInputType::Qualifier, 20, 100);
    map (IDs::PalmRight, DeviceInputType::Qualifier, 21, 101);
    map (IDs::Up, DeviceInputType::Qualifier, 22, 102);
    map (IDs::Top, DeviceInputType::Qualifier, 23, 103);
    map (IDs::Roll, DeviceInputType::Movement, 24);
    sent();

    // Two frames of posture 2 (index 1) make it the recognised posture.
    EXPECT_EQ (feed (
                   [&]
                   {
                       for (int frame = 0; frame < 2; ++frame)
                       {
                           auto values = postures.example (1);
                           glove->processFlexSensorValues (values);
                       }
                   }),
               (std::vector<Bytes> { { 0xb0, 20, 100 } }));

    // A roll of 0.625 tilts the palm left: the roll moves, PalmRight stays off.
    EXPECT_EQ (feed ([&] { glove->updateOrientation (0.5f, 0.625f, 0.5f); }),
               (std::vector<Bytes> { { 0xb0, 24, 79 } }));

    // 0.125 × 127 = 15.875 rounds to 16.
    EXPECT_EQ (feed ([&] { glove->updateOrientation (0.5f, 0.125f, 0.5f); }),
               (std::vector<Bytes> { { 0xb0, 24, 16 }, { 0xb0, 21, 101 } }));

    // Pointing straight up: the facing direction Up and the segment Top.
    EXPECT_EQ (feed (
                   [&] {
                       glove->processOrientation (
                           RotationMatrix::fromEulerAngles (0.0f, -juce::MathConstants<float>::halfPi, 0.0f));
                   }),
               (std::vector<Bytes> { { 0xb0, 22, 102 }, { 0xb0, 23, 103 } }));

    // The same posture again sends nothing more.
    EXPECT_EQ (feed (
                   [&]
                   {
                       auto values = postures.example (1);
                       glove->processFlexSensorValues (values);
                   }),
               std::vector<Bytes> {});
}

TEST_F (GloveToMidiTest, ButtonPressAndReleaseBecomeMidiBytes)
{
    map (IDs::ButtonDown, DeviceInputType::Qualifier, 25, 104);
    map (IDs::ButtonUp, DeviceInputType::Qualifier, 26, 105);
    sent();

    EXPECT_EQ (feed ([&] { glove->setButtonState (1); }), (std::vector<Bytes> { { 0xb0, 25, 104 } }));
    EXPECT_EQ (feed ([&] { glove->setButtonState (1); }), std::vector<Bytes> {});
    EXPECT_EQ (feed ([&] { glove->setButtonState (0); }), (std::vector<Bytes> { { 0xb0, 26, 105 } }));
}

TEST_F (GloveToMidiTest, MutedGloveSendsNothingUntilUnmuted)
{
    map (IDs::Roll, DeviceInputType::Movement, 24);
    sent();
    glove->getTree().setProperty (IDs::Mute, true, nullptr);
    EXPECT_TRUE (feed ([&] { glove->updateOrientation (0.5f, 0.625f, 0.5f); }).empty());

    glove->getTree().setProperty (IDs::Mute, false, nullptr);
    EXPECT_EQ (feed ([&] { glove->updateOrientation (0.5f, 0.375f, 0.5f); }),
               (std::vector<Bytes> { { 0xb0, 24, 48 } }));
}
