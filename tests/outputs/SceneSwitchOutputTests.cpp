/*
 * Drives a scene switch through a whole mapping output and checks which scene ends up current. The
 * value is processed on the device thread, which only hands the switch on; the message thread then
 * changes CurrentScene in the tree, so a test calls settle before it expects a result. Targets
 * count from 1 while CurrentScene counts from 0: target 2 selects index 1.
 */
#include "model/MappingOutput.h"
#include "outputs/SceneSwitchOutputDevice.h"
#include "support/ArrangementManagerTest.h"

#include <limits>

namespace
{
class SceneSwitchOutput : public ArrangementManagerTest
{
protected:
    /** A mapping output holding one scene switch to the target. */
    std::shared_ptr<MappingOutput> makeSwitch (int target)
    {
        // Kept in the fixture because a ValueTree is a handle to shared data: a later edit of
        // switchNode changes the very node the output is bound to.
        switchNode = juce::ValueTree (IDs::SCENESWITCHOUTPUT, { { IDs::SceneToSwitchTo, target } });
        juce::ValueTree node (IDs::MAPPINGOUTPUT);
        node.appendChild (switchNode, nullptr);
        return std::make_shared<MappingOutput> (node, *engine);
    }

    void send (const std::shared_ptr<MappingOutput>& output, float value)
    {
        // The lambda copies the shared_ptr, so the output lives until the device thread has run
        // it.
        manager().callOnDeviceThread ([output, value] { output->processValue (value); });
    }

    juce::ValueTree switchNode;
};
} // namespace

TEST_F (SceneSwitchOutput, SwitchesToItsTargetWhateverTheValueByWayOfTheMessageThread)
{
    bindArrangementsWithScenes ({ 3 });
    auto output = makeSwitch (2);

    for (const float value : { 0.0f, -1.0f, 1.0f, 127.0f })
    {
        // Back to index 0 each time, or the later values would find the scene already switched and
        // prove nothing.
        arrangementNode().setProperty (IDs::CurrentScene, 0, nullptr);
        send (output, value);
        drainDeviceThread();
        EXPECT_EQ (currentScene(), 0) << "the device thread never touches the tree";
        settle();
        EXPECT_EQ (currentScene(), 1) << value;
        EXPECT_EQ (arrangements().getArrangement().getCurrentScene()->getTree()[IDs::Title].toString(), "A2");
    }

    switchNode.setProperty (IDs::SceneToSwitchTo, 3, nullptr);
    send (output, 1.0f);
    settle();
    EXPECT_EQ (currentScene(), 2);
}

TEST_F (SceneSwitchOutput, ATargetTheArrangementLacksSwitchesNothingAndHasNoTitle)
{
    bindArrangementsWithScenes ({ 3 });

    // Targets count from 1; a stored target at either end of int must not overflow.
    const struct
    {
        int target;
        const char* title;
    } cases[] = {
        { std::numeric_limits<int>::min(), "" }, { -1, "" }, { 0, "" }, { 1, "A1" }, { 3, "A3" }, { 4, "" }, { 5, "" },
        { std::numeric_limits<int>::max(), "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        // No valid target in the table leads to index 1 (1 gives 0, 3 gives 2), so a switch that
        // fails to happen shows.
        arrangementNode().setProperty (IDs::CurrentScene, 1, nullptr);
        auto output = makeSwitch (c.target);
        EXPECT_EQ (SceneSwitchOutputDevice::getTargetSceneTitle (switchNode, &arrangements()), c.title);

        send (output, 1.0f);
        settle();
        // An empty title marks a target out of range, which leaves the scene at 1. The subtraction
        // runs only for valid targets, so the smallest int is never decremented.
        EXPECT_EQ (currentScene(), juce::String (c.title).isEmpty() ? 1 : c.target - 1);
    }
}

TEST_F (SceneSwitchOutput, TheTargetAppliesToTheArrangementCurrentWhenTheSwitchArrives)
{
    bindArrangementsWithScenes ({ 3, 2 });
    auto output = makeSwitch (2);

    send (output, 1.0f);
    drainDeviceThread();
    // The switch has left the device thread but is not applied yet, so it lands in the second
    // arrangement and the first stays at 0.
    arrangements().switchToArrangement (1);
    settle();
    EXPECT_EQ (currentArrangement(), 1);
    EXPECT_EQ (currentScene(), 1);
    EXPECT_EQ ((int) managerNode.getChild (0)[IDs::CurrentScene], 0);
}

TEST_F (SceneSwitchOutput, WithoutBoundArrangementsTheSwitchChangesNothing)
{
    const auto before = managerNode.toXmlString();
    auto output = makeSwitch (1);
    send (output, 1.0f);
    drainDeviceThread();
    testing_support::pumpMessages();
    settle();
    EXPECT_EQ (managerNode.toXmlString(), before);
}

TEST_F (SceneSwitchOutput, NewNodeHasItsPropertiesInOrder)
{
    juce::ValueTree node (IDs::SCENESWITCHOUTPUT);
    SceneSwitchOutputDevice output (node, *engine);
    ASSERT_EQ (node.getNumProperties(), 3);
    EXPECT_EQ (node.getPropertyName (2), IDs::SceneToSwitchTo);
    EXPECT_EQ ((int) node[IDs::SceneToSwitchTo], 1);
    EXPECT_EQ (output.getSceneToSwitchTo(), 1);
}
