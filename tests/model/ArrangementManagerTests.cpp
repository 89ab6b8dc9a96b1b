/*
 * Drives a project's list of arrangements through its manager and compares the arrangement bound
 * there with the project's value tree. The tests share managerNode: they write to it to imitate a
 * loaded or edited project and read it back after each call. Switches asked for by index or by
 * MIDI message are posted, so messages must be pumped before the result shows, while creating,
 * moving and writing CurrentArrangement act at once. Learning takes two calls in order: one names
 * the waiting arrangement, the next delivers the message. The device tests plant uses of two
 * device ids in several scenes, then count, replace and remove them.
 */
#include "devices/DeviceIDs.h"
#include "outputs/OutputIDs.h"
#include "support/ArrangementManagerTest.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class ArrangementManagerTests : public ArrangementManagerTest
{
protected:
    // Asks the bound arrangement itself, not the stored number, so a test notices when the two
    // disagree.
    juce::String boundName() { return arrangements().getArrangement().getTree()[IDs::Name].toString(); }
    // The number as stored in the project. It can be stale: after binding it may say 2 while
    // arrangement 0 is bound.
    int currentProperty() { return (int) managerNode[IDs::CurrentArrangement]; }

    juce::String currentSceneTitle()
    {
        // With no current scene the pointer is null; "none" then makes the comparison fail with a
        // readable text instead of a crash.
        auto* scene = arrangements().getArrangement().getCurrentScene();
        return scene != nullptr ? scene->getTree()[IDs::Title].toString() : "none";
    }

    // A ValueTree is a handle to a shared node, so a property set on the returned copy changes the
    // project itself. An index out of range gives an invalid tree.
    juce::ValueTree child (int index) { return managerNode.getChild (index); }
    juce::String assignmentOf (int index) { return child (index)[IDs::MidiAssignment].toString(); }

    static juce::MidiMessage noteOn (int channel, int note, int velocity)
    {
        // The cast picks the overload that takes a velocity from 0 to 127; another overload takes
        // a float from 0 to 1. Velocity 0 makes a message that JUCE counts as a note-off.
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
    }

    /** Counts the MidiAssignment change messages of the nodes, as an arrangement's editor sees them. */
    struct AssignmentMessages : juce::ValueTree::Listener
    {
        // A value tree listener also hears changes in the nodes below the one it is attached to,
        // so the same listener works on the manager node and on a single arrangement.
        void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
        {
            if (property == IDs::MidiAssignment)
                seen.add (node[IDs::Name].toString());
        }

        // Names pile up until a test clears them, so clear before the step whose message is to be
        // proved.
        juce::StringArray seen;
    };
};

bool isUsedTwiceAlert (const AlertSpec& spec)
{
    // Compares the whole text, and the single button shows that the alert informs without offering
    // a choice.
    return spec.title == "Midi Message Used Twice" &&
           spec.message ==
               "You had already assigned this MIDI message to another arrangement. The old has been unassigned so "
               "the new one is unique" &&
           spec.icon == AlertSpec::Icon::none && spec.buttons.size() == 1;
}
} // namespace

TEST_F (ArrangementManagerTests, EmptyProjectGetsNewArrangementWithOneCurrentScene)
{
    // Nothing is put into the project first, so whatever the checks find was made by binding.
    bindProject();

    // An assertion, not an expectation: the lines below read the first arrangement.
    ASSERT_EQ (arrangements().getNumArrangements(), 1);
    EXPECT_EQ (child (0)[IDs::Name].toString(), "New Arrangement");
    EXPECT_EQ (currentProperty(), 0);
    EXPECT_EQ (arrangements().getCurrentArrangementIndex(), 0);

    auto& arrangement = arrangements().getArrangement();
    // Comparing value trees tests for the same node, not for equal content, so an arrangement
    // bound to a copy would fail here.
    EXPECT_EQ (arrangement.getTree(), child (0));
    ASSERT_EQ (arrangement.getNumScenes(), 1);
    EXPECT_EQ ((int) child (0)[IDs::CurrentScene], 0);
    EXPECT_TRUE (arrangement.getScene (0)->isActive());
    // The manager's shortcut to the current scene must lead to the same node as the path through
    // the tree.
    EXPECT_EQ (arrangements().getCurrentSceneTree(), child (0).getChild (0));
    EXPECT_TRUE (alerts.shown.empty());
}

TEST_F (ArrangementManagerTests, BindingOpensTheFirstArrangementWhateverCurrentArrangementSays)
{
    bindProject (
        [] (juce::ValueTree& node)
        {
            // Written before the manager is bound, as a stored project would bring it.
            node.setProperty (IDs::CurrentArrangement, 2, nullptr);
            node.appendChild (makeArrangementNode ("A"), nullptr);
            node.appendChild (makeArrangementNode ("B", { "B1" }), nullptr);
            node.appendChild (makeArrangementNode ("C", { "C1", "C2" }), nullptr);
        });

    EXPECT_EQ (boundName(), "A");
    // Binding leaves the stored 2 as it is, although index 0 is the one in use.
    EXPECT_EQ (currentProperty(), 2);
    EXPECT_EQ (arrangements().getCurrentArrangementIndex(), 0);
    EXPECT_EQ (arrangements().getNumArrangements(), 3);

    // The first arrangement had no scene: it gets one, and that one is current.
    EXPECT_EQ (child (0).getNumChildren(), 1);
    EXPECT_EQ (currentSceneTitle(), "Scene 1");

    // The stale number must not keep the third arrangement from being chosen.
    arrangements().setCurrentArrangement (2);
    // The stored number is 2 before and after this switch, and a value tree reports no change when
    // an equal value is set, so the switch cannot depend on that report alone.
    testing_support::pumpMessages();
    EXPECT_EQ (boundName(), "C");
    EXPECT_EQ (arrangements().getCurrentArrangementIndex(), 2);
}

TEST_F (ArrangementManagerTests, SwitchingIsPostedAndStartsAtTheStartUpScene)
{
    bindArrangements (3, 3);
    // Marks the third scene of B, so that B3 as current scene can only come from the start-up
    // mark.
    child (1).getChild (2).setProperty (IDs::IsStartUpScene, true, nullptr);

    arrangements().setCurrentArrangement (1);
    // The call has merely been posted; the old arrangement stays bound until the message loop
    // runs.
    EXPECT_EQ (boundName(), "A");

    testing_support::pumpMessages();
    EXPECT_EQ (boundName(), "B");
    EXPECT_EQ (currentProperty(), 1);
    EXPECT_EQ (currentSceneTitle(), "B3");
    EXPECT_EQ (arrangements().getCurrentSceneTree(), child (1).getChild (2));

    // Without a start-up scene the arrangement keeps its current scene.
    child (2).setProperty (IDs::CurrentScene, 1, nullptr);
    // The index may be set from a thread other than the message thread. Joining before the pump
    // makes sure the request is queued by the time the messages run.
    std::thread other ([this] { arrangements().setCurrentArrangement (2); });
    other.join();
    testing_support::pumpMessages();
    EXPECT_EQ (boundName(), "C");
    EXPECT_EQ (currentSceneTitle(), "C2");

    // Choosing the current arrangement again, or one that does not exist, changes nothing.
    child (2).getChild (0).setProperty (IDs::IsStartUpScene, true, nullptr);

    // C1 is now marked as start-up scene, so running the switch to 2 again would show as C1
    // instead of C2. The other two indexes lie just past the end and before the start.
    for (auto index : { 2, 3, -1 })
        arrangements().setCurrentArrangement (index);

    // Lets any wrongly posted switch take effect before the checks.
    testing_support::pumpMessages();
    EXPECT_EQ (boundName(), "C");
    EXPECT_EQ (currentSceneTitle(), "C2");
}

TEST_F (ArrangementManagerTests, NewArrangementsBecomeCurrentAtOnce)
{
    bindArrangements (2);
    // Two arrangements have the indexes 0 and 1, so 2 points at nothing yet. It is also the index
    // the next one gets, and writing it again would report no change.
    managerNode.setProperty (IDs::CurrentArrangement, 2, nullptr); // stale, as a loaded file may have it

    arrangements().createArrangement ("Encore");
    // No messages are pumped here: unlike a switch by index, creating binds the new arrangement
    // before it returns.
    EXPECT_EQ (boundName(), "Encore");
    EXPECT_EQ (arrangements().getCurrentArrangementIndex(), 2);

    // Without a name the arrangement gets the default one. The new node goes to the end, at index
    // 3.
    arrangements().createArrangement ({});
    EXPECT_EQ (boundName(), "New Arrangement");
    EXPECT_EQ (arrangements().getCurrentArrangementIndex(), 3);
}

TEST_F (ArrangementManagerTests, RemovingArrangementsKeepsACurrentOne)
{
    bindArrangements (4);
    arrangements().switchToArrangement (0);
    // Writing the number switches within the call, so D can be checked without pumping.
    managerNode.setProperty (IDs::CurrentArrangement, 3, nullptr);
    ASSERT_EQ (boundName(), "D");

    // Removing the current last one makes the first one current, later.
    arrangements().removeArrangement (child (3));
    // Until the posted switch runs, no arrangement is current, and code running in between must
    // cope with -1.
    EXPECT_EQ (arrangements().getCurrentArrangementIndex(), -1);
    testing_support::pumpMessages();
    EXPECT_EQ (boundName(), "A");
    EXPECT_EQ (currentProperty(), 0);

    // Removing one before the current keeps the number: the following one becomes current.
    managerNode.setProperty (IDs::CurrentArrangement, 1, nullptr);
    // The list is A, B, C with B current at 1. Without A it is B, C, and number 1 now means C.
    arrangements().removeArrangement (child (0));
    EXPECT_EQ (boundName(), "C");
    EXPECT_EQ (currentProperty(), 1);

    // A node that is not an arrangement of the project is left alone.
    arrangements().removeArrangement (makeArrangementNode ("Stranger"));
    // D and A are gone; B and C must both survive the call with the foreign node.
    EXPECT_EQ (arrangements().getNumArrangements(), 2);
}

TEST_F (ArrangementManagerTests, MovingArrangementsKeepsTheCurrentOneCurrent)
{
    bindArrangements (3);
    arrangements().setCurrentArrangement (1);
    testing_support::pumpMessages();
    ASSERT_EQ (boundName(), "B");

    // A, B, C becomes A, C, B, so the number must go from 1 to 2 to stay on B.
    arrangements().moveArrangement (1, 2);
    EXPECT_EQ (boundName(), "B");
    EXPECT_EQ (currentProperty(), 2);
    EXPECT_EQ (child (2)[IDs::Name].toString(), "B");

    // A, C, B becomes C, B, A. B itself was not moved but slid forward, so its number drops to 1.
    arrangements().moveArrangement (0, 2);
    EXPECT_EQ (boundName(), "B");
    EXPECT_EQ (currentProperty(), 1);

    // 5 is past the end of three arrangements: the move is refused, not clamped to the last place,
    // and C stays first.
    arrangements().moveArrangement (0, 5);
    EXPECT_EQ (child (0)[IDs::Name].toString(), "C");
}

//==============================================================================
TEST_F (ArrangementManagerTests, LearningAnAssignmentUsedElsewhereClearsItThereAndSaysSo)
{
    bindArrangements (2);
    // An assignment is stored as input name, message kind, channel and number. Kind 1 is a
    // note-on, so this is note 60 on channel 1 of input X.
    child (0).setProperty (IDs::MidiAssignment, "X;1;1;60", nullptr);

    AssignmentMessages messages;
    // Attached to the manager node, so that messages about both arrangements are heard.
    managerNode.addListener (&messages);

    // Learning must be started first; without it the message below would select A, which has it
    // already.
    arrangements().listenForMidiAssignment (child (1));
    arrangements().assignMidiMessage ("X", noteOn (1, 60, 100));

    EXPECT_EQ (assignmentOf (0), "");
    EXPECT_EQ (assignmentOf (1), "X;1;1;60");
    // Must hold before the first alert is read on the next line.
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_TRUE (isUsedTwiceAlert (alerts.shown[0]));
    EXPECT_TRUE (messages.seen.contains ("B"));

    // Learning the same message again for B completes, unchanged and without a word.
    messages.seen.clear();
    arrangements().listenForMidiAssignment (child (1));
    // A different velocity still gives the same assignment, because velocity is not stored.
    arrangements().assignMidiMessage ("X", noteOn (1, 60, 20));

    EXPECT_EQ (assignmentOf (1), "X;1;1;60");
    EXPECT_EQ (alerts.shown.size(), 1u);
    // The value did not change, so a plain property write would have reported nothing. The message
    // has to be sent all the same, or an editor waiting for it would go on waiting.
    EXPECT_TRUE (messages.seen.contains ("B"));

    // Learning is over: the message now selects B.
    arrangements().assignMidiMessage ("X", noteOn (1, 60, 20));
    testing_support::pumpMessages();
    EXPECT_EQ (boundName(), "B");

    // The listener is a local object and the node outlives it, so it has to be taken off before
    // the test returns.
    managerNode.removeListener (&messages);
}

TEST_F (ArrangementManagerTests, OnlyAssignableMessagesCompleteLearning)
{
    bindArrangements (2);
    arrangements().listenForMidiAssignment (child (1));

    // A note-on with velocity 0 counts as a note-off. Each of these leaves the learn pending,
    // which the controller below proves by completing it.
    for (const auto& ignored : { noteOn (1, 60, 0), juce::MidiMessage::noteOff (1, 60, (juce::uint8) 64),
                                 juce::MidiMessage::pitchWheel (1, 100), juce::MidiMessage::midiClock() })
        arrangements().assignMidiMessage ("X", ignored);

    EXPECT_EQ (assignmentOf (1), "");

    // A controller at value 0 is learned, but never selects.
    arrangements().assignMidiMessage ("X", juce::MidiMessage::controllerEvent (3, 7, 0));
    // Kind 2 is a controller: channel 3, controller 7. Its value is left out, so one assignment
    // fits all values.
    EXPECT_EQ (assignmentOf (1), "X;2;3;7");

    // This fits the assignment just learned, yet value 0 must not switch, or a button sending 0 on
    // release would select a second time.
    arrangements().assignMidiMessage ("X", juce::MidiMessage::controllerEvent (3, 7, 0));
    testing_support::pumpMessages();
    EXPECT_EQ (boundName(), "A");

    // 1 is the smallest value that selects.
    arrangements().assignMidiMessage ("X", juce::MidiMessage::controllerEvent (3, 7, 1));
    testing_support::pumpMessages();
    EXPECT_EQ (boundName(), "B");
}

TEST_F (ArrangementManagerTests, MessagesSelectTheArrangementAssignedToThem)
{
    bindArrangements (4);
    // Kind 3 is a program change: program 5 on channel 10.
    child (1).setProperty (IDs::MidiAssignment, "Pads;3;10;5", nullptr);
    child (2).setProperty (IDs::MidiAssignment, "X;1;1;60", nullptr);
    child (3).setProperty (IDs::MidiAssignment, "X;1;1;60", nullptr); // only an edited file has this twice

    // The cases run in order on one project. "A" in the first three means that nothing has been
    // selected yet, so a case that does select must stay behind them.
    struct Case
    {
        const char* input;
        juce::MidiMessage message;
        // The arrangement bound after the message, whether the message chose it or it was bound
        // before.
        const char* selected;
    } cases[] = {
        { "X", noteOn (1, 60, 0), "A" },                                   // a note-off in disguise
        { "X", juce::MidiMessage::noteOff (1, 60, (juce::uint8) 9), "A" }, //
        { "Y", noteOn (1, 60, 99), "A" },                                  // another input
        { "Pads", juce::MidiMessage::programChange (10, 5), "B" },         //
        { "X", noteOn (1, 60, 99), "C" },                                  // the first of two
    };

    for (auto& c : cases)
    {
        arrangements().assignMidiMessage (c.input, c.message);
        testing_support::pumpMessages();
        EXPECT_EQ (boundName(), c.selected) << c.input << " " << c.message.getDescription();
    }
}

TEST_F (ArrangementManagerTests, InputNameWithSeparatorIsLearnedButNeverSelects)
{
    bindArrangements (2);
    arrangements().listenForMidiAssignment (child (1));
    arrangements().assignMidiMessage ("USB;Keys", noteOn (2, 40, 90));
    // The separator in the name gives five parts where a plain name gives four.
    EXPECT_EQ (assignmentOf (1), "USB;Keys;1;2;40");

    // The very message that was learned, sent again, still does not select B.
    arrangements().assignMidiMessage ("USB;Keys", noteOn (2, 40, 90));
    testing_support::pumpMessages();
    EXPECT_EQ (boundName(), "A");
}

TEST_F (ArrangementManagerTests, ChangesToTheArrangementsEndAPendingLearn)
{
    bindArrangements (2);
    // Handles taken once: creating and moving change which index these nodes have, and child()
    // would then return others.
    auto a = child (0);
    auto b = child (1);
    AssignmentMessages messages;
    b.addListener (&messages);

    // These run one after the other on the same project without a reset, so later ones meet the
    // added and moved arrangements. The lambda that sets a property is mutable because it changes
    // its captured handle.
    const std::function<void()> interruptions[] = {
        [this] { arrangements().stopListeningForMidiAssignment(); },
        [this] { arrangements().createArrangement ("Extra"); },
        [this] { arrangements().moveArrangement (0, 1); },
        [a]() mutable { a.setProperty (IDs::MidiAssignment, "Z;1;1;1", nullptr); },
        [this, a] { arrangements().listenForMidiAssignment (a); },
    };

    for (auto& interrupt : interruptions)
    {
        arrangements().listenForMidiAssignment (b);
        // Cleared after the learn has started, so that a message for B can only stem from the
        // interruption.
        messages.seen.clear();
        interrupt();
        EXPECT_TRUE (messages.seen.contains ("B")); // its editor leaves the waiting state

        // This message would complete a learn that was still pending on B, so an empty assignment
        // shows that it ended.
        arrangements().assignMidiMessage ("X", noteOn (1, 60, 100));
        EXPECT_EQ (b[IDs::MidiAssignment].toString(), "");
    }

    b.removeListener (&messages);
}

//==============================================================================
namespace
{
juce::ValueTree makeMappingInputNode (std::initializer_list<int> deviceIds)
{
    // All ids go into one combination. An id may repeat: { 7, 8, 7 } gives three identifiers, two
    // of them for device 7.
    juce::ValueTree combination (IDs::INPUTCOMBINATION);

    for (auto id : deviceIds)
        combination.appendChild (
            juce::ValueTree (IDs::INPUTIDENTIFIER, { { IDs::DeviceUniqueId, id }, { IDs::InputId, "Event1" } }),
            nullptr);

    juce::ValueTree input (IDs::MAPPINGINPUT);
    input.appendChild (combination, nullptr);
    return input;
}

juce::ValueTree makeFeedbackMappingOutputNode (int deviceId)
{
    // The device id sits on the node inside the mapping output, so code that looks for uses must
    // descend one level.
    juce::ValueTree output (IDs::MAPPINGOUTPUT);
    output.appendChild (juce::ValueTree (IDs::DEVICEFEEDBACKOUTPUT,
                                         { { IDs::DeviceUniqueId, deviceId }, { IDs::OutputIdentifier, "LEDColour" } }),
                        nullptr);
    return output;
}

juce::ValueTree makeInstrumentWithInputNode (int deviceId)
{
    // Here the identifier hangs directly under the instrument, without a combination around it.
    juce::ValueTree instrument (IDs::INSTRUMENT, { { IDs::Type, "Unknown kind" } });
    instrument.appendChild (
        juce::ValueTree (IDs::INPUTIDENTIFIER, { { IDs::DeviceUniqueId, deviceId }, { IDs::InputId, "Event1" } }),
        nullptr);
    return instrument;
}

/** Every DeviceUniqueId below the node, in tree order. */
juce::String deviceIdsBelow (const juce::ValueTree& node)
{
    juce::StringArray ids;

    // A std::function, because the lambda calls itself by name through the captured reference. A
    // node is listed before its children, which gives tree order.
    std::function<void (const juce::ValueTree&)> walk = [&] (const juce::ValueTree& n)
    {
        if (n.hasProperty (IDs::DeviceUniqueId))
            ids.add (n.getType().toString() + ":" + n[IDs::DeviceUniqueId].toString());

        for (const auto& c : n)
            walk (c);
    };

    walk (node);
    return ids.joinIntoString (" ");
}
} // namespace

class ArrangementManagerDeviceTests : public ArrangementManagerTests
{
protected:
    /** Two arrangements, with device 7 used in the current one and in a scene of the other. */
    void SetUp() override
    {
        // The base class has to set up first, since binding arrangements needs its project.
        ArrangementManagerTests::SetUp();
        bindArrangements (2);

        // Creates the list if the scene has none yet, so the lines below need not know what a new
        // scene contains.
        auto list = [this] (int arrangement, int scene, const juce::Identifier& type)
        { return child (arrangement).getChild (scene).getOrCreateChildWithName (type, nullptr); };

        // Device 7 appears twice around device 8 in one combination: removing 7 meets the same
        // combination twice, and takes a use of 8 along.
        list (0, 0, IDs::MAPPINGINPUTLIST).appendChild (makeMappingInputNode ({ 7, 8, 7 }), nullptr);
        list (0, 0, IDs::MAPPINGINPUTLIST).appendChild (makeMappingInputNode ({ 8 }), nullptr);
        list (0, 1, IDs::MAPPINGOUTPUTLIST).appendChild (makeFeedbackMappingOutputNode (7), nullptr);
        list (1, 1, IDs::MAPPINGOUTPUTLIST).appendChild (makeFeedbackMappingOutputNode (8), nullptr);
        list (1, 1, IDs::MAPPINGOUTPUTLIST).appendChild (makeFeedbackMappingOutputNode (7), nullptr);
        list (1, 0, IDs::INSTRUMENTLIST).appendChild (makeInstrumentWithInputNode (7), nullptr);
        list (1, 0, IDs::MAPPINGINPUTLIST).appendChild (makeMappingInputNode ({ 7 }), nullptr);
    }
};

TEST_F (ArrangementManagerDeviceTests, CountsInputsAndFeedbackOutputsEverywhere)
{
    // Inputs: two in one mapping input, one in the other arrangement's, one in a music tool; two feedback outputs.
    EXPECT_EQ (arrangements().countEntitiesThatUseDevice (7), 6);
    // One 8 in the mixed combination, one in a mapping input of its own and one feedback output.
    EXPECT_EQ (arrangements().countEntitiesThatUseDevice (8), 3);
    EXPECT_EQ (arrangements().countEntitiesThatUseDevice (9), 0);
}

TEST_F (ArrangementManagerDeviceTests, ReplacingADeviceMovesItsInputsAndFeedbackOutputs)
{
    arrangements().replaceDeviceUniqueId (7, 9);

    EXPECT_EQ (arrangements().countEntitiesThatUseDevice (7), 0);
    EXPECT_EQ (arrangements().countEntitiesThatUseDevice (9), 6);
    EXPECT_EQ (arrangements().countEntitiesThatUseDevice (8), 3);
    // The ids change in place: the order of the outputs stays, and the one for device 8 is
    // untouched.
    EXPECT_EQ (deviceIdsBelow (child (1).getChild (1)), "DEVICEFEEDBACKOUTPUT:8 DEVICEFEEDBACKOUTPUT:9");
    EXPECT_TRUE (UndoController::getUndoManager (*engine)->getNumActionsInCurrentTransaction() == 0 &&
                 ! UndoController::getUndoManager (*engine)->canUndo());
}

TEST_F (ArrangementManagerDeviceTests, RemovingADeviceRemovesWhatUsesItOnce)
{
    auto& um = *UndoController::getUndoManager (*engine);
    arrangements().removeAllEntitiesThatUseDevice (7);

    EXPECT_EQ (arrangements().countEntitiesThatUseDevice (7), 0);
    // Three uses of 8 were planted and two remain. The one that shared a combination with 7 goes
    // with it, while the mapping input with 8 alone stays.
    EXPECT_EQ (deviceIdsBelow (managerNode), "INPUTIDENTIFIER:8 DEVICEFEEDBACKOUTPUT:8");
    // The instrument goes as a whole, not just the identifier inside it.
    EXPECT_EQ (child (1).getChild (0).getChildWithName (IDs::INSTRUMENTLIST).getNumChildren(), 0);
    EXPECT_FALSE (um.canUndo());
}

TEST_F (ArrangementManagerDeviceTests, DeviceManagerAsksBeforeRemovingAUsedDevice)
{
    auto device = addProjectDevice();
    // Kept as a number, because it is needed after the device has been removed.
    const auto id = device->getUniqueId();
    child (0)
        .getChild (0)
        .getChildWithName (IDs::MAPPINGINPUTLIST)
        .appendChild (makeMappingInputNode ({ id }), nullptr);

    // Asking removes nothing yet; the removal waits for the answer to the alert.
    manager().askToRemoveDevice (device->getTree());
    ASSERT_EQ (alerts.getNumOpen(), 1);
    EXPECT_EQ (alerts.shown.back().title, "Device Is Used In Project");

    ASSERT_TRUE (alerts.answer ("Continue"));
    testing_support::pumpMessages();
    EXPECT_EQ (arrangements().countEntitiesThatUseDevice (id), 0);
    EXPECT_EQ (manager().getDeviceWithUniqueId (id), nullptr);
    // The uses of device 7 planted by the fixture are not caught up in removing the other device.
    EXPECT_EQ (arrangements().countEntitiesThatUseDevice (7), 6);
}
