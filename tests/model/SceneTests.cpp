#include "model/InputIdentifier.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/ScheduledMidiSender.h"
#include "support/FakeMidiOutputPorts.h"
#include "support/LayeredPatchSizes.h"
#include "support/MidiOutputTest.h"
#include "support/RecordingVirtualMidiDriver.h"
#include "support/SceneTest.h"

#include <gtest/gtest.h>

namespace
{
class SceneObjectsTest : public SceneTest
{
protected:
    // The scene retires its music tools into its engine's deleter as it goes, so it goes before the engine.
    void TearDown() override
    {
        scene.reset();
        SceneTest::TearDown();
    }

    juce::ValueTree instrumentList() { return sceneTree.getChildWithName (IDs::INSTRUMENTLIST); }

    /** The names of the scene's music tools in order, "-" for a node without one. */
    juce::StringArray instrumentNames()
    {
        juce::StringArray names;

        for (int i = 0; i < scene->getNumInstruments(); ++i)
        {
            auto tool = std::dynamic_pointer_cast<TestInstrument> (scene->getInstrument (i));
            names.add (tool != nullptr ? tool->getName() : "-");
        }

        return names;
    }

    juce::ValueTree sceneTree { IDs::SCENE };
    std::unique_ptr<Scene> scene;
};

/** Records the NODECREATED announcements made below a node. */
struct AnnouncementRecorder : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
    {
        if (property == IDs::NODECREATED)
            heard.add (node.getType().toString() + "." + property.toString());
    }

    juce::StringArray heard;
};
} // namespace

TEST_F (SceneObjectsTest, TitleCountsThePositionAmongTheSiblings)
{
    juce::ValueTree arrangement (IDs::ARRANGEMENT);

    for (int i = 0; i < 3; ++i)
        arrangement.appendChild (juce::ValueTree (IDs::SCENE), nullptr);

    arrangement.getChild (1).setProperty (IDs::Title, "Chorus", nullptr);

    const Scene third (arrangement.getChild (2), *engine, instrumentKinds);
    const Scene named (arrangement.getChild (1), *engine, instrumentKinds);
    const Scene alone (sceneTree, *engine, instrumentKinds);

    EXPECT_EQ (third.getTree()[IDs::Title].toString(), "Scene 3");
    EXPECT_EQ (named.getTree()[IDs::Title].toString(), "Chorus");
    EXPECT_EQ (alone.getTree()[IDs::Title].toString(), "Scene 0");

    // The node comes out in its stored shape: the five lists in order, the flags with defaults.
    juce::StringArray lists;
    for (const auto& child : sceneTree)
        lists.add (child.getType().toString());
    EXPECT_EQ (lists.joinIntoString (","),
               "MAPPINGINPUTLIST,MAPPINGOUTPUTLIST,CONNECTEDNODELIST,INSTRUMENTLIST,SIGNALPROCESSORLIST");
    EXPECT_EQ ((int) sceneTree[IDs::IsGlobal], 0);
    EXPECT_FALSE ((bool) sceneTree[IDs::IsStartUpScene]);
}

TEST_F (SceneObjectsTest, MusicToolsFollowTheirNodesAndUnknownKindsKeepTheirPlace)
{
    sceneTree.getOrCreateChildWithName (IDs::INSTRUMENTLIST, nullptr);
    auto list = instrumentList();
    list.appendChild (makeInstrumentNode ("a"), nullptr);
    list.appendChild (makeInstrumentNode ("unknown", "HARP"), nullptr);
    list.appendChild (makeInstrumentNode ("b"), nullptr);

    scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);
    EXPECT_EQ (instrumentNames().joinIntoString (","), "a,-,b");

    // Added in the middle, after the unknown one: the later ones shift with their nodes.
    list.addChild (makeInstrumentNode ("c"), 2, nullptr);
    list.addChild (makeInstrumentNode ("no type", ""), 0, nullptr);
    EXPECT_EQ (instrumentNames().joinIntoString (","), "-,a,-,c,b");

    list.moveChild (4, 0, nullptr); // b first
    list.moveChild (3, 9, nullptr); // the unknown one last
    EXPECT_EQ (instrumentNames().joinIntoString (","), "b,-,a,c,-");

    // Removal by index finds the right tool despite the empty places.
    list.removeChild (3, nullptr);
    list.removeChild (1, nullptr);
    EXPECT_EQ (instrumentNames().joinIntoString (","), "b,a,-");

    retireNow();
    EXPECT_EQ (journal->get().joinIntoString (","), "c released,c deleted");
}

TEST_F (SceneObjectsTest, ANewMusicToolIsAnnouncedOnItsNode)
{
    scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);
    AnnouncementRecorder recorder;
    sceneTree.addListener (&recorder);

    for (int kind : { 1, 7 })
        Scene::createInstrument (sceneTree, kind, nullptr);

    EXPECT_EQ (recorder.heard.joinIntoString (","), "INSTRUMENT.NODECREATED,INSTRUMENT.NODECREATED");
    EXPECT_EQ (scene->getNumInstruments(), 2);
    EXPECT_NE (scene->getInstrument (0), nullptr);
    EXPECT_EQ (scene->getInstrument (1), nullptr);
    EXPECT_FALSE (instrumentList().getChild (0).hasProperty (IDs::NODECREATED));
}

TEST_F (SceneObjectsTest, FlagsFollowTheTreeAndDeactivationTellsTheMusicTools)
{
    sceneTree.getOrCreateChildWithName (IDs::INSTRUMENTLIST, nullptr).appendChild (makeInstrumentNode ("a"), nullptr);
    sceneTree.setProperty (IDs::IsGlobal, 2, nullptr); // any non-zero value counts
    scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);

    EXPECT_TRUE (scene->isGlobal());
    EXPECT_FALSE (scene->isActive());
    EXPECT_FALSE (scene->ignoresGlobalScenes());

    sceneTree.setProperty (IDs::IgnoreGlobalScenes, 1, nullptr);
    sceneTree.setProperty (IDs::IsGlobal, 0, nullptr);
    EXPECT_TRUE (scene->ignoresGlobalScenes());
    EXPECT_FALSE (scene->isGlobal());

    scene->setActive (false);
    scene->setActive (true);
    scene->setActive (true);
    EXPECT_TRUE (scene->isActive());
    EXPECT_EQ (journal->get().size(), 0);

    scene->setActive (false);
    scene->setActive (false);
    EXPECT_FALSE (scene->isActive());
    EXPECT_EQ (journal->get().joinIntoString (","), "a deactivated");
}

TEST_F (SceneObjectsTest, MappingInputsFollowTheirListAndSendAsTheirSceneAllows)
{
    auto list = sceneTree.getOrCreateChildWithName (IDs::MAPPINGINPUTLIST, nullptr);

    for (juce::int64 id : { 11, 12 })
        list.appendChild (juce::ValueTree (IDs::MAPPINGINPUT, { { IDs::UniqueId, id } }), nullptr);

    scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);
    AnnouncementRecorder recorder;
    sceneTree.addListener (&recorder);

    list.addChild (juce::ValueTree (IDs::MAPPINGINPUT, { { IDs::UniqueId, 10 } }), 0, nullptr);
    EXPECT_EQ (recorder.heard.joinIntoString (","), "MAPPINGINPUT.NODECREATED");

    auto ids = [this]
    {
        juce::StringArray found;
        for (int i = 0; i < scene->getNumMappingInputs(); ++i)
            found.add (juce::String (scene->getMappingInput (i)->getUniqueId()));
        return found.joinIntoString (",");
    };

    EXPECT_EQ (ids(), "10,11,12");
    list.moveChild (0, 2, nullptr);
    EXPECT_EQ (ids(), "11,12,10");

    auto leaving = scene->getMappingInput (1);
    list.removeChild (1, nullptr);
    EXPECT_EQ (ids(), "11,10");
    EXPECT_EQ (leaving->getDeletionState(), SafelyDeleted::scheduled);

    // Inputs come first when a cord names an id, ahead of outputs and processors of the same id.
    sceneTree.getOrCreateChildWithName (IDs::SIGNALPROCESSORLIST, nullptr)
        .appendChild (makeProcessorNode (10), nullptr);
    EXPECT_EQ (scene->findNode (10).get(), static_cast<SceneNode*> (scene->getMappingInput (1).get()));

    // The inputs read the scene's own flags.
    auto input = scene->getMappingInput (0);
    EXPECT_FALSE (input->canSend());
    scene->setActive (true);
    EXPECT_TRUE (input->canSend());
    scene->setActive (false);
    sceneTree.setProperty (IDs::IsGlobal, 1, nullptr);
    EXPECT_TRUE (input->canSend());

    // Once the scene is gone, an input still held elsewhere reads flags that say it must not send.
    sceneTree.removeListener (&recorder);
    scene.reset();
    EXPECT_FALSE (input->canSend());
    input.reset();
    leaving.reset();
    retireNow();
}

TEST_F (SceneObjectsTest, ObjectsAreRetiredThroughTheDeviceThreadWhenTheSceneGoes)
{
    auto list = sceneTree.getOrCreateChildWithName (IDs::INSTRUMENTLIST, nullptr);
    list.appendChild (makeInstrumentNode ("a"), nullptr);
    list.appendChild (makeInstrumentNode ("b"), nullptr);
    scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);

    // A list replaced as a whole rebuilds every object.
    sceneTree.removeChild (list, nullptr);
    sceneTree.appendChild (list, nullptr);
    EXPECT_EQ (instrumentNames().joinIntoString (","), "a,b");

    scene.reset();
    advance (SafeDeleter::sweepIntervalMs);
    EXPECT_EQ (journal->get().size(), 0) << "nothing is deleted before the device thread lets go";

    retireNow();
    EXPECT_EQ (journal->get().joinIntoString (","),
               "a released,b released,a released,b released,a deleted,b deleted,a deleted,b deleted");
}

namespace
{
/** A scene of three invert processors with ids 1, 2 and 3, fed and read by nodes outside it. */
class ScenePatchTest : public SceneObjectsTest
{
protected:
    void SetUp() override
    {
        SceneObjectsTest::SetUp();
        scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);

        for (juce::int64 id : { 1, 2, 3 })
            processorList().appendChild (makeProcessorNode (id), nullptr);
    }

    void TearDown() override
    {
        scene.reset();
        SceneObjectsTest::TearDown();
    }

    juce::ValueTree processorList() { return sceneTree.getChildWithName (IDs::SIGNALPROCESSORLIST); }
    juce::ValueTree cordList() { return sceneTree.getChildWithName (IDs::CONNECTEDNODELIST); }

    /** Sends the values into a processor's input on the device thread; returns what reaches a sink on another's output.
     */
    std::vector<float> play (juce::int64 into, juce::int64 outOf, std::initializer_list<float> values)
    {
        EndNode source (*engine, 0, 1), sink (*engine, 1, 0);
        auto first = scene->findNode (into);
        auto last = scene->findNode (outOf);

        if (first == nullptr || last == nullptr)
            return { -1.0f };

        source.connectSendPort (0, first->getReceivePort (0));
        last->connectSendPort (0, sink.getReceivePort (0));

        manager().callOnDeviceThread (
            [&]
            {
                for (auto v : values)
                    source.sendOutputValue (0, v);
            });
        drainDeviceThread();

        last->disconnectSendPort (0, sink.getReceivePort (0));
        return sink.received;
    }

    juce::String processorIds()
    {
        juce::StringArray ids;

        for (int i = 0; i < scene->getNumSignalProcessors(); ++i)
            ids.add (juce::String (scene->getSignalProcessor (i)->getUniqueId()));

        return ids.joinIntoString (",");
    }
};
} // namespace

TEST_F (ScenePatchTest, CordsConnectAndDisconnectPortsAsTheyComeAndGo)
{
    EXPECT_EQ (play (1, 2, { 0.25f }), std::vector<float>());

    ASSERT_TRUE (Scene::addConnection (sceneTree, 1, 2, 0, 0, nullptr).wasOk());
    EXPECT_EQ (play (1, 2, { 0.25f }), std::vector<float> { 0.25f }) << "inverted twice";

    // Ports that do not exist, and nodes that do not exist, connect nothing and stay in the tree.
    Scene::addConnection (sceneTree, 2, 3, 0, 1, nullptr);
    Scene::addConnection (sceneTree, 2, 3, 4, 0, nullptr);
    Scene::addConnection (sceneTree, 2, 99, 0, 0, nullptr);
    EXPECT_EQ (play (1, 3, { 0.25f }), std::vector<float>());
    EXPECT_EQ (cordList().getNumChildren(), 4);

    // A scene built on the tree connects the cords it finds.
    scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);
    EXPECT_EQ (play (1, 2, { 0.5f, 1.0f }), (std::vector<float> { 0.5f, 1.0f }));

    cordList().removeChild (0, nullptr);
    EXPECT_EQ (play (1, 2, { 0.25f }), std::vector<float>());

    EXPECT_EQ (scene->findNode (2).get(), scene->getSignalProcessor (1).get());
    EXPECT_EQ (scene->findNode (99), nullptr);
}

TEST_F (ScenePatchTest, ProcessorsFollowTheirListAndLeaveThroughTheDeleter)
{
    EXPECT_EQ (processorIds(), "1,2,3");

    processorList().moveChild (0, 2, nullptr);
    EXPECT_EQ (processorIds(), "2,3,1");

    auto leaving = scene->getSignalProcessor (1);
    processorList().removeChild (1, nullptr);
    EXPECT_EQ (processorIds(), "2,1");
    EXPECT_EQ (leaving->getDeletionState(), SafelyDeleted::scheduled);

    std::weak_ptr<SignalProcessor> gone = leaving;
    leaving.reset();
    retireNow();
    EXPECT_TRUE (gone.expired());
}

TEST_F (ScenePatchTest, UndoOfRemoveNodeRestoresTheNodeAndItsCordsConnected)
{
    Scene::addConnection (sceneTree, 1, 2, 0, 0, nullptr);
    Scene::addConnection (sceneTree, 3, 2, 0, 0, nullptr);

    undo()->beginNewTransaction ("Delete Selected Items");
    Scene::removeNode (processorList().getChild (1), undo());

    EXPECT_EQ (processorIds(), "1,3");
    EXPECT_EQ (cordList().getNumChildren(), 0);

    ASSERT_TRUE (undo()->undo());

    EXPECT_EQ (processorIds(), "1,2,3");
    EXPECT_EQ (cordList().getNumChildren(), 2);
    EXPECT_EQ (play (1, 2, { 0.25f }), std::vector<float> { 0.25f });
    EXPECT_EQ (play (3, 2, { 0.5f }), std::vector<float> { 0.5f });

    // Redo takes them out again; no connection is left behind in the nodes that stay.
    ASSERT_TRUE (undo()->redo());
    EXPECT_EQ (processorIds(), "1,3");
    EXPECT_EQ (scene->findNode (1)->getSendPort (0)->getNumConnections(), 0);
    EXPECT_EQ (scene->findNode (3)->getSendPort (0)->getNumConnections(), 0);
}

namespace
{
class SceneMessagesTest : public SceneObjectsTest
{
protected:
    void SetUp() override
    {
        SceneObjectsTest::SetUp();
        device = addProjectDevice();
    }

    void TearDown() override
    {
        scene.reset();
        SceneObjectsTest::TearDown();
    }

    juce::ValueTree outputList() { return sceneTree.getOrCreateChildWithName (IDs::MAPPINGOUTPUTLIST, nullptr); }

    std::shared_ptr<TestDevice> device;
};
} // namespace

TEST_F (SceneMessagesTest, DeactivationSendsExactlyTheExitMessages)
{
    scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);
    outputList().appendChild (makeFeedbackOutputNode (device, "first", 0.25, true, false), nullptr);
    outputList().appendChild (makeFeedbackOutputNode (device, "second", 0.75, false, true), nullptr);

    scene->setActive (true);
    EXPECT_EQ (takeFeedback (device), "first=0.25");
    scene->setActive (true);
    EXPECT_EQ (takeFeedback (device), "") << "an active scene sends no initialisers a second time";

    scene->setActive (false);
    EXPECT_EQ (takeFeedback (device), "second=0.75");
    scene->setActive (false);
    EXPECT_EQ (takeFeedback (device), "");

    // The announcements send whatever the scene's state.
    sceneTree.sendPropertyChangeMessage (IDs::SendInitialisers);
    sceneTree.sendPropertyChangeMessage (IDs::SendExitMessages);
    EXPECT_EQ (takeFeedback (device), "first=0.25,second=0.75");
}

TEST_F (SceneMessagesTest, MessagesGoOutInOutputOrderAsTheFlagsAreOnTheDeviceThread)
{
    for (auto name : { "a", "b", "c" })
        outputList().appendChild (makeFeedbackOutputNode (device, name, 1.0, true), nullptr);

    scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);
    outputList().moveChild (2, 0, nullptr);
    outputList().getChild (1).setProperty (IDs::OutputValue, 0.5, nullptr);

    scene->sendInitialiserMessages();
    EXPECT_EQ (takeFeedback (device), "c=1,a=0.5,b=1");

    // Posted, then changed before the device thread runs: the task goes by the output as it is then.
    scene->sendInitialiserMessages();
    outputList().getChild (0).setProperty (IDs::Initialiser, false, nullptr);
    auto leaving = outputList().getChild (2);
    outputList().removeChild (leaving, nullptr);
    EXPECT_EQ (takeFeedback (device), "a=0.5");
    EXPECT_EQ (scene->getNumMappingOutputs(), 2);
}

namespace
{
/**
    A scene whose patch runs from a test device's input to the virtual MIDI
    port: the MIDI sending threads stay off and the test delivers what is due.
*/
class SceneEndToEndTest : public SceneObjectsTest
{
protected:
    void SetUp() override
    {
        platformSeams.set<VirtualMidiDriver> (&driver).set<MidiOutputPorts> (&hardware);
        SceneObjectsTest::SetUp();
        testing_support::openSteppedVirtualPort (*engine);
        device = addProjectDevice();
    }

    void TearDown() override
    {
        scene.reset();
        retireNow();
        testing_support::closeSteppedMidiOutput();
        SceneObjectsTest::TearDown();
    }

    /** Lets time pass, then presses the event input with the value; returns the MIDI messages this sent. */
    std::vector<std::vector<juce::uint8>> press (float value, int afterMs = 300)
    {
        for (int i = 0; i < afterMs; ++i)
        {
            advance (1);
            settle();
        }

        const auto before = driver.getSentBytes().size();
        device->setInputValueFloat (TestDevice::event1, value);
        settle();
        engine->midiOutputs().processDueMessages();

        const auto sent = driver.getSentBytes();
        return { sent.begin() + (std::ptrdiff_t) before, sent.end() };
    }

    /** A mapping input on the device's event input, sending the output value at full press. */
    juce::ValueTree addEventInput (int outputValue)
    {
        juce::ValueTree inputNode (IDs::MAPPINGINPUT, { { IDs::OutputValue, outputValue } });
        juce::ValueTree combination (IDs::INPUTCOMBINATION);
        combination.appendChild (InputIdentifier::createTree (device->getUniqueId(), {}, TestDevice::event1.toString(),
                                                              (int) DeviceInputType::Event),
                                 nullptr);
        inputNode.appendChild (combination, nullptr);
        sceneTree.getChildWithName (IDs::MAPPINGINPUTLIST).appendChild (inputNode, nullptr);
        return inputNode;
    }

    /** A mapping output sending control change 20 on channel 2. */
    juce::ValueTree addControllerOutput()
    {
        auto outputNode = Scene::createMappingOutput (sceneTree, nullptr);
        outputNode.appendChild (
            juce::ValueTree (IDs::MIDIOUTPUT, { { IDs::MessageType, MidiOutputDevice::controlChange },
                                                { IDs::Channel, 2 },
                                                { IDs::MIDINumber, 20 } }),
            nullptr);
        return outputNode;
    }

    static bool cord (juce::ValueTree& tree, const juce::ValueTree& from, const juce::ValueTree& to)
    {
        return Scene::addConnection (tree, (juce::int64) from[IDs::UniqueId], (juce::int64) to[IDs::UniqueId], 0, 0,
                                     nullptr)
            .wasOk();
    }

    RecordingVirtualMidiDriver driver { clock };
    FakeMidiOutputPorts hardware { clock };
    std::shared_ptr<TestDevice> device;
};
} // namespace

TEST_F (SceneEndToEndTest, AnInputCordedToAnOutputTurnsADeviceEventIntoMidiBytes)
{
    using Bytes = std::vector<std::vector<juce::uint8>>;

    scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);

    const auto inputNode = addEventInput (100);
    const auto outputNode = addControllerOutput();
    ASSERT_TRUE (cord (sceneTree, inputNode, outputNode));
    settle();

    EXPECT_EQ (press (0.5f), Bytes()) << "an inactive scene is silent";

    scene->setActive (true);
    EXPECT_EQ (press (0.5f), (Bytes { { 0xb1, 20, 50 } })) << "the event's value scales the output value";
    EXPECT_EQ (press (1.0f), (Bytes { { 0xb1, 20, 100 } }));

    scene->setActive (false);
    EXPECT_EQ (press (1.0f), Bytes());

    sceneTree.setProperty (IDs::IsGlobal, 1, nullptr);
    EXPECT_EQ (press (0.75f), (Bytes { { 0xb1, 20, 75 } })) << "a global scene's inputs work while it is inactive";

    // Without the cord the value stops at the input.
    Scene::removeConnectionsOfNode (sceneTree, (juce::int64) outputNode[IDs::UniqueId], nullptr);
    EXPECT_EQ (press (1.0f), Bytes());
}

TEST_F (SceneEndToEndTest, AnInvertBetweenInputAndOutputInvertsWhatReachesTheMidiPort)
{
    using Bytes = std::vector<std::vector<juce::uint8>>;

    scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);

    const auto inputNode = addEventInput (100);
    const auto outputNode = addControllerOutput();
    auto invertNode = makeProcessorNode (7001, "invert");
    sceneTree.getChildWithName (IDs::SIGNALPROCESSORLIST).appendChild (invertNode, nullptr);
    ASSERT_TRUE (cord (sceneTree, inputNode, invertNode));
    ASSERT_TRUE (cord (sceneTree, invertNode, outputNode));
    scene->setActive (true);
    settle();

    EXPECT_EQ (press (0.5f), (Bytes { { 0xb1, 20, 77 } })) << "127 - 50";
    EXPECT_EQ (press (1.0f), (Bytes { { 0xb1, 20, 27 } })) << "127 - 100";

    // Its floor, set by the performer on the node, holds at once.
    invertNode.getChildWithName (IDs::PARAMETERS)
        .getChildWithProperty (IDs::ParameterID, "minValue")
        .setProperty (IDs::Value, 40.0, nullptr);
    EXPECT_EQ (press (1.0f), (Bytes { { 0xb1, 20, 40 } }));
}

namespace
{
/** Counts the DeliveryCut announcements on a scene's node, with what the scene says at each. */
struct DeliveryCutRecorder : juce::ValueTree::Listener
{
    explicit DeliveryCutRecorder (const Scene& sceneToHear) : scene (sceneToHear) {}

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
    {
        if (property == IDs::DeliveryCut && node.hasType (IDs::SCENE))
            notices.add (scene.getDeliveryCutNotice());
    }

    const Scene& scene;
    juce::StringArray notices;
};
} // namespace

// A scene of layers of two inverts, each wired to both inverts of the next layer, multiplies every value 2^layers
// times; with forty layers two OSC messages kept the device thread busy for ever. Each value must send a bounded
// number of MIDI messages, and the scene must say so once, not once per value.
TEST_F (SceneEndToEndTest, LayersOfCrossWiredInvertsSendABoundedNumberOfMessagesAndTheSceneSaysSoOnce)
{
    for (const int layers : layeredPatchSizes)
    {
        SCOPED_TRACE (std::to_string (layers) + " layers");
        sceneTree = juce::ValueTree (IDs::SCENE);
        scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);
        DeliveryCutRecorder heard (*scene);
        sceneTree.addListener (&heard);

        auto inputNode = addEventInput (100);
        inputNode.setProperty (IDs::Name, "Fader", nullptr);
        const auto outputNode = addControllerOutput();
        std::vector<juce::ValueTree> inverts;

        for (int i = 0; i < 2 * layers; ++i)
        {
            inverts.push_back (makeProcessorNode (8000 + i, "invert"));
            sceneTree.getChildWithName (IDs::SIGNALPROCESSORLIST).appendChild (inverts.back(), nullptr);
        }

        for (size_t i = 0; i < 2; ++i)
        {
            ASSERT_TRUE (cord (sceneTree, inputNode, inverts[i]));
            ASSERT_TRUE (cord (sceneTree, inverts[inverts.size() - 1 - i], outputNode));
        }

        for (size_t layer = 0; layer + 1 < (size_t) layers; ++layer)
            for (size_t from = 0; from < 2; ++from)
                for (size_t to = 0; to < 2; ++to)
                    ASSERT_TRUE (cord (sceneTree, inverts[2 * layer + from], inverts[2 * (layer + 1) + to]));

        scene->setActive (true);
        settle();

        // An even number of inverts on every path: the value arrives as it was sent, far fewer than 1,024 times.
        const auto sent = press (0.5f);
        EXPECT_GT (sent.size(), 0u);
        EXPECT_LT (sent.size(), 1024u);
        EXPECT_EQ (sent.front(), (std::vector<juce::uint8> { 0xb1, 20, 50 }));

        // Said once, naming the input, once the message thread has heard; more values cut the same way add nothing.
        settle();
        ASSERT_EQ (heard.notices.size(), 1);
        EXPECT_TRUE (heard.notices[0].contains ("\"Fader\"")) << heard.notices[0];
        EXPECT_EQ (scene->getDeliveryCutNotice(), heard.notices[0]);
        EXPECT_EQ (press (1.0f).size(), sent.size());
        settle();
        EXPECT_EQ (heard.notices.size(), 1);

        // A changed patch is another patch: the notice goes until one of its values is cut short.
        Scene::removeConnectionsOfNode (sceneTree, (juce::int64) inverts[inverts.size() - 2][IDs::UniqueId], nullptr);
        EXPECT_TRUE (scene->getDeliveryCutNotice().isEmpty());
        ASSERT_EQ (heard.notices.size(), 2);
        EXPECT_TRUE (heard.notices[1].isEmpty());

        sceneTree.removeListener (&heard);
        scene.reset();
        retireNow();
    }
}

TEST_F (SceneEndToEndTest, AnOrdinaryPatchSendsEveryValueAndTheSceneSaysNothing)
{
    using Bytes = std::vector<std::vector<juce::uint8>>;

    scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);
    DeliveryCutRecorder heard (*scene);
    sceneTree.addListener (&heard);

    // One input through an invert to one output, and straight on to two more: three messages for each value.
    const auto inputNode = addEventInput (100);
    auto invertNode = makeProcessorNode (7002, "invert");
    sceneTree.getChildWithName (IDs::SIGNALPROCESSORLIST).appendChild (invertNode, nullptr);
    ASSERT_TRUE (cord (sceneTree, inputNode, invertNode));
    ASSERT_TRUE (cord (sceneTree, invertNode, addControllerOutput()));
    ASSERT_TRUE (cord (sceneTree, inputNode, addControllerOutput()));
    ASSERT_TRUE (cord (sceneTree, inputNode, addControllerOutput()));
    scene->setActive (true);
    settle();

    EXPECT_EQ (press (0.5f), (Bytes { { 0xb1, 20, 77 }, { 0xb1, 20, 50 }, { 0xb1, 20, 50 } }));
    settle();
    EXPECT_TRUE (heard.notices.isEmpty());
    EXPECT_TRUE (scene->getDeliveryCutNotice().isEmpty());
    sceneTree.removeListener (&heard);
}
