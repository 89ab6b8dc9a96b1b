/*
 * Runs copy, cut, paste, group and colour edits on selected tiles and checks what they do to the
 * arrangement tree. Nodes are created and connected without an undo manager, and the history is
 * cleared just before the edit, so the steps counted afterwards belong to that edit alone. A text
 * snapshot taken at the same point is what undo has to restore. Selection and clipboard are
 * reached through the engine, while the tiles to select come from the canvas.
 */
#include "UndoSteps.h"
#include "outputs/OutputIDs.h"
#include "support/ArrangementManagerTest.h"
#include "support/MessageLoop.h"
#include "ui/scene/SceneComponent.h"
#include "ui/scene/SceneItemSelection.h"

#include <set>

namespace
{
// The var is cast explicitly so that ids compare as 64-bit integers.
juce::int64 idOf (const juce::ValueTree& node) { return (juce::int64) node[IDs::UniqueId]; }
} // namespace

/**
    The selection's edits and the clipboard over the current scene of a bound
    arrangement (A1 of A1, A2), with a canvas on screen whose tiles are what
    gets selected. Every edit is checked to undo and redo as one step.
*/
class SceneItemClipboardTest : public ArrangementManagerTest
{
protected:
    void SetUp() override
    {
        ArrangementManagerTest::SetUp();
        bindArrangements (1, 2);
        // The first scene exists only once the arrangements are bound, and the canvas below is
        // built on this same tree.
        scene = arrangementNode().getChild (0);

        window.setBounds (0, 0, 900, 1000);
        window.addToDesktop (0);
        window.setVisible (true);
        testing_support::runMessageLoopUntil ([this] { return window.getPeer() != nullptr; });

        canvas = std::make_unique<SceneComponent> (*engine, scene);
        window.addAndMakeVisible (*canvas);
        canvas->setBounds (0, 0, 800, canvas->getHeight());
    }

    void TearDown() override
    {
        // The canvas and its tiles go before the selection is cleared. Selection and clipboard are
        // reached through the engine, so both are emptied while it still exists, and nothing
        // carries over.
        canvas.reset();
        deselectAllSceneItems (*engine);
        clearSceneItemClipboard (*engine);
        window.removeFromDesktop();
        ArrangementManagerTest::TearDown();
    }

    juce::ValueTree list (const juce::Identifier& type) { return scene.getChildWithName (type); }

    // Finds the tile by node identity, so a copy with equal properties does not match. Returns
    // null when no tile shows the node. Look the tile up again after an edit rather than keeping
    // the pointer, since edits can add and remove tiles.
    SelectableComponent* tileOf (const juce::ValueTree& node)
    {
        SelectableComponent* found = nullptr;

        // The lambda is generic because the four lists hold different tile types.
        const auto search = [&] (const auto& tiles)
        {
            for (const auto& tile : tiles)
                if (tile->getValueTree() == node)
                    found = tile;
        };

        search (canvas->getMappingInputTiles());
        search (canvas->getMappingOutputTiles());
        search (canvas->getInstrumentTiles());
        search (canvas->getSignalProcessorTiles());
        return found;
    }

    // Replaces the current selection. A node without a tile fails the test and ends this helper
    // early, with the nodes before it already selected.
    void select (std::initializer_list<juce::ValueTree> nodes)
    {
        deselectAllSceneItems (*engine);

        for (const auto& node : nodes)
        {
            auto* tile = tileOf (node);
            ASSERT_NE (tile, nullptr) << node.getType().toString();
            addSceneItemToSelection (*engine, tile);
        }
    }

    // Joins port 0 to port 0 through the model, which can refuse a cord; a refusal counts as a
    // failure. No undo manager is passed, so the cord is not an undo step.
    void connect (const juce::ValueTree& from, const juce::ValueTree& to)
    {
        ASSERT_TRUE (Scene::addConnection (scene, idOf (from), idOf (to), 0, 0, nullptr).wasOk());
    }

    // Covers the whole arrangement with all of its scenes and properties, so a change outside the
    // current scene shows up too.
    juce::String snapshot() { return arrangementNode().toXmlString(); }

    void expectUndoAndRedo (const juce::String& before, int steps, const juce::String& name)
    {
        // The snapshot is passed as a function so that it can be taken afresh as the tree changes,
        // whereas the text in before stays fixed.
        testing_support::expectUndoAndRedo (
            *undo(), [this] { return snapshot(); }, before, steps, name);
    }

    juce::ValueTree scene;
    juce::Component window;
    std::unique_ptr<SceneComponent> canvas;
};

TEST_F (SceneItemClipboardTest, TwoLinkedNodesCopyWithTheirOneCordAndEachPasteIsAnIndependentPair)
{
    const auto input = Scene::createMappingInput (scene, nullptr);
    const auto output = Scene::createMappingOutput (scene, nullptr);
    const auto outside = Scene::createMappingOutput (scene, nullptr);
    // This cord leads to a node that is not selected, so it must stay out of the clipboard. It is
    // child 0 of the cord list and the cord to be copied is child 1.
    connect (input, outside);
    connect (input, output);
    select ({ input, output });

    copySelectedSceneItems (*engine);
    // Two nodes and one cord, with the nodes ahead of the cord.
    ASSERT_EQ (sceneItemClipboard (*engine)->size(), 3);
    EXPECT_EQ ((*sceneItemClipboard (*engine))[0].getType(), IDs::MAPPINGINPUT);
    EXPECT_EQ ((*sceneItemClipboard (*engine))[1].getType(), IDs::MAPPINGOUTPUT);
    const auto copiedCord = (*sceneItemClipboard (*engine))[2];
    EXPECT_EQ ((juce::int64) copiedCord[IDs::DestinationUniqueId], idOf (output)) << "the cord among the copies only";

    // The clipboard's cord is its own: editing the scene's cord leaves it alone.
    list (IDs::CONNECTEDNODELIST).getChild (1).setProperty (IDs::SourcePortNumber, 1, nullptr);
    EXPECT_EQ ((int) copiedCord[IDs::SourcePortNumber], 0);
    // The scene's cord gets its old port back before the snapshot is taken.
    list (IDs::CONNECTEDNODELIST).getChild (1).setProperty (IDs::SourcePortNumber, 0, nullptr);

    undo()->clearUndoHistory();
    const auto before = snapshot();
    pasteSceneItems (*engine);
    pasteSceneItems (*engine);

    const auto inputs = list (IDs::MAPPINGINPUTLIST), outputs = list (IDs::MAPPINGOUTPUTLIST);
    // Each paste adds one input, one output and one cord: 1 + 2 inputs, 2 + 2 outputs and 2 + 2
    // cords.
    ASSERT_EQ (inputs.getNumChildren(), 3);
    ASSERT_EQ (outputs.getNumChildren(), 4);
    ASSERT_EQ (list (IDs::CONNECTEDNODELIST).getNumChildren(), 4);
    EXPECT_EQ (sceneItemClipboard (*engine)->size(), 3) << "a paste leaves the clipboard as it was";

    std::set<juce::int64> ids;

    for (const auto& node : inputs)
        ids.insert (idOf (node));

    for (const auto& node : outputs)
        ids.insert (idOf (node));

    // Three inputs and four outputs share one set, so an id used by both kinds would also lower
    // the count.
    EXPECT_EQ (ids.size(), 7u) << "every pasted node has an id of its own";

    for (int paste = 0; paste < 2; ++paste)
    {
        // Pasted nodes follow the existing ones. The first paste has cord 2 joining input 1 to
        // output 2, and the second has cord 3 joining input 2 to output 3.
        const auto cord = list (IDs::CONNECTEDNODELIST).getChild (2 + paste);
        EXPECT_EQ ((juce::int64) cord[IDs::SourceUniqueId], idOf (inputs.getChild (1 + paste))) << paste;
        EXPECT_EQ ((juce::int64) cord[IDs::DestinationUniqueId], idOf (outputs.getChild (2 + paste))) << paste;
    }

    // Checked before the undo steps, which take the pasted nodes out of the scene.
    EXPECT_TRUE (isOnlySelectedSceneItem (*engine, tileOf (outputs.getChild (3))))
        << "the last pasted tile ends selected";
    expectUndoAndRedo (before, 2, "Paste");
}

TEST_F (SceneItemClipboardTest, ACutUndoesInOneStepAndItsNodesPasteBackWithNewIds)
{
    const auto input = Scene::createMappingInput (scene, nullptr);
    auto processor = Scene::createSignalProcessor (scene, "invert", nullptr);
    processor.setProperty (IDs::YPosition, 100, nullptr);
    connect (input, processor);
    select ({ input, processor });
    undo()->clearUndoHistory();
    const auto before = snapshot();

    cutSelectedSceneItems (*engine);
    EXPECT_EQ (list (IDs::MAPPINGINPUTLIST).getNumChildren(), 0);
    EXPECT_EQ (list (IDs::SIGNALPROCESSORLIST).getNumChildren(), 0);
    EXPECT_EQ (list (IDs::CONNECTEDNODELIST).getNumChildren(), 0);
    EXPECT_EQ (getNumSelectedSceneItems (*engine), 0);
    expectUndoAndRedo (before, 1, "Cut Selected Items");

    pasteSceneItems (*engine);
    const auto pastedInput = list (IDs::MAPPINGINPUTLIST).getChild (0);
    const auto pastedProcessor = list (IDs::SIGNALPROCESSORLIST).getChild (0);
    // The handles from before the cut keep the removed nodes alive, so their ids can still be read
    // and compared.
    EXPECT_NE (idOf (pastedInput), idOf (input));
    EXPECT_NE (idOf (pastedProcessor), idOf (processor));
    EXPECT_EQ ((int) pastedProcessor[IDs::YPosition], 140) << "a pasted processor sits 40 below the copied one";

    const auto cord = list (IDs::CONNECTEDNODELIST).getChild (0);
    EXPECT_EQ ((juce::int64) cord[IDs::SourceUniqueId], idOf (pastedInput));
    EXPECT_EQ ((juce::int64) cord[IDs::DestinationUniqueId], idOf (pastedProcessor));
}

TEST_F (SceneItemClipboardTest, GroupingMergesTheSelectedOutputsIntoTheFirstAsOneStep)
{
    const auto device = addProjectDevice();
    const auto input = Scene::createMappingInput (scene, nullptr);
    juce::Array<juce::ValueTree> outputs;

    for (const auto& names : { juce::StringArray { "a" }, juce::StringArray { "b1", "b2" }, juce::StringArray { "c" } })
    {
        auto output = makeFeedbackOutputNode (device, names[0], 1.0);

        // The first name makes the output itself and each further name adds a child to it. The
        // child is copied because a ValueTree node can have only one parent. The three outputs
        // hold 1, 2 and 1 children.
        for (int i = 1; i < names.size(); ++i)
            output.appendChild (makeFeedbackOutputNode (device, names[i], 1.0).getChild (0).createCopy(), nullptr);

        list (IDs::MAPPINGOUTPUTLIST).appendChild (output, nullptr);
        outputs.add (output);
    }

    connect (input, outputs[0]);
    connect (input, outputs[1]);
    select ({ outputs[0], outputs[1], outputs[2] });
    EXPECT_TRUE (areAllSelectedSceneItemsMappingOutputs (*engine));
    // Adding one input is enough to make the answer false; it is deselected again so that only
    // outputs get grouped.
    addSceneItemToSelection (*engine, tileOf (input));
    EXPECT_FALSE (areAllSelectedSceneItemsMappingOutputs (*engine));
    deselectSceneItem (*engine, tileOf (input));

    // Read before grouping, because the group is expected to carry on with the first output's id.
    const auto firstId = idOf (outputs[0]);
    undo()->clearUndoHistory();
    const auto before = snapshot();
    groupSelectedMappingOutputs (*engine, scene);

    ASSERT_EQ (list (IDs::MAPPINGOUTPUTLIST).getNumChildren(), 1);
    const auto group = list (IDs::MAPPINGOUTPUTLIST).getChild (0);
    EXPECT_EQ (idOf (group), firstId);
    EXPECT_EQ (group[IDs::Name].toString(), "Group");

    juce::StringArray held;

    for (const auto& output : group)
        held.add (output[IDs::OutputIdentifier].toString());

    // The children keep the order of their outputs, and b1 and b2 stay together.
    EXPECT_EQ (held.joinIntoString (","), "a,b1,b2,c");
    // Even the cord to the first output goes, although the group keeps that output's id.
    EXPECT_EQ (list (IDs::CONNECTEDNODELIST).getNumChildren(), 0);
    EXPECT_EQ (getNumSelectedSceneItems (*engine), 0);
    expectUndoAndRedo (before, 1, "Group Mapping Outputs");
}

TEST_F (SceneItemClipboardTest, AColourReachesOnlyTheSelectedItemsThatHaveOneInOneStep)
{
    auto input = Scene::createMappingInput (scene, nullptr);
    auto output = Scene::createMappingOutput (scene, nullptr);
    input.setProperty (IDs::LabelColour, "ff60a5fa", nullptr);
    // Removed explicitly, so that the check below shows the edit does not add a colour where there
    // was none.
    output.removeProperty (IDs::LabelColour, nullptr);
    select ({ input, output });
    undo()->clearUndoHistory();
    const auto before = snapshot();

    setColourOfSelectedSceneItems (*engine, 0xff123456);
    EXPECT_EQ (input[IDs::LabelColour].toString(), "ff123456");
    EXPECT_FALSE (output.hasProperty (IDs::LabelColour));
    expectUndoAndRedo (before, 1, "Set colour of selected items");

    // The zero alpha and red digits vanish from the text, so 0x0000ff00 is stored with four digits
    // instead of eight.
    setColourOfSelectedSceneItems (*engine, 0x0000ff00);
    EXPECT_EQ (input[IDs::LabelColour].toString(), "ff00") << "lower-case hexadecimal without leading zeros";
}

TEST_F (SceneItemClipboardTest, APastedSceneIsAddedAsCopyOfAndUndoTakesItAwayAgain)
{
    Scene::createMappingInput (scene, nullptr);
    // The clipboard now holds a whole scene instead of nodes, so the paste adds to the arrangement
    // and not to the current scene.
    copyTreeToSceneItemClipboard (*engine, scene);
    undo()->clearUndoHistory();
    const auto before = snapshot();

    pasteSceneItems (*engine);
    ASSERT_EQ (arrangementNode().getNumChildren(), 3);
    EXPECT_EQ (arrangementNode().getChild (2)[IDs::Title].toString(), "Copy of A1");
    EXPECT_EQ (arrangementNode().getChild (2).getChildWithName (IDs::MAPPINGINPUTLIST).getNumChildren(), 1);
    EXPECT_EQ (currentScene(), 0) << "the copy is not made current";
    EXPECT_EQ (arrangements().getArrangement().getNumScenes(), 3);
    expectUndoAndRedo (before, 1, "Paste");

    // Made current after the paste, the copy's undo leaves a current scene that exists.
    arrangementNode().setProperty (IDs::CurrentScene, 2, nullptr);
    // Undo removes scene 2 while it is current. Two scenes remain, with indices 0 and 1, so the
    // current index has to drop to 1.
    EXPECT_TRUE (undo()->undo());
    EXPECT_EQ (arrangementNode().getNumChildren(), 2);
    EXPECT_EQ (arrangements().getArrangement().getNumScenes(), 2);
    EXPECT_EQ (currentScene(), 1);
}

TEST_F (SceneItemClipboardTest, WithoutACurrentSceneAPasteAddsNoNodes)
{
    const auto input = Scene::createMappingInput (scene, nullptr);
    select ({ input });
    copySelectedSceneItems (*engine);
    arrangementNode().setProperty (IDs::CurrentScene, -1, nullptr);
    // Taken after the current scene is unset, so that the -1 is in both snapshots. The clipboard
    // still holds an input, so an unchanged tree is not merely the result of an empty paste.
    const auto before = snapshot();

    pasteSceneItems (*engine);
    EXPECT_EQ (snapshot(), before);
}
