/*
 * Checks the editor of a scene-switch output, whose chooser is filled from the scenes of the
 * arrangement the output sits in. The fixture extends the arrangement to five scenes, adds one
 * output and shows the editor on it, so every test starts with a filled chooser. A choice travels
 * from the chooser into the node's SceneToSwitchTo property, where the tests read it back. The way
 * back, setOutputTree, may only read the node, which the second test checks against the project's
 * XML.
 */
#include "core/ModelIDs.h"
#include "ui/look/Tooltips.h"
#include "ui/mapping/OutputEditorTest.h"
#include "ui/mapping/SceneSwitchOutputComponent.h"

using namespace testing_support;

namespace
{
class SceneSwitchOutputComponentTest : public OutputEditorTest
{
protected:
    void SetUp() override
    {
        OutputEditorTest::SetUp();

        // Scenes A1 (the output's own), A2, an untitled one, A4, A5.
        for (auto title : { "A2", "", "A4", "A5" })
            arrangementNode().appendChild (juce::ValueTree (IDs::SCENE, { { IDs::Title, title } }), nullptr);

        settle();
        sceneSwitch = addOutput (IDs::SCENESWITCHOUTPUT);
        show (editor);
        editor.setOutputTree (sceneSwitch);
        pumpMessages();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        OutputEditorTest::TearDown();
    }

    // Writes each row as text#id, so a gap in the ids shows as well as the order: the untitled
    // third scene yields no row, and A4 keeps #4 rather than moving up to #3.
    juce::StringArray items()
    {
        juce::StringArray texts;
        auto& chooser = editor.getSceneChooser();

        for (int i = 0; i < chooser.getNumItems(); ++i)
            texts.add (chooser.getItemText (i) + "#" + juce::String (chooser.getItemId (i)));

        return texts;
    }

    juce::ValueTree sceneSwitch;
    SceneSwitchOutputComponent editor;
};
} // namespace

TEST_F (SceneSwitchOutputComponentTest, ListsTheTitledScenesOfItsArrangementAndChoosingTheThirdStoresThree)
{
    EXPECT_EQ (items(), juce::StringArray ({ "A1#1", "A2#2", "A4#4", "A5#5" }));
    EXPECT_EQ ((int) sceneSwitch[IDs::SceneToSwitchTo], 1);
    EXPECT_EQ (editor.getSceneChooser().getText(), "A1");
    EXPECT_EQ (editor.getSceneLabel().getText(), "Scene");
    EXPECT_EQ (editor.getSceneLabel().getBounds(), juce::Rectangle<int> (0, 10, 100, 20));
    EXPECT_EQ (editor.getSceneChooser().getBounds(), juce::Rectangle<int> (110, 10, 150, 20));
    EXPECT_EQ (editor.getSceneChooser().getTooltip(), Tooltips::getTooltip (123));
    // Empties what the setup recorded, so a later undo step could only come from the choices
    // below.
    undo()->clearUndoHistory();

    // The third scene of the arrangement is the untitled one: "A4" is the fourth.
    editor.getSceneChooser().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ ((int) sceneSwitch[IDs::SceneToSwitchTo], 1) << "no item has id 3";
    editor.getSceneChooser().setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ ((int) sceneSwitch[IDs::SceneToSwitchTo], 4);
    // Index 1 is the second row, A2 with id 2. The node takes the id, not the row index.
    editor.getSceneChooser().setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ ((int) sceneSwitch[IDs::SceneToSwitchTo], 2);
    EXPECT_FALSE (undo()->canUndo()) << "a chooser's value is no undo step";

    // Titled third scene: choosing it stores 3.
    arrangementNode().getChild (2).setProperty (IDs::Title, "A3", nullptr);
    // Setting the same tree again lists the scenes with the new title, so an item with id 3 now
    // exists.
    editor.setOutputTree (sceneSwitch);
    editor.getSceneChooser().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ ((int) sceneSwitch[IDs::SceneToSwitchTo], 3);
    EXPECT_EQ (editor.getSceneChooser().getText(), "A3");
    saveTestImage (renderOnBackground (editor), "scene-switch-output");
}

TEST_F (SceneSwitchOutputComponentTest, ShowingANodeWritesNothingEvenWhenItsSceneIsNotListed)
{
    editor.getSceneChooser().setSelectedId (4, juce::sendNotificationSync);
    ASSERT_EQ ((int) sceneSwitch[IDs::SceneToSwitchTo], 4);

    // A second output whose scene is beyond the list, shown after one with a selection.
    auto beyond = addOutput (IDs::SCENESWITCHOUTPUT);
    beyond.setProperty (IDs::SceneToSwitchTo, 9, nullptr);
    // Taken after the 9 is written, so a difference can only come from showing the node.
    const auto before = projectXml();
    editor.setOutputTree (beyond);
    pumpMessages();
    // Id 0 is a combo box without a selection: the 4 chosen for the former output must not linger.
    EXPECT_EQ (editor.getSceneChooser().getSelectedId(), 0);
    EXPECT_EQ ((int) beyond[IDs::SceneToSwitchTo], 9);
    EXPECT_EQ (projectXml(), before);

    // A node outside any arrangement lists nothing.
    juce::ValueTree loose (IDs::SCENESWITCHOUTPUT, { { IDs::SceneToSwitchTo, 2 } });
    editor.setOutputTree (loose);
    pumpMessages();
    EXPECT_EQ (editor.getSceneChooser().getNumItems(), 0);
    EXPECT_EQ ((int) loose[IDs::SceneToSwitchTo], 2);
}
