/*
 * Checks one arrangement object against the value tree it is bound to: scene order and numbers,
 * the current scene, scene switch targets, solos, start-up marks, associated files and the
 * messages scenes send on entering and leaving. Tests bind a node, edit it through the object or
 * directly, and then compare both sides. Writing CurrentScene switches at once, while
 * setCurrentActiveScene posts the switch, so messages must be pumped before it shows. Solo counts
 * reach the engine on the device thread, which a test has to drain first, and associated files are
 * opened as file work that a test has to wait for.
 */
#include "core/UnsavedWork.h"
#include "outputs/OutputIDs.h"
#include "support/DocumentsThatAreNoFiles.h"
#include "support/FileWorkWaits.h"
#include "support/RecordingFileOpener.h"
#include "support/SceneTest.h"
#include "support/ScriptedAlerts.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class ArrangementTest : public SceneTest
{
protected:
    // The arrangement is built on the engine, so the base class must set up first.
    void SetUp() override
    {
        SceneTest::SetUp();
        arrangement = std::make_unique<Arrangement> (*engine, instrumentKinds);
    }

    void TearDown() override
    {
        // Reverse order of the set-up: the arrangement goes while the engine it was built on still
        // exists.
        arrangement.reset();
        SceneTest::TearDown();
    }

    /** A bound arrangement of scenes titled A, B, C... */
    void makeScenes (int count)
    {
        // Binds whatever node the member holds now. A test that wants a fresh start assigns a new
        // node and calls this function again.
        arrangement->setTree (arrangementTree);

        for (int i = 0; i < count; ++i)
            arrangement->addScene (juce::String::charToString ((juce::juce_wchar) ('A' + i)));
    }

    // Accepts null, so an absent scene shows up as "none" in a failed comparison.
    juce::String titleOf (Scene* scene) { return scene != nullptr ? scene->getTree()[IDs::Title].toString() : "none"; }

    /** Titles of the active scenes. */
    juce::String activeScenes()
    {
        // Lists each active scene in order, so two active at once show as "A,B" and none as an
        // empty text.
        juce::StringArray active;

        for (int i = 0; i < arrangement->getNumScenes(); ++i)
            if (arrangement->getScene (i)->isActive())
                active.add (titleOf (arrangement->getScene (i)));

        return active.joinIntoString (",");
    }

    // Reads the fixture's node, even while the arrangement is bound to another one.
    int currentScene() { return (int) arrangementTree[IDs::CurrentScene]; }

    /** Gives scene `index` a mapping output with a scene-switch output aiming at `target`. */
    juce::ValueTree addSceneSwitch (int index, int target)
    {
        // Scenes are addressed by index from 0, but switch targets count from 1, and a target of 0
        // names no scene.
        juce::ValueTree output (IDs::MAPPINGOUTPUT);
        juce::ValueTree sceneSwitch (IDs::SCENESWITCHOUTPUT, { { IDs::SceneToSwitchTo, target } });
        output.appendChild (sceneSwitch, nullptr);
        // The scene must already have its output list, as those made by addScene do.
        arrangementTree.getChild (index).getChildWithName (IDs::MAPPINGOUTPUTLIST).appendChild (output, nullptr);
        // The handle keeps the node readable even after the scene around it has been removed.
        return sceneSwitch;
    }

    juce::ValueTree arrangementTree { IDs::ARRANGEMENT };
    // Held by pointer so that a test can destroy it while a posted call is still waiting.
    std::unique_ptr<Arrangement> arrangement;
};
} // namespace

TEST_F (ArrangementTest, TheFirstSceneBecomesCurrentAndLaterOnesDoNot)
{
    // Binding an empty node is enough to give it a name and a current scene of -1.
    makeScenes (0);
    EXPECT_EQ (arrangementTree[IDs::Name].toString(), "New Arrangement");
    EXPECT_EQ (currentScene(), -1);
    EXPECT_EQ (arrangement->getCurrentScene(), nullptr);

    arrangement->addScene();
    arrangement->addScene();
    arrangement->addScene ("Finale");

    // The first scene moves the number from -1 to 0; the two after it leave it there.
    EXPECT_EQ (currentScene(), 0);
    EXPECT_EQ ((int) arrangementTree[IDs::NumScenes], 3);
    EXPECT_EQ (titleOf (arrangement->getCurrentScene()), "Scene 1");
    EXPECT_EQ (titleOf (arrangement->getScene (1)), "Scene 2");
    EXPECT_EQ (titleOf (arrangement->getScene (2)), "Finale");
    EXPECT_EQ (activeScenes(), "Scene 1");
    EXPECT_EQ (arrangement->getScene (3), nullptr);
    EXPECT_EQ (arrangement->getScene (-1), nullptr);

    // A CurrentScene of 0 left over in an empty arrangement still activates its first new scene.
    juce::ValueTree stale (IDs::ARRANGEMENT, { { IDs::CurrentScene, 0 } });
    // The number is 0 before the scene exists and 0 afterwards, so no property change is reported
    // that could activate it.
    arrangement->setTree (stale);
    arrangement->addScene();
    EXPECT_TRUE (arrangement->getScene (0)->isActive());
}

TEST_F (ArrangementTest, RemovingAScenePicksTheSceneNowAtTheCurrentNumber)
{
    struct Case
    {
        // All three are counted from 0. Removed may be out of range on purpose.
        int count, current, removed;
        int expectedCurrent;
        const char* expectedActive;
    };

    const Case cases[] = {
        { 3, 2, 2, 1, "B" },  // the last, current: the one before it
        { 3, 1, 1, 1, "C" },  // current with others after it: the next one
        { 1, 0, 0, -1, "" },  // the only scene
        { 4, 2, 0, 2, "D" },  // before the current one: the number stays
        { 3, 0, 2, 0, "A" },  // after the current one
        { 3, 0, 3, 0, "A" },  // out of range: nothing
        { 3, 0, -1, 0, "A" }, // out of range: nothing
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.count) + " scenes, current " + juce::String (c.current) + ", removing " +
                      juce::String (c.removed));
        // Each case starts on a new node, because edits of the last one, NumScenes among them,
        // would carry over.
        arrangementTree = juce::ValueTree (IDs::ARRANGEMENT);
        makeScenes (c.count);
        // Direct writing switches at once, so the scene is current before the removal.
        arrangementTree.setProperty (IDs::CurrentScene, c.current, nullptr);

        // For 4 scenes with C current at 2, removing A leaves B, C, D: number 2 stays and now
        // means D. With C removed as the last of three, 2 no longer exists and the number falls to
        // 1, scene B.
        arrangement->removeScene (c.removed);

        EXPECT_EQ (currentScene(), c.expectedCurrent);
        EXPECT_EQ (activeScenes(), c.expectedActive);
        // The scene objects and the child nodes are two parallel lists. The loop below checks that
        // each index still pairs the right two.
        EXPECT_EQ (arrangement->getNumScenes(), arrangementTree.getNumChildren());
        EXPECT_EQ ((int) arrangementTree[IDs::NumScenes], c.count) << "only adding counts";

        for (int i = 0; i < arrangement->getNumScenes(); ++i)
            EXPECT_EQ (arrangement->getScene (i)->getTree(), arrangementTree.getChild (i));
    }
}

TEST_F (ArrangementTest, RemovingASceneRenumbersSceneSwitchTargets)
{
    makeScenes (5);
    // These handles let the test read the target inside the removed scene as well.
    std::vector<juce::ValueTree> switches;

    // Targets 1 to 5, spread over the scenes, one in the scene being removed.
    for (int target = 1; target <= 5; ++target)
        switches.push_back (addSceneSwitch (target - 1, target));

    arrangement->removeScene (2);

    std::vector<int> targets;
    for (auto& s : switches)
        targets.push_back ((int) s[IDs::SceneToSwitchTo]);

    // The scene with target 3 went. Targets 1 and 2 lie before it and stay, 4 and 5 become 3 and
    // 4, and 3 itself falls back to 2, the scene before.
    EXPECT_EQ (targets, (std::vector<int> { 1, 2, 2, 3, 4 }));

    arrangementTree = juce::ValueTree (IDs::ARRANGEMENT);
    makeScenes (2);
    // Put into the second scene, because the first one is about to be removed.
    auto first = addSceneSwitch (1, 1);
    auto none = addSceneSwitch (1, 0);
    arrangement->removeScene (0);
    EXPECT_EQ ((int) first[IDs::SceneToSwitchTo], 0) << "a target on the first scene, removed, names no scene";
    // A target of 0 must not be lowered to -1.
    EXPECT_EQ ((int) none[IDs::SceneToSwitchTo], 0);
}

TEST_F (ArrangementTest, MovingASceneKeepsTargetsAndTheCurrentSceneOnTheirScenes)
{
    struct Case
    {
        // Both are indexes from 0, and the scene ends up at index "to" of the finished list.
        int from, to;
        std::vector<int> expectedTargets; // of targets 1, 2, 3, 4
        const char* expectedOrder;
    };

    // In the first case A, B, C, D becomes B, C, A, D. The switch aimed at A goes from 1 to 3,
    // those at B and C drop to 1 and 2, and D keeps 4.
    const Case cases[] = {
        { 0, 2, { 3, 1, 2, 4 }, "BCAD" }, { 2, 0, { 2, 3, 1, 4 }, "CABD" }, { 3, 1, { 1, 3, 4, 2 }, "ADBC" },
        { 1, 1, { 1, 2, 3, 4 }, "ABCD" }, { 0, 4, { 1, 2, 3, 4 }, "ABCD" }, // out of range: nothing
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " to " + juce::String (c.to));
        arrangementTree = juce::ValueTree (IDs::ARRANGEMENT);
        makeScenes (4);
        std::vector<juce::ValueTree> switches;

        // All switches sit in the last scene, so the move from 3 to 1 also tests targets whose own
        // scene is the one moved.
        for (int target = 1; target <= 4; ++target)
            switches.push_back (addSceneSwitch (3, target));

        arrangement->moveScene (c.from, c.to);

        std::vector<int> targets;
        for (auto& s : switches)
            targets.push_back ((int) s[IDs::SceneToSwitchTo]);

        juce::String order;
        for (int i = 0; i < arrangement->getNumScenes(); ++i)
            order += titleOf (arrangement->getScene (i));

        EXPECT_EQ (targets, c.expectedTargets);
        EXPECT_EQ (order, c.expectedOrder);
        // A was current from the start, so its number has to follow wherever the move puts it.
        EXPECT_EQ (titleOf (arrangement->getCurrentScene()), "A");
        EXPECT_EQ (activeScenes(), "A");
    }
}

TEST_F (ArrangementTest, MovingScenesKeepsTheCurrentSceneActiveAndStartsOrStopsNoOther)
{
    struct Case
    {
        int current, from, to;
        const char* expectedOrder;
        int expectedCurrent;
    };

    // In the third case A moves behind B and C. B was not touched, but its index falls from 1 to 0
    // and the number must follow.
    const Case cases[] = {
        { 0, 0, 2, "BCA", 2 }, // the current scene down the list
        { 2, 2, 0, "CAB", 0 }, // and up
        { 1, 0, 2, "BCA", 0 }, // another scene across it
        { 0, 1, 2, "ACB", 0 }, // another scene below it
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " to " + juce::String (c.to));
        arrangementTree = juce::ValueTree (IDs::ARRANGEMENT);
        makeScenes (3);

        // Each scene gets an instrument that notes its activity in the journal, so a scene stopped
        // or started without need leaves a trace.
        for (int i = 0; i < 3; ++i)
            arrangementTree.getChild (i)
                .getChildWithName (IDs::INSTRUMENTLIST)
                .appendChild (makeInstrumentNode ("tool of " + titleOf (arrangement->getScene (i))), nullptr);

        arrangementTree.setProperty (IDs::CurrentScene, c.current, nullptr);
        // Lets everything the preparation caused reach the journal before its size is taken;
        // otherwise late entries would be blamed on the move.
        settle();
        // The object, not just its title, is remembered: a scene rebuilt from the same node would
        // have the same title.
        auto* current = arrangement->getCurrentScene();
        const auto title = titleOf (current);
        const auto noted = journal->get().size();

        arrangement->moveScene (c.from, c.to);
        settle();

        juce::String order;
        for (int i = 0; i < arrangement->getNumScenes(); ++i)
            order += titleOf (arrangement->getScene (i));

        EXPECT_EQ (order, c.expectedOrder);
        EXPECT_EQ (currentScene(), c.expectedCurrent);
        EXPECT_EQ (arrangement->getCurrentScene(), current) << "the current scene is the one it was, not rebuilt";
        EXPECT_EQ (activeScenes(), title);
        EXPECT_EQ (journal->get().size(), noted)
            << "a scene's tools were stopped or rebuilt: " << journal->get().joinIntoString (", ");
    }
}

TEST_F (ArrangementTest, SceneSwitchesAreAskedForAsynchronouslyFromAnyThread)
{
    makeScenes (3);

    // Posted, even when the caller is on the message thread already.
    arrangement->setCurrentActiveScene (2);
    EXPECT_EQ (currentScene(), 0) << "nothing happens before the message thread runs the call";
    testing_support::pumpMessages();
    EXPECT_EQ (currentScene(), 2);
    EXPECT_EQ (activeScenes(), "C");

    std::thread deviceThread ([this] { arrangement->setCurrentActiveScene (1); });
    // Joined first, so the request of the thread is queued ahead of the two below.
    deviceThread.join();
    // 3 is one past the last scene. Both bad indexes come after the good one and must not override
    // it.
    arrangement->setCurrentActiveScene (3);
    arrangement->setCurrentActiveScene (-1);
    testing_support::pumpMessages();
    EXPECT_EQ (currentScene(), 1);

    // The index applies to the arrangement bound when the call runs.
    juce::ValueTree other (IDs::ARRANGEMENT);
    // Posted while the fixture's node is bound, but run only after the other one has taken its
    // place.
    arrangement->setCurrentActiveScene (0);
    arrangement->setTree (other);
    arrangement->addScene ("X");
    arrangement->addScene ("Y");
    // Moves the new arrangement off scene 0, so that the waiting switch to 0 has something to
    // change.
    other.setProperty (IDs::CurrentScene, 1, nullptr);
    testing_support::pumpMessages();
    EXPECT_EQ ((int) other[IDs::CurrentScene], 0);
    EXPECT_EQ (currentScene(), 1);

    // A call still queued when the arrangement goes does nothing.
    arrangement->setCurrentActiveScene (1);
    // Destroyed with the call still in the queue, so the call must not reach into the dead object
    // when it runs.
    arrangement.reset();
    testing_support::pumpMessages();
    // Had the call run, this would be 1.
    EXPECT_EQ ((int) other[IDs::CurrentScene], 0);
}

TEST_F (ArrangementTest, ChoosingTheCurrentSceneAgainChangesNothing)
{
    makeScenes (2);
    // The instrument in A writes to the journal when its scene stops, which makes an unneeded
    // restart visible.
    arrangementTree.getChild (0).getChildWithName (IDs::INSTRUMENTLIST).appendChild (makeInstrumentNode ("a"), nullptr);

    arrangement->setCurrentActiveScene (0);
    testing_support::pumpMessages();
    EXPECT_EQ (journal->get().size(), 0);

    arrangement->setCurrentActiveScene (1);
    testing_support::pumpMessages();
    // Shows that the journal does record a real switch, so its emptiness above means something.
    EXPECT_EQ (journal->get().joinIntoString (","), "a deactivated");
}

TEST_F (ArrangementTest, BindingBuildsTheScenesAndActivatesOnlyTheCurrentOne)
{
    // The stored solo count of 3 is wrong on purpose: a single instrument below is set to solo.
    juce::ValueTree stored (IDs::ARRANGEMENT, { { IDs::CurrentScene, 1 }, { IDs::SoloCount, 3 } });

    // These scenes have just a title and no lists, so binding must cope with bare nodes.
    for (auto title : { "A", "B", "C" })
        stored.appendChild (juce::ValueTree (IDs::SCENE, { { IDs::Title, title } }), nullptr);

    stored.getChild (1).appendChild (juce::ValueTree (IDs::INSTRUMENTLIST), nullptr);
    stored.getChild (1).getChild (0).appendChild (makeInstrumentNode ("b"), nullptr);
    stored.getChild (1).getChild (0).getChild (0).setProperty (IDs::Solo, true, nullptr);

    arrangement->setTree (stored);
    EXPECT_EQ (activeScenes(), "B");
    EXPECT_EQ (arrangement->getCurrentSceneIndex(), 1);
    EXPECT_NE (arrangement->findInstrumentForTree (stored.getChild (1).getChild (0).getChild (0)), nullptr);
    // The search goes by node, not by content: a new node that looks the same is not found.
    EXPECT_EQ (arrangement->findInstrumentForTree (makeInstrumentNode ("b")), nullptr);

    // Clears the engine's value while the task from binding is still waiting, so the 1 read
    // afterwards must come from that task.
    flags().soloCount.store (0);
    drainDeviceThread();
    EXPECT_EQ (flags().soloCount.load(), 1) << "binding counts the solos afresh; the count reaches the engine "
                                               "as a device-thread task";

    stored.setProperty (IDs::SoloCount, 2, nullptr);
    // The tree already says 2, but the engine keeps the old count until the device thread has run.
    EXPECT_EQ (flags().soloCount.load(), 1);
    drainDeviceThread();
    EXPECT_EQ (flags().soloCount.load(), 2);

    // Rebinding drops the scenes without exit messages.
    arrangement->setTree (arrangementTree);
    EXPECT_EQ (arrangement->getNumScenes(), 0);
    EXPECT_EQ (arrangement->getCurrentScene(), nullptr);
    // B was active when it was dropped, so this is where a deactivation would have shown.
    EXPECT_FALSE (journal->get().contains ("b deactivated"));

    // Out-of-range CurrentScene leaves every scene inactive.
    stored.setProperty (IDs::CurrentScene, 7, nullptr);
    // 7 is out of range for three scenes. Binding neither clamps it nor falls back to the first
    // scene.
    arrangement->setTree (stored);
    EXPECT_EQ (activeScenes(), "");
    EXPECT_EQ (arrangement->getCurrentScene(), nullptr);
}

TEST_F (ArrangementTest, ACopiedSceneIsNeverTheStartUpScene)
{
    makeScenes (2);
    auto original = arrangementTree.getChild (1);
    // Marks B as start-up scene, the property a copy must not inherit.
    Arrangement::toggleStartUpScene (original);

    // The first flag puts "Copy of" before the title. The second asks for the copy to become
    // current.
    arrangement->addSceneCopy (original, true, false);
    arrangement->addSceneCopy (original, false, true);

    EXPECT_EQ (arrangement->getNumScenes(), 4);
    EXPECT_EQ (titleOf (arrangement->getScene (2)), "Copy of B");
    EXPECT_EQ (titleOf (arrangement->getScene (3)), "B");
    EXPECT_FALSE ((bool) arrangementTree.getChild (2)[IDs::IsStartUpScene]);
    EXPECT_TRUE ((bool) original[IDs::IsStartUpScene]);
    EXPECT_EQ (arrangement->getStartUpSceneIndex(), 1);

    // The switch to the second copy is posted, so the old scene is still current here.
    EXPECT_EQ (currentScene(), 0);
    testing_support::pumpMessages();
    EXPECT_EQ (currentScene(), 3);
}

TEST_F (ArrangementTest, StartUpScene)
{
    makeScenes (3);
    EXPECT_EQ (arrangement->getStartUpSceneIndex(), -1);

    Arrangement::activateStartUpScene (arrangementTree);
    EXPECT_EQ (currentScene(), 0) << "without a start-up scene the current one stays";

    Arrangement::toggleStartUpScene (arrangementTree.getChild (1));
    // Marking C takes the mark from B, so that one scene at most has it.
    Arrangement::toggleStartUpScene (arrangementTree.getChild (2));
    EXPECT_EQ (arrangement->getStartUpSceneIndex(), 2);
    EXPECT_FALSE ((bool) arrangementTree.getChild (1)[IDs::IsStartUpScene]);

    // Toggling the marked scene again clears the mark and leaves none.
    Arrangement::toggleStartUpScene (arrangementTree.getChild (2));
    EXPECT_EQ (arrangement->getStartUpSceneIndex(), -1);

    // Two marked, as only a file edited by hand can have: the later counts, the earlier starts.
    arrangementTree.getChild (0).setProperty (IDs::IsStartUpScene, true, nullptr);
    arrangementTree.getChild (2).setProperty (IDs::IsStartUpScene, true, nullptr);
    // Neither of the two marked scenes is current now, so the switch to the first shows as a
    // change from 1 to 0.
    arrangementTree.setProperty (IDs::CurrentScene, 1, nullptr);
    EXPECT_EQ (arrangement->getStartUpSceneIndex(), 2);
    Arrangement::activateStartUpScene (arrangementTree);
    EXPECT_EQ (currentScene(), 0);
}

TEST_F (ArrangementTest, ClearingSolosReachesOutputsTheirDevicesAndInstruments)
{
    makeScenes (2);
    auto sceneSwitch = addSceneSwitch (1, 1);
    // The solo is set on the output inside and on the mapping output around it, two levels that
    // both have to be cleared.
    sceneSwitch.setProperty (IDs::Solo, true, nullptr);
    auto output = sceneSwitch.getParent();
    output.setProperty (IDs::Solo, true, nullptr);
    auto instrument = makeInstrumentNode ("a");
    instrument.setProperty (IDs::Solo, true, nullptr);
    // A node below an instrument with a solo of its own, to show how deep the clearing goes.
    juce::ValueTree inner ("CHORD", { { IDs::Solo, true } });
    instrument.appendChild (inner, nullptr);
    arrangementTree.getChild (0).getChildWithName (IDs::INSTRUMENTLIST).appendChild (instrument, nullptr);
    // Set by hand to the three solos that are to be cleared; the inner one is not counted.
    arrangementTree.setProperty (IDs::SoloCount, 3, nullptr);

    arrangement->clearAllSolos();

    EXPECT_FALSE ((bool) sceneSwitch[IDs::Solo]);
    EXPECT_FALSE ((bool) output[IDs::Solo]);
    EXPECT_FALSE ((bool) instrument[IDs::Solo]);
    EXPECT_TRUE ((bool) inner[IDs::Solo]) << "an instrument's own children are not touched";
    EXPECT_EQ ((int) arrangementTree[IDs::SoloCount], 0);
}

TEST_F (ArrangementTest, InitialiserAndExitAnnouncementsReachOnlyScenesInRange)
{
    makeScenes (2);
    // Attached to the arrangement's node, it hears the property messages of all scenes below.
    struct Recorder : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
        {
            heard.add (node[IDs::Title].toString() + "." + property.toString());
        }
        juce::StringArray heard;
    } recorder;
    arrangementTree.addListener (&recorder);

    arrangement->sendInitialisersOfScene (1);
    arrangement->sendExitMessagesOfScene (0);
    // Two scenes have the indexes 0 and 1, so this call and the next must stay silent.
    arrangement->sendInitialisersOfScene (2);
    arrangement->sendExitMessagesOfScene (-1);

    EXPECT_EQ (recorder.heard.joinIntoString (","), "B.SendInitialisers,A.SendExitMessages");
    // The property is a signal: it is announced to listeners but not left behind in the scene, or
    // it would end up in the stored project.
    EXPECT_FALSE (arrangementTree.getChild (1).hasProperty (IDs::SendInitialisers));
    // The recorder is local, while the node belongs to the fixture and lives longer.
    arrangementTree.removeListener (&recorder);
}

TEST_F (ArrangementTest, TheCurrentSceneCanSilenceGlobalScenesAtOnce)
{
    makeScenes (3);
    auto global = arrangementTree.getChild (1);
    global.setProperty (IDs::IsGlobal, 1, nullptr);
    // The input is created in the node, and the scene object builds its counterpart, which the
    // next line fetches.
    Scene::createMappingInput (global, nullptr);
    auto input = arrangement->getScene (1)->getMappingInput (0);

    // Scene B is not current, yet its input may send because the scene is global.
    EXPECT_TRUE (input->canSend());

    // Set on the current scene, it takes effect on the next question, without pumping messages.
    arrangementTree.getChild (0).setProperty (IDs::IgnoreGlobalScenes, 1, nullptr);
    EXPECT_FALSE (input->canSend());

    arrangementTree.getChild (0).setProperty (IDs::IgnoreGlobalScenes, 0, nullptr);
    EXPECT_TRUE (input->canSend());

    // The ignoring scene shuts global scenes out only while it is current.
    arrangementTree.getChild (0).setProperty (IDs::IgnoreGlobalScenes, 1, nullptr);
    // Scene A still asks to ignore global scenes, but with C current its wish does not count.
    arrangementTree.setProperty (IDs::CurrentScene, 2, nullptr);
    EXPECT_TRUE (input->canSend());
    arrangementTree.setProperty (IDs::CurrentScene, 0, nullptr);
    EXPECT_FALSE (input->canSend());
}

TEST_F (ArrangementTest, ArrangementEditsLeaveNoUndoHistory)
{
    makeScenes (3);
    // Gives the move and the removal a target to renumber, an extra edit that must not enter the
    // history either.
    addSceneSwitch (2, 3);
    arrangement->addSceneCopy (arrangementTree.getChild (0), true, false);
    arrangement->moveScene (0, 2);
    arrangement->removeScene (1);
    Arrangement::toggleStartUpScene (arrangementTree.getChild (0));
    Arrangement::activateStartUpScene (arrangementTree);
    arrangement->clearAllSolos();
    arrangement->addAssociatedFile ("/show/intro.pdf");
    arrangement->setCurrentActiveScene (1);
    // Runs the posted switch before the history is checked, so that it is covered too.
    testing_support::pumpMessages();

    // Proves that the switch really ran, without which the check below would say less.
    EXPECT_EQ (currentScene(), 1);
    EXPECT_FALSE (undo()->canUndo());
}

TEST_F (ArrangementTest, AssociatedFilesAreKeptAsOneList)
{
    makeScenes (1);
    // Reads the raw text, since the single property with its separators is what is stored.
    const auto list = [this] { return arrangementTree[IDs::AssociatedProjectFileList].toString(); };

    EXPECT_TRUE (arrangement->getAssociatedFiles().isEmpty());

    arrangement->addAssociatedFile ("/show/intro.pdf");
    // This path begins with the whole of the other one, so a removal or replacement working on
    // parts of the text would damage it.
    arrangement->addAssociatedFile ("/show/intro.pdf.bak");
    arrangement->addAssociatedFile ("/show/intro.pdf");
    // Adding a path twice keeps both entries, in the order added.
    EXPECT_EQ (list(), "/show/intro.pdf;/show/intro.pdf.bak;/show/intro.pdf");

    // Takes out both equal entries at once.
    arrangement->removeAssociatedFile ("/show/intro.pdf");
    EXPECT_EQ (list(), "/show/intro.pdf.bak");
    arrangement->removeAssociatedFile ("/show/INTRO.pdf.bak");
    EXPECT_EQ (list(), "/show/intro.pdf.bak") << "removal compares case-sensitively";

    arrangement->addAssociatedFile ("/show/intro.pdf");
    // The index says which entry is meant, and the old path confirms it: entry 1 does hold the
    // path, so just that one changes.
    Arrangement::relocateAssociatedFile (arrangementTree, 1, "/show/intro.pdf", "/gig/start.pdf");
    EXPECT_EQ (list(), "/show/intro.pdf.bak;/gig/start.pdf") << "an entry that contains the old text stays";

    arrangement->addAssociatedFile ("/gig/start.pdf");
    // Entry 0 is the .bak file, so the first of the two equal paths, entry 1, is changed and the
    // second stays.
    Arrangement::relocateAssociatedFile (arrangementTree, 0, "/gig/start.pdf", "/gig/intro.pdf");
    EXPECT_EQ (list(), "/show/intro.pdf.bak;/gig/intro.pdf;/gig/start.pdf")
        << "an index that no longer holds the path falls back to the first entry that does";
    // Neither the index nor the path can be found, so the list stays as it is.
    Arrangement::relocateAssociatedFile (arrangementTree, 5, "/gone.pdf", "/x.pdf");
    EXPECT_EQ (list(), "/show/intro.pdf.bak;/gig/intro.pdf;/gig/start.pdf");

    // Empty entries count: the doubled separator and the closing one each give one, four entries
    // in all.
    arrangementTree.setProperty (IDs::AssociatedProjectFileList, "a;;b;", nullptr);
    EXPECT_EQ (arrangement->getAssociatedFiles(), juce::StringArray ({ "a", "", "b", "" }));

    arrangement->removeAssociatedFile ("a");
    // Takes out both empty entries at once, which leaves "b" alone.
    arrangement->removeAssociatedFile ("");
    arrangement->removeAssociatedFile ("b");
    EXPECT_EQ (list(), "");
}

namespace
{
/** Scenes A, B, C, each with one output that is both initialiser and exit message, named after its scene. */
class ArrangementMessagesTest : public ArrangementTest
{
protected:
    void SetUp() override
    {
        // The base class builds the engine and the arrangement that the device and scenes below
        // rely on.
        ArrangementTest::SetUp();
        device = addProjectDevice();
        makeScenes (3);

        for (int i = 0; i < 3; ++i)
            arrangementTree.getChild (i)
                .getChildWithName (IDs::MAPPINGOUTPUTLIST)
                .appendChild (makeFeedbackOutputNode (device, titleOf (arrangement->getScene (i)), i, true, true),
                              nullptr);

        // Discards whatever the set-up sent, so that each test sees its own messages alone.
        takeFeedback (device);
    }

    std::shared_ptr<TestDevice> device;
};
} // namespace

TEST_F (ArrangementMessagesTest, TheSceneLeftSendsItsExitMessagesBeforeTheNewSceneItsInitialisers)
{
    arrangementTree.setProperty (IDs::CurrentScene, 2, nullptr);
    // Each output sends its scene's index as value: A=0 is the exit message of A, C=2 the
    // initialiser of C.
    EXPECT_EQ (takeFeedback (device), "A=0,C=2") << "the scene left comes first in the list";

    arrangementTree.setProperty (IDs::CurrentScene, 1, nullptr);
    // With the one above, this shows that the order follows leaving and entering, not the position
    // in the list.
    EXPECT_EQ (takeFeedback (device), "C=2,B=1") << "the scene left comes later in the list";

    arrangement->setCurrentActiveScene (1);
    testing_support::pumpMessages();
    // Choosing the current scene again sends neither exit messages nor initialisers.
    EXPECT_EQ (takeFeedback (device), "");

    arrangementTree.setProperty (IDs::CurrentScene, 5, nullptr);
    EXPECT_EQ (takeFeedback (device), "B=1") << "out of range: the current scene leaves, none comes";
    EXPECT_EQ (activeScenes(), "");
}

TEST_F (ArrangementMessagesTest, ASwitchSendsWhatItAskedEvenWhenItsArrangementIsLeftBeforeTheDeviceThreadComesToIt)
{
    // Switches from A to C, but the feedback is not collected until the end, so the device
    // thread's work may still be waiting when the next binding comes.
    arrangementTree.setProperty (IDs::CurrentScene, 2, nullptr);

    // Another arrangement bound at once, as a desk's "part 3, then song 2" in one burst does it: the scenes of
    // this one go, and what the switch asked goes out all the same, before the other arrangement's scene starts.
    juce::ValueTree other (IDs::ARRANGEMENT);
    other.appendChild (juce::ValueTree (IDs::SCENE, { { IDs::Title, "D" } }), nullptr);
    other.getChild (0)
        .getOrCreateChildWithName (IDs::MAPPINGOUTPUTLIST, nullptr)
        .appendChild (makeFeedbackOutputNode (device, "D", 3, true, true), nullptr);
    // Set before binding, so that D starts as part of it.
    other.setProperty (IDs::CurrentScene, 0, nullptr);
    arrangement->setTree (other);

    // C appears once: it started, but being dropped by the new binding sends no exit message.
    EXPECT_EQ (takeFeedback (device), "A=0,C=2,D=3");
}

TEST_F (ArrangementMessagesTest, MovingAndRemovingTheCurrentScene)
{
    arrangement->moveScene (0, 2);
    // The order is now B, C, A with A current at 2, and nothing was sent on the way.
    EXPECT_EQ (takeFeedback (device), "") << "a move starts and stops no scene";
    EXPECT_EQ (activeScenes(), "A");

    // The removed current scene sends no exit message; the one now at its number starts.
    arrangement->removeScene (2);
    // A stood last, so the number falls from 2 to 1, where C is. An exit message of A would show
    // here as A=0 before it.
    EXPECT_EQ (takeFeedback (device), "C=2");
    EXPECT_EQ (activeScenes(), "C");
}

TEST_F (ArrangementTest, AssociatedDocumentsOpenButProgramsAreRefusedWithAMessage)
{
    makeScenes (1);
    testing_support::TemporaryFolder folder;
    // Takes the place of the desktop: it records what would be launched, so the test opens
    // nothing.
    RecordingFileOpener opener;
    engine->changePlatformSeams().set<FileOpener> (&opener);
    ScriptedAlerts alerts { *engine };

    const auto document = folder.getChildFile ("set list.pdf");
    // This file has no extension, so its name alone does not tell that it is a program; its first
    // line does.
    const auto script = folder.getChildFile ("cue");
    const auto program = folder.getChildFile ("lights.exe");
    const auto subfolder = folder.getChildFile ("videos");
    document.replaceWithText ("%PDF-1.4");
    script.replaceWithText ("#!/bin/sh\nrm -rf ~\n");
    program.replaceWithText ("MZ");
    subfolder.createDirectory();

    // Good, empty, missing and relative paths are mixed with the programs, and a folder comes
    // last, so one refusal must not stop the entries after it.
    for (auto path : { document.getFullPathName(), juce::String(), script.getFullPathName(),
                       folder.getChildFile ("missing.pdf").getFullPathName(), juce::String ("relative.pdf"),
                       program.getFullPathName(), subfolder.getFullPathName() })
        arrangement->addAssociatedFile (path);

    arrangement->openAssociatedFiles();
    // The files are examined as file work. The results below can be read only once that has
    // finished.
    ASSERT_TRUE (testing_support::finishFileWork (engine->getUnsavedWork().getFileWork()));

    // A folder counts as openable, and the order of the list is kept.
    EXPECT_EQ (opener.launched, (std::vector<juce::File> { document, subfolder }));
    ASSERT_EQ (alerts.shown.size(), 1u) << "one alert for all refusals";
    EXPECT_EQ (alerts.shown[0].title, "Associated Files Not Opened");
    EXPECT_TRUE (alerts.shown[0].message.contains ("\"cue\" is a program"));
    EXPECT_TRUE (alerts.shown[0].message.contains ("\"lights.exe\" is a program"));
    EXPECT_FALSE (alerts.shown[0].message.contains ("missing")) << "paths that do not exist are passed over";

    // A named pipe (its open held the message thread for good; here one with a writer, so that it would not) and
    // a device are refused, each with why.
    const testing_support::DocumentsThatAreNoFiles odd (folder.get());
    const auto& pipe = odd.pipe;
    const auto& device = odd.device;
    // Replaces the whole list, so the files refused earlier do not appear again in the next alert.
    arrangementTree.setProperty (IDs::AssociatedProjectFileList,
                                 pipe.getFullPathName() + ";" + device.getFullPathName(), nullptr);
    arrangement->openAssociatedFiles();
    ASSERT_TRUE (testing_support::finishFileWork (engine->getUnsavedWork().getFileWork()));
    // Still the two from the first round.
    EXPECT_EQ (opener.launched.size(), 2u) << "nothing more was handed to the desktop";
    ASSERT_EQ (alerts.shown.size(), 2u);
    // One alert again, with a line for each refused path in list order, each giving its own
    // reason.
    EXPECT_EQ (alerts.shown[1].message, "The file \"" + pipe.getFullPathName() +
                                            "\" was not opened: it is not a regular file (a named pipe).\n"
                                            "The file \"" +
                                            device.getFullPathName() +
                                            "\" was not opened: it is not a regular file (a device).");

    // A desktop that cannot open the document says so too.
    arrangementTree.setProperty (IDs::AssociatedProjectFileList, document.getFullPathName(), nullptr);
    // From here on the opener reports this failure, as a desktop without a suitable application
    // would.
    opener.failWith = "no application is set for PDF files.";
    arrangement->openAssociatedFiles();
    ASSERT_TRUE (testing_support::finishFileWork (engine->getUnsavedWork().getFileWork()));
    ASSERT_EQ (alerts.shown.size(), 3u);
    // For a single file the title is in the singular; the first alert, with two, had the plural.
    EXPECT_EQ (alerts.shown[2].title, "Associated File Not Opened");
    EXPECT_TRUE (alerts.shown[2].message.contains ("no application is set for PDF files."));
}
