#include "SceneCanvasTest.h"

#include "support/MessageLoop.h"
#include "ui/scene/ArrangementComponent.h"

TEST_F (SceneCanvasTest, TheAreaShowsTheCurrentScenesCanvasAndAHintWithoutScenes)
{
    juce::ValueTree arrangement (IDs::ARRANGEMENT, { { IDs::CurrentScene, 0 } });
    ArrangementComponent area;
    window.addAndMakeVisible (area);
    area.setBounds (0, 0, 700, 400);

    area.setArrangementTree (arrangement);
    EXPECT_TRUE (area.getHintLabel().isVisible());
    EXPECT_EQ (area.getHintLabel().getPosition(), juce::Point<int> (220, 190));
    EXPECT_EQ (area.getCurrentSceneComponent(), nullptr);

    arrangement.appendChild (sceneTree, nullptr);
    juce::ValueTree second (IDs::SCENE);
    arrangement.appendChild (second, nullptr);
    EXPECT_EQ (area.getNumSceneComponents(), 0) << "a scene gets its canvas when it is announced";

    sceneTree.sendPropertyChangeMessage (IDs::NODECREATED);
    second.sendPropertyChangeMessage (IDs::NODECREATED);
    ASSERT_EQ (area.getNumSceneComponents(), 2);
    ASSERT_NE (area.getCurrentSceneComponent(), nullptr);
    EXPECT_EQ (area.getCurrentSceneComponent()->getSceneTree(), sceneTree);
    EXPECT_FALSE (area.getHintLabel().isVisible());
    EXPECT_EQ (area.getCurrentSceneComponent()->getWidth(), 700);

    testing_support::saveTestImage (testing_support::renderComponent (area), "arrangement-empty-scene");

    arrangement.setProperty (IDs::CurrentScene, 1, nullptr);
    testing_support::pumpMessages();
    EXPECT_EQ (area.getCurrentSceneComponent()->getSceneTree(), second);

    arrangement.removeChild (second, nullptr);
    EXPECT_EQ (area.getNumSceneComponents(), 1);
    EXPECT_EQ (area.getCurrentSceneComponent(), nullptr) << "CurrentScene out of range shows no canvas";
}
