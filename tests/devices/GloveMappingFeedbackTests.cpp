/*
 * Follows a value from a mapping output to the glove calls it causes. Each test describes a
 * mapping output with one device-feedback child as a tree, builds it, processes values on the
 * device thread and compares the calls the glove recorded.
 */
#include "core/ModelIDs.h"
#include "core/SafeDeleter.h"
#include "devices/FeedbackValues.h"
#include "model/MappingOutput.h"
#include "outputs/OutputIDs.h"
#include "support/EngineTest.h"
#include "support/TestGlove.h"

/** Feedback values that mapping outputs of a project send to a glove through device-feedback outputs. */
class GloveMappingFeedbackTest : public ProjectEngineTest
{
protected:
    void SetUp() override
    {
        ProjectEngineTest::SetUp();
        TestGlove::registerKinds (engine->devices());
        glove = std::dynamic_pointer_cast<TestGlove> (manager().addNewDevice (TestGlove::type2025.toString(), 1));
        ASSERT_NE (glove, nullptr);
        glove->takeCalls();
    }

    void TearDown() override
    {
        // The mapping output was built on the engine, so it is released before the base tears
        // down.
        output = nullptr;
        glove = nullptr;
        ProjectEngineTest::TearDown();
    }

    /** A mapping output with one device-feedback output aimed at the glove. */
    void makeOutput (const juce::Identifier& feedbackOutput, const juce::var& setting)
    {
        // The feedback names its glove by unique id, so the glove has to be with the manager
        // first. A second call replaces the mapping output of the first.
        juce::ValueTree feedback (IDs::DEVICEFEEDBACKOUTPUT);
        feedback.setProperty (IDs::DeviceUniqueId, glove->getUniqueId(), nullptr);
        feedback.setProperty (IDs::OutputIdentifier, feedbackOutput.toString(), nullptr);
        feedback.setProperty (IDs::OutputValue, setting, nullptr);

        juce::ValueTree node (IDs::MAPPINGOUTPUT);
        node.appendChild (feedback, nullptr);
        output = std::make_shared<MappingOutput> (node, *engine);
    }

    void send (float value)
    {
        // The task has its own shared pointer, so the mapping output lives until it has run.
        // Draining the thread afterwards makes the glove's calls ready to read.
        manager().callOnDeviceThread ([o = output, value] { o->processValue (value); });
        drainDeviceThread();
    }

    std::shared_ptr<TestGlove> glove;
    std::shared_ptr<MappingOutput> output;
};

TEST_F (GloveMappingFeedbackTest, GradientFollowsTheValueThatReachesTheMappingOutput)
{
    const ArgbColour red (0xffff0000), blue (0xff0000ff);
    makeOutput (IDs::LEDColourGradient, encodeColourGradient (red, blue, 0.0f, 127.0f));

    send (0.0f);
    send (127.0f);
    EXPECT_EQ (glove->takeCalls(), (std::vector<TestGlove::Call> { { "solid", red }, { "solid", blue } }));
    EXPECT_EQ (glove->getLedColour(), blue);
}

TEST_F (GloveMappingFeedbackTest, VibrationAndSetForwardsReachTheGlove)
{
    // The setting 2 picks the effect, 83; the 1.0 that arrives does not change the choice.
    makeOutput (IDs::VibrationMotor, 2);
    send (1.0f);
    makeOutput (IDs::SetForwards, 0);
    send (1.0f);
    EXPECT_EQ (glove->takeCalls(), (std::vector<TestGlove::Call> { { "vibrate", {}, 0.0f, 83 }, { "setForwards" } }));
}
