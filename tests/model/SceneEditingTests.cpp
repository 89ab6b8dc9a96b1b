/*
 * Tests the edits that Scene's static functions make to a scene's ValueTree: joining nodes by
 * cords, removing them, creating and copying them, and giving copies new ids. A test changes the
 * fixture's sceneTree, then reads the result back from the tree or from the live Scene built on
 * it, which follows the tree's changes. Edits given undo() enter the undo history and can be
 * reverted by transaction; edits given a null manager stay out of it, which the tests use to set
 * up data that an undo must not touch.
 */
#include "support/SceneTest.h"

#include <gtest/gtest.h>

namespace
{
class SceneEditingTest : public SceneTest
{
protected:
    void SetUp() override
    {
        // The scene is built on the engine that the base fixture holds, so it comes after the base
        // set-up and is dropped before the base tear-down.
        SceneTest::SetUp();
        scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);
    }

    void TearDown() override
    {
        scene.reset();
        SceneTest::TearDown();
    }

    juce::ValueTree cordList() { return sceneTree.getChildWithName (IDs::CONNECTEDNODELIST); }

    // The ids need not belong to existing nodes: several tests join bare numbers. Without an undo
    // manager the cord stays out of the history.
    juce::Result connect (juce::int64 from, juce::int64 to, int sourcePort = 0, int destinationPort = 0,
                          juce::UndoManager* um = nullptr)
    {
        return Scene::addConnection (sceneTree, from, to, sourcePort, destinationPort, um);
    }

    /** The cords as "source:port>destination:port", in list order. */
    juce::String cords()
    {
        juce::StringArray result;

        for (const auto& c : cordList())
            result.add (c[IDs::SourceUniqueId].toString() + ":" + c[IDs::SourcePortNumber].toString() + ">" +
                        c[IDs::DestinationUniqueId].toString() + ":" + c[IDs::DestinationPortNumber].toString());

        return result.joinIntoString (" ");
    }

    /** A node of the given list with a UniqueId but no engine object. */
    juce::ValueTree addBareNode (const juce::Identifier& listType, const juce::Identifier& type, juce::int64 id)
    {
        // The id is set before the node joins its list, so whoever listens to the tree sees the
        // node arrive with its id in place.
        juce::ValueTree node (type, { { IDs::UniqueId, id } });
        sceneTree.getChildWithName (listType).appendChild (node, nullptr);
        return node;
    }

    // Starts without children; the lists that the tests look up are there once a Scene has been
    // built on the tree.
    juce::ValueTree sceneTree { IDs::SCENE };
    std::unique_ptr<Scene> scene;
};
} // namespace

TEST_F (SceneEditingTest, CordsAreNeverDoubled)
{
    EXPECT_TRUE (connect (1, 2).wasOk());
    // The repeated call reports success but adds nothing. Ports are part of a cord's identity, so
    // the next two calls do add cords, and four calls leave three.
    EXPECT_TRUE (connect (1, 2).wasOk());
    EXPECT_TRUE (connect (1, 2, 0, 1).wasOk());
    EXPECT_TRUE (connect (1, 2, 1, 0).wasOk());
    EXPECT_EQ (cords(), "1:0>2:0 1:0>2:1 1:1>2:0");

    // A scene without a cord list still gives ok, and no list is made for it.
    juce::ValueTree noLists (IDs::SCENE);
    EXPECT_TRUE (Scene::addConnection (noLists, 1, 2, 0, 0, nullptr).wasOk());
    EXPECT_EQ (noLists.getNumChildren(), 0);
}

TEST_F (SceneEditingTest, ACordThatClosesALoopIsRefusedWithAReason)
{
    // The existing cords are laid first, then from>to is tried. It must be refused when `to`
    // already leads to `from`, or when both are the same node.
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> existing;
        int from, to;
        bool refused;
    };

    // With 1>2 and 2>3 in place, 3>1 is refused because 1 already leads to 3. In the diamond, 3>4
    // is accepted although 4 is then reached along two ways, since no cord leaves 4.
    const Case cases[] = {
        { "onto itself", {}, 5, 5, true },
        { "straight back", { { 1, 2 } }, 2, 1, true },
        { "back round three nodes", { { 1, 2 }, { 2, 3 } }, 3, 1, true },
        { "into a branch of a loop-free patch", { { 1, 2 }, { 1, 3 }, { 3, 4 } }, 4, 2, false },
        { "a diamond", { { 1, 2 }, { 1, 3 }, { 2, 4 } }, 3, 4, false },
        { "back from the end of a long chain", { { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 5 }, { 5, 6 } }, 6, 2, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases reuse the same small ids, so cords left from one case could close a loop in
        // the next.
        cordList().removeAllChildren (nullptr);

        for (auto [from, to] : c.existing)
            ASSERT_TRUE (connect (from, to).wasOk());

        const auto before = cordList().getNumChildren();
        // Leaves from port 1 while the existing cords use port 0: a loop is judged by nodes,
        // whatever ports its cords use.
        const auto result = connect (c.from, c.to, 1, 0);

        EXPECT_EQ (result.failed(), c.refused);
        EXPECT_EQ (cordList().getNumChildren(), before + (c.refused ? 0 : 1));

        if (c.refused)
        {
            EXPECT_TRUE (result.getErrorMessage().contains ("loop"));
        }
    }
}

TEST_F (SceneEditingTest, RemovingANodeTakesItsCordsFirstAndUndoBringsAllBack)
{
    auto input = addBareNode (IDs::MAPPINGINPUTLIST, IDs::MAPPINGINPUT, 10);
    auto output = addBareNode (IDs::MAPPINGOUTPUTLIST, IDs::MAPPINGOUTPUT, 20);
    addBareNode (IDs::MAPPINGINPUTLIST, IDs::MAPPINGINPUT, 11);
    // No node has id 30, yet the cord to it is kept. Nodes and cords are made outside the history,
    // so the undo below reverts the removal alone.
    connect (10, 20);
    connect (11, 20);
    connect (10, 30);

    undo()->beginNewTransaction ("Delete Selected Items");
    Scene::removeNode (output, undo());

    EXPECT_EQ (cords(), "10:0>30:0");
    // `output` is a handle to the shared node, so it stays usable after the removal and can be
    // asked for its parent again after the undo.
    EXPECT_FALSE (output.getParent().isValid());

    // Undo restores the node first, then its cords, in their old places.
    juce::StringArray order;
    // JUCE undoes a transaction's actions in reverse, so the order in which children come back
    // shows the order of removal: cords first, node last.
    struct OrderRecorder : juce::ValueTree::Listener
    {
        explicit OrderRecorder (juce::StringArray& o) : order (o) {}
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override
        {
            order.add (child.getType().toString());
        }
        juce::StringArray& order;
    } recorder { order };
    // A listener on the root also hears of children added to the lists below it.
    sceneTree.addListener (&recorder);

    ASSERT_TRUE (undo()->undo());
    EXPECT_EQ (order.joinIntoString (","), "MAPPINGOUTPUT,CONNECTEDNODE,CONNECTEDNODE");
    EXPECT_EQ (cords(), "10:0>20:0 11:0>20:0 10:0>30:0");
    EXPECT_EQ (output.getParent(), sceneTree.getChildWithName (IDs::MAPPINGOUTPUTLIST));
    // The recorder is a local, while the tree belongs to the fixture and outlives it.
    sceneTree.removeListener (&recorder);

    // Inputs go the same way; a node without a list, or a list without a scene, is left alone.
    Scene::removeMappingInput (input, nullptr);
    // Node 10 was the source of two cords, to 20 and to 30; both went with it.
    EXPECT_EQ (cords(), "11:0>20:0");

    // Shares id 11 with a node in the scene, so the surviving cord 11>20 would vanish if a removal
    // matched ids without regard to the scene.
    juce::ValueTree loose (IDs::MAPPINGOUTPUT, { { IDs::UniqueId, 11 } });
    Scene::removeNode (loose, nullptr);
    juce::ValueTree list (IDs::MAPPINGOUTPUTLIST);
    list.appendChild (loose, nullptr);
    Scene::removeNode (loose, nullptr);
    EXPECT_EQ (loose.getParent(), list) << "removeNode needs a scene above the list";
    Scene::removeMappingOutput (loose, nullptr);
    EXPECT_FALSE (loose.getParent().isValid()) << "removeMappingOutput only needs the list";
    EXPECT_EQ (cords(), "11:0>20:0");
}

TEST_F (SceneEditingTest, RemovingManyNodesAtOnceTakesTheirCordsAndUndoAndRedoPutEverythingBack)
{
    const auto first = addBareNode (IDs::MAPPINGINPUTLIST, IDs::MAPPINGINPUT, 10);
    addBareNode (IDs::MAPPINGINPUTLIST, IDs::MAPPINGINPUT, 11);
    addBareNode (IDs::MAPPINGOUTPUTLIST, IDs::MAPPINGOUTPUT, 20);
    const auto second = addBareNode (IDs::MAPPINGOUTPUTLIST, IDs::MAPPINGOUTPUT, 21);
    addBareNode (IDs::SIGNALPROCESSORLIST, IDs::SIGNALPROCESSOR, 30);
    // setProperty returns the same tree, so `tool` is a handle to the node appended below, not to
    // a copy.
    auto tool = makeInstrumentNode ("Tool").setProperty (IDs::UniqueId, 40, nullptr);
    sceneTree.getChildWithName (IDs::INSTRUMENTLIST).appendChild (tool, nullptr);
    connect (10, 20);
    connect (11, 21);
    connect (10, 30);
    connect (30, 21);
    connect (11, 40);
    // A deep copy, unaffected by later edits, to compare the tree with after the undo.
    const auto made = sceneTree.createCopy();
    // Two cords leave node 10 in the tree, but the processor at 30 was given no ProcessorId, so
    // just the cord to 20 is a live connection.
    ASSERT_EQ (scene->findNode (10)->getSendPort (0)->getNumConnections(), 1) << "a cord to a processor of no kind";

    // A tree in no scene is left alone; so are the cords that name only the music tool.
    juce::ValueTree loose (IDs::MAPPINGINPUT, { { IDs::UniqueId, 11 } });
    undo()->beginNewTransaction ("Delete Selected Items");
    // Four of the five cords touch 10 or 21 and go. 11>40 stays although the tool at 40 is
    // removed, and `loose` costs node 11 nothing despite sharing its id.
    Scene::removeNodes ({ first, second, tool, loose }, undo());
    EXPECT_EQ (cords(), "11:0>40:0");
    EXPECT_EQ (sceneTree.getChildWithName (IDs::MAPPINGINPUTLIST).getNumChildren(), 1);
    EXPECT_EQ (sceneTree.getChildWithName (IDs::MAPPINGOUTPUTLIST).getNumChildren(), 1);
    EXPECT_EQ (sceneTree.getChildWithName (IDs::INSTRUMENTLIST).getNumChildren(), 0);
    EXPECT_EQ (scene->findNode (10), nullptr);
    EXPECT_EQ (scene->findNode (11)->getSendPort (0)->getNumConnections(), 0);
    const auto removed = sceneTree.createCopy();

    // One undo restores the whole batch. The comparison covers properties, children and their
    // order, and the port counts show that the live connections are back too.
    ASSERT_TRUE (undo()->undo());
    EXPECT_TRUE (sceneTree.isEquivalentTo (made)) << "every node and cord with its id, in its place";
    EXPECT_EQ (scene->findNode (10)->getSendPort (0)->getNumConnections(), 1);
    EXPECT_EQ (scene->findNode (11)->getSendPort (0)->getNumConnections(), 1);

    ASSERT_TRUE (undo()->redo());
    EXPECT_TRUE (sceneTree.isEquivalentTo (removed));
    EXPECT_EQ (scene->findNode (10), nullptr);
}

TEST_F (SceneEditingTest, CreatedNodesGoToTheirListsThroughTheUndoManager)
{
    undo()->beginNewTransaction ("Add");
    const auto input = Scene::createMappingInput (sceneTree, undo());
    const auto output = Scene::createMappingOutput (sceneTree, undo());
    const auto processor = Scene::createSignalProcessor (sceneTree, "Invert", undo());

    // Kinds 0 to 2 each write a Type property; kind 3 leaves it out, which the list below shows as
    // "none".
    for (int kind = 0; kind < 4; ++kind)
        Scene::createInstrument (sceneTree, kind, undo());

    EXPECT_EQ (input.getParent().getType(), IDs::MAPPINGINPUTLIST);
    EXPECT_EQ (output.getParent().getType(), IDs::MAPPINGOUTPUTLIST);
    EXPECT_EQ (processor.getParent().getType(), IDs::SIGNALPROCESSORLIST);
    EXPECT_EQ (processor[IDs::ProcessorId].toString(), "Invert");

    juce::StringArray types;
    for (const auto& instrument : sceneTree.getChildWithName (IDs::INSTRUMENTLIST))
        types.add (instrument.hasProperty (IDs::Type) ? instrument[IDs::Type].toString() : "none");
    EXPECT_EQ (types.joinIntoString (","), "CHORDMACHINE,NOTEMATRIX,NOTEMATRIXLEGACY,none");

    // The seven creations share one transaction, so a single undo empties the lists.
    ASSERT_TRUE (undo()->undo());
    for (const auto& list : sceneTree)
        EXPECT_EQ (list.getNumChildren(), 0) << list.getType().toString();

    // Without the list nothing is added, and the node belongs to no tree.
    juce::ValueTree bare (IDs::SCENE);
    EXPECT_FALSE (Scene::createMappingInput (bare, nullptr).getParent().isValid());
}

TEST_F (SceneEditingTest, CopiesLeaveTheirSourcesAlone)
{
    juce::ValueTree processor (IDs::SIGNALPROCESSOR, { { IDs::UniqueId, 7 }, { IDs::YPosition, 100 } });
    // The copy is placed 40 lower than its source, 100 becoming 140, while the source keeps its
    // position and stays outside the scene.
    Scene::addSignalProcessorCopy (sceneTree, processor, nullptr);

    const auto copy = sceneTree.getChildWithName (IDs::SIGNALPROCESSORLIST).getChild (0);
    EXPECT_EQ ((int) copy[IDs::YPosition], 140);
    EXPECT_EQ ((int) processor[IDs::YPosition], 100);
    EXPECT_FALSE (processor.getParent().isValid());

    juce::ValueTree output (IDs::MAPPINGOUTPUT, { { IDs::UniqueId, 42 } });
    output.appendChild (juce::ValueTree ("MIDIOUTPUT"), nullptr);
    // The flag decides about the id: false keeps 42, true takes a new one from the engine's ids.
    Scene::addMappingOutputCopy (sceneTree, output, false, nullptr, engine->getUniqueIds());
    Scene::addMappingOutputCopy (sceneTree, output, true, nullptr, engine->getUniqueIds());
    Scene::addMappingInputCopy (sceneTree, juce::ValueTree (IDs::MAPPINGINPUT, { { IDs::UniqueId, 43 } }), nullptr);
    Scene::addInstrumentCopy (sceneTree, makeInstrumentNode ("a"), nullptr);

    const auto outputs = sceneTree.getChildWithName (IDs::MAPPINGOUTPUTLIST);
    EXPECT_EQ ((juce::int64) outputs.getChild (0)[IDs::UniqueId], 42);
    EXPECT_NE ((juce::int64) outputs.getChild (1)[IDs::UniqueId], 42);
    EXPECT_EQ (outputs.getChild (1).getNumChildren(), 1) << "the copy is deep";
    EXPECT_EQ ((juce::int64) sceneTree.getChildWithName (IDs::MAPPINGINPUTLIST).getChild (0)[IDs::UniqueId], 43);
    EXPECT_EQ ((juce::int64) output[IDs::UniqueId], 42);
    EXPECT_EQ (scene->getNumInstruments(), 1);
}

TEST_F (SceneEditingTest, RenewedIdsRewireTheCordsOfTheCopiedSet)
{
    juce::ValueTree a (IDs::MAPPINGINPUT, { { IDs::UniqueId, 1 } });
    juce::ValueTree b (IDs::MAPPINGOUTPUT, { { IDs::UniqueId, 2 } });
    juce::ValueTree aToB (IDs::CONNECTEDNODE, { { IDs::SourceUniqueId, 1 }, { IDs::DestinationUniqueId, 2 } });
    // Node 3 is not among the copied trees, so this cord's destination must keep its id while its
    // source follows node 1.
    juce::ValueTree aToC (IDs::CONNECTEDNODE, { { IDs::SourceUniqueId, 1 }, { IDs::DestinationUniqueId, 3 } });

    // The array holds handles to the same trees, so the new ids can be read through a, b and the
    // cords.
    juce::Array<juce::ValueTree> copied { a, b, aToB, aToC };
    Scene::renewUniqueIds (copied, engine->getUniqueIds());

    const auto newA = (juce::int64) a[IDs::UniqueId];
    const auto newB = (juce::int64) b[IDs::UniqueId];
    EXPECT_NE (newA, 1);
    EXPECT_NE (newB, 2);
    EXPECT_NE (newA, newB);
    EXPECT_EQ ((juce::int64) aToB[IDs::SourceUniqueId], newA);
    EXPECT_EQ ((juce::int64) aToB[IDs::DestinationUniqueId], newB);
    EXPECT_EQ ((juce::int64) aToC[IDs::SourceUniqueId], newA);
    EXPECT_EQ ((juce::int64) aToC[IDs::DestinationUniqueId], 3);
    EXPECT_FALSE (aToB.hasProperty (IDs::UniqueId));
}

TEST_F (SceneEditingTest, EditorsUndoByTheTransactionNameAndTheConnectingCordStays)
{
    undo()->beginNewTransaction ("Add Mapping Input and Output");
    // Both nodes go through the undo manager, but the cord between them does not.
    Scene::createConnectedInputAndOutput (sceneTree, undo());

    const auto input = sceneTree.getChildWithName (IDs::MAPPINGINPUTLIST).getChild (0);
    const auto output = sceneTree.getChildWithName (IDs::MAPPINGOUTPUTLIST).getChild (0);
    ASSERT_TRUE (input.hasProperty (IDs::UniqueId)) << "the scene's objects give new nodes their ids at once";
    EXPECT_EQ (cords(), input[IDs::UniqueId].toString() + ":0>" + output[IDs::UniqueId].toString() + ":0");
    EXPECT_EQ (scene->getNumMappingInputs(), 1);
    EXPECT_EQ (scene->getNumMappingOutputs(), 1);

    // Port 1 makes this a second cord; repeating port 0 would add nothing.
    undo()->beginNewTransaction ("Add Connection");
    ASSERT_TRUE (
        connect ((juce::int64) input[IDs::UniqueId], (juce::int64) output[IDs::UniqueId], 1, 0, undo()).wasOk());

    EXPECT_EQ (undo()->getUndoDescription(), "Add Connection");
    ASSERT_TRUE (undo()->undo());
    EXPECT_EQ (cordList().getNumChildren(), 1);

    EXPECT_EQ (undo()->getUndoDescription(), "Add Mapping Input and Output");
    ASSERT_TRUE (undo()->undo());
    EXPECT_EQ (scene->getNumMappingInputs(), 0);
    EXPECT_EQ (scene->getNumMappingOutputs(), 0);
    // The cord outlives both of its nodes, and with the two transactions undone the history has
    // nothing left to undo.
    EXPECT_EQ (cordList().getNumChildren(), 1) << "the cord was made outside the history";
    EXPECT_FALSE (undo()->canUndo());
}
