#include "model/MappingOutput.h"
#include "outputs/SceneSwitchOutputDevice.h"
#include "support/ArrangementManagerTest.h"

namespace
{
class SceneSwitchOutput : public ArrangementManagerTest
{
protected:
    /** A mapping output holding one scene switch to the target. */
    std::shared_ptr<MappingOutput> makeSwitch (int target)
    {
        switchNode = juce::ValueTree (IDs::SCENESWITCHOUTPUT, { { IDs::SceneToSwitchTo, target } });
        juce::ValueTree node (IDs::MAPPINGOUTPUT);
        node.appendChild (switchNode, nullptr);
        return std::make_shared<MappingOutput> (node);
    }

    void send (const std::shared_ptr<MappingOutput>& output, float value)
    {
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
    arrangementNode().setProperty (IDs::CurrentScene, 1, nullptr);

    for (const int target : { 5, 4, 0, -1, std::numeric_limits<int>::min() })
    {
        auto output = makeSwitch (target);
        send (output, 1.0f);
        settle();
        EXPECT_EQ (currentScene(), 1) << target;
        EXPECT_EQ (SceneSwitchOutputDevice::getTargetSceneTitle (switchNode), "") << target;
    }

    makeSwitch (3);
    EXPECT_EQ (SceneSwitchOutputDevice::getTargetSceneTitle (switchNode), "A3");
}

TEST_F (SceneSwitchOutput, TheTargetAppliesToTheArrangementCurrentWhenTheSwitchArrives)
{
    bindArrangementsWithScenes ({ 3, 2 });
    auto output = makeSwitch (2);

    send (output, 1.0f);
    drainDeviceThread();
    arrangements().switchToArrangement (1);
    settle();
    EXPECT_EQ (currentArrangement(), 1);
    EXPECT_EQ (currentScene(), 1);
    EXPECT_EQ ((int) managerNode.getChild (0)[IDs::CurrentScene], 0);
}

TEST_F (SceneSwitchOutput, WithoutAnArrangementManagerTheDeviceThreadMakesNone)
{
    auto output = makeSwitch (1);
    send (output, 1.0f);
    drainDeviceThread();
    testing_support::pumpMessages();

    ArrangementManager::deleteInstance();
    settle();
    EXPECT_EQ (ArrangementManager::getInstanceWithoutCreating(), nullptr);
}

TEST_F (SceneSwitchOutput, NewNodeHasItsPropertiesInOrder)
{
    juce::ValueTree node (IDs::SCENESWITCHOUTPUT);
    SceneSwitchOutputDevice output (node);
    ASSERT_EQ (node.getNumProperties(), 3);
    EXPECT_EQ (node.getPropertyName (2), IDs::SceneToSwitchTo);
    EXPECT_EQ ((int) node[IDs::SceneToSwitchTo], 1);
    EXPECT_EQ (output.getSceneToSwitchTo(), 1);
}
