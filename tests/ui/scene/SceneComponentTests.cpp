/*
 * Checks that the canvas keeps its tiles, cords, selection and layout in step with the scene tree.
 * Some tests fill the tree first and let the canvas build everything at once; others bind the
 * scene model before the canvas and then edit through Scene, so that tiles appear and vanish as
 * the model announces them. Expected positions are exact pixels that follow from the canvas width
 * and the number of tiles above.
 */
#include "SceneCanvasTest.h"

#include "outputs/OutputIDs.h"
#include "ui/scene/SceneEditorIDs.h"
#include "ui/scene/SceneItemSelection.h"

namespace
{
// Keeps the order of the tiles, so the result can be compared with childrenOf. Two ValueTrees are
// equal only when they refer to the same node, so a match proves identity and order, not just
// equal content.
juce::Array<juce::ValueTree> treesOf (const auto& tiles)
{
    juce::Array<juce::ValueTree> trees;

    for (const auto& tile : tiles)
        trees.add (tile->getValueTree());

    return trees;
}

juce::Array<juce::ValueTree> childrenOf (const juce::ValueTree& parent)
{
    juce::Array<juce::ValueTree> children;

    for (const auto& child : parent)
        children.add (child);

    return children;
}
} // namespace

TEST_F (SceneCanvasTest, AnEmptySceneIs550HighAndMarksTheFirstInputPlace)
{
    auto& canvas = makeCanvas();
    EXPECT_TRUE (canvas.isEmpty());
    EXPECT_EQ (canvas.getHeight(), 550);
    EXPECT_EQ (canvas.getDropPlaceholderY(), 20);
    EXPECT_EQ (canvas.getWidth(), 800) << "the canvas keeps the width it is given";
}

// The lists are filled before the canvas exists, so it builds all of the tiles on construction.
TEST_F (SceneCanvasTest, ThreeMusicToolsAndFiveInputsTakeTheirPlaces)
{
    for (int i = 0; i < 3; ++i)
        list (IDs::INSTRUMENTLIST).appendChild (makeInstrumentNode ("Tool " + juce::String (i)), nullptr);

    for (int i = 0; i < 5; ++i)
        addInput (100 + i);

    addOutput (200);
    addOutput (201);
    auto& canvas = makeCanvas (500);

    const auto& tools = canvas.getInstrumentTiles();
    ASSERT_EQ (tools.size(), 3);
    EXPECT_EQ (tools[0]->getBounds(), juce::Rectangle<int> (40, 20, 200, 90));
    EXPECT_EQ (tools[1]->getPosition(), juce::Point<int> (250, 20));
    // Tools are 200 wide with a gap of 10, so a third one in the first row would start at 460 and
    // end at 660, past the canvas width of 500. It wraps to the next row, 90 + 10 lower.
    EXPECT_EQ (tools[2]->getPosition(), juce::Point<int> (40, 120));

    const auto& inputs = canvas.getMappingInputTiles();
    ASSERT_EQ (inputs.size(), 5);
    EXPECT_EQ (inputs[0]->getY(), 220) << "the columns start below the tools";
    EXPECT_EQ (inputs[4]->getY(), 220 + 4 * 44);
    EXPECT_EQ (canvas.getMappingOutputTiles()[1]->getY(), 264);
    // The place for the next input is one 44 pixel step below the last one: 396 + 44 = 440.
    EXPECT_EQ (canvas.getDropPlaceholderY(), 220 + 5 * 44);
    EXPECT_EQ (canvas.findNodeUIElement (100)->getUniqueId(), 100);
}

TEST_F (SceneCanvasTest, TilesFollowTheModelsAnnouncementsRemovalsAndReorders)
{
    // The model has to be bound before the nodes are created, because the tiles in this test come
    // from its announcements.
    bindSceneModel();
    auto& canvas = makeCanvas();

    const auto first = Scene::createMappingInput (sceneTree, nullptr);
    ASSERT_EQ (canvas.getMappingInputTiles().size(), 1);
    auto* firstTile = canvas.getMappingInputTiles()[0];
    EXPECT_TRUE (isSceneItemSelected (*engine, firstTile));
    EXPECT_EQ (selectedSceneItems (*engine)->getNumSelected(), 1);
    EXPECT_TRUE (firstTile->hasKeyboardFocus (false)) << "a new input's tile takes the keyboard";

    Scene::createSignalProcessor (sceneTree, "invert", nullptr);
    ASSERT_EQ (canvas.getSignalProcessorTiles().size(), 1);
    EXPECT_FALSE (isSceneItemSelected (*engine, canvas.getSignalProcessorTiles()[0]))
        << "processors are never selected";
    EXPECT_TRUE (isSceneItemSelected (*engine, firstTile));

    const auto second = Scene::createMappingInput (sceneTree, nullptr);
    const auto third = Scene::createMappingInput (sceneTree, nullptr);
    Scene::createMappingOutput (sceneTree, nullptr);
    EXPECT_EQ (selectedSceneItems (*engine)->getNumSelected(), 1) << "each new tile is selected alone";

    // The order first, second, third becomes third, first, second.
    list (IDs::MAPPINGINPUTLIST).moveChild (2, 0, nullptr);
    EXPECT_EQ (treesOf (canvas.getMappingInputTiles()), childrenOf (list (IDs::MAPPINGINPUTLIST)));
    EXPECT_EQ (canvas.getMappingInputTiles()[0]->getValueTree(), third);
    EXPECT_EQ (canvas.getMappingInputTiles()[0]->getY(), 20) << "the moved tile is laid out in its new place";
    EXPECT_EQ (canvas.getMappingInputTiles()[1]->getY(), 64);

    Scene::removeMappingInput (second, nullptr);
    EXPECT_EQ (treesOf (canvas.getMappingInputTiles()), (juce::Array<juce::ValueTree> { third, first }));

    // This notifies the listeners without changing a property; the identifier alone says what is
    // asked for. The four selected items are two inputs, one output and the processor, which
    // creation alone had left unselected.
    sceneTree.sendPropertyChangeMessage (IDs::SelectAll);
    EXPECT_EQ (selectedSceneItems (*engine)->getNumSelected(), 4);

    sceneTree.sendPropertyChangeMessage (IDs::SCENE);
    EXPECT_EQ (selectedSceneItems (*engine)->getNumSelected(), 0) << "a rebuild clears the selection";
    EXPECT_EQ (canvas.getMappingInputTiles().size(), 2);
    EXPECT_EQ (canvas.getSignalProcessorTiles().size(), 1);
}

// No scene model is bound, so the canvas has to notice the property change from the tree itself.
TEST_F (SceneCanvasTest, ExpandingAnOutputOrChangingAnyOfItsPropertiesLaysOutAgain)
{
    addOutput (200);
    addOutput (201);
    auto& canvas = makeCanvas();
    const auto second = canvas.getMappingOutputTiles()[1];
    // The bounds are spoilt on purpose, so that only a new layout can bring back the expected
    // ones. The expanded output has no children and takes no extra room, which leaves the second
    // at 20 + 44 = 64.
    second->setBounds (0, 0, 1, 1);

    list (IDs::MAPPINGOUTPUTLIST).getChild (0).setProperty (IDs::ViewIsExpanded, true, nullptr);
    EXPECT_EQ (second->getBounds(), juce::Rectangle<int> (470, 64, 290, 36));
}

TEST_F (SceneCanvasTest, UngroupingThreeOutputsGivesThreeSingleOutputsWithoutCordsOrUndo)
{
    bindSceneModel();
    auto& canvas = makeCanvas();
    addInput (100);
    auto group = Scene::createMappingOutput (sceneTree, nullptr);

    for (int channel = 1; channel <= 3; ++channel)
        group.appendChild (juce::ValueTree (IDs::MIDIOUTPUT, { { IDs::Channel, channel } }), nullptr);

    const auto groupId = (juce::int64) group[IDs::UniqueId];
    Scene::addConnection (sceneTree, 100, groupId, 0, 0, nullptr);
    ASSERT_EQ (canvas.getNodeConnections().size(), 1);
    // Clearing the history here means that a later canUndo could only come from the ungrouping.
    undo()->clearUndoHistory();

    canvas.ungroupMappingOutput (group);

    const auto outputs = list (IDs::MAPPINGOUTPUTLIST);
    ASSERT_EQ (outputs.getNumChildren(), 3);
    ASSERT_EQ (canvas.getMappingOutputTiles().size(), 3);

    for (int i = 0; i < 3; ++i)
    {
        const auto output = outputs.getChild (i);
        EXPECT_EQ (output.getNumChildren(), 1);
        EXPECT_EQ ((int) output.getChild (0)[IDs::Channel], i + 1);
        // Each single output has an id other than the group's, so a cord to the old group would
        // have no node to end at.
        EXPECT_NE ((juce::int64) output[IDs::UniqueId], groupId);
        EXPECT_EQ (canvas.getMappingOutputTiles()[i]->getValueTree(), output);
    }

    EXPECT_EQ (numCords(), 0);
    EXPECT_EQ (canvas.getNodeConnections().size(), 0);
    EXPECT_FALSE (undo()->canUndo()) << "ungrouping is not an undo step";
}

// The walk goes 100, 300, 301 and then 200. The cord from 301 back to 300 leads to a node already
// reached, and following it again would never end. Nodes 101 and 201 are not on the way and fade.
TEST_F (SceneCanvasTest, AltPressLightsWhatAnInputFeedsAndALoopEndsTheWalk)
{
    addInput (100);
    addInput (101);
    addProcessor (300, 100);
    addProcessor (301, 200);
    addOutput (200);
    addOutput (201);
    addCord (100, 300);
    addCord (300, 301);
    addCord (301, 300); // a loop the model would refuse, as an old project might hold it
    addCord (301, 200);
    auto& canvas = makeCanvas();

    canvas.highlightConnectionsFrom (*canvas.findNodeUIElement (100));

    for (auto id : { 100, 300, 301, 200 })
        EXPECT_EQ (canvas.findNodeUIElement (id)->getOwnerTile().getAlpha(), 1.0f) << id;

    for (auto id : { 101, 201 })
    {
        // A component keeps its alpha in 8 bits, so 0.1 comes back only approximately, while 1.0
        // is exact.
        EXPECT_NEAR (canvas.findNodeUIElement (id)->getOwnerTile().getAlpha(), 0.1f, 0.01f) << id;
        EXPECT_NEAR (canvas.findNodeUIElement (id)->getOpacity(), 0.1f, 0.01f) << id;
    }

    canvas.setAlphaOfAllNodeTiles (1.0f);
    EXPECT_EQ (canvas.findNodeUIElement (201)->getOwnerTile().getAlpha(), 1.0f);
}
