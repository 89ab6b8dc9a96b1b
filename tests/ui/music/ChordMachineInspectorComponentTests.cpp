/*
 * Checks the inspector page of a chord machine: a header row of settings above panels for the
 * chords' inputs, their trigger graphs, the parameters, and the selection and editing of chords.
 * The machine's tree links everything: tests change a property or add an input there and expect
 * the page to show other panels, while header controls write their settings back into it. The
 * graphs are fed differently, by a timer on the fixture's clock that reads and clears the
 * machine's latest trigger values. Most tests therefore prepare the tree, call makePage, act, pump
 * messages where a click is involved, and then read the tree or the list of visible panels.
 */
#include "core/Clock.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "model/MusicIDs.h"
#include "outputs/OutputIDs.h"
#include "support/ComponentImages.h"
#include "support/TestGlove.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/look/Tooltips.h"
#include "ui/music/ChordMachineInspectorComponent.h"
#include "ui/music/ChordPanelTest.h"
#include "ui/music/InstrumentComponent.h"

using namespace testing_support;

/** The chord machine's page over the fixture's chord machine, at a size that shows every panel it may show. */
class ChordMachineInspectorTest : public ChordPanelTest
{
protected:
    void TearDown() override
    {
        // The page refers to the fixture's engine and monitor, so it is destroyed before they are.
        page = nullptr;
        ChordPanelTest::TearDown();
    }

    // Builds the page only when asked, so a test can first prepare the tree that the page reads on
    // opening. Calling it again replaces the former page.
    ChordMachineInspectorComponent& makePage()
    {
        page = std::make_unique<ChordMachineInspectorComponent> (*engine, machineTree, signalMonitor());
        page->setSize (1500, 420);
        pumpMessages(); // the view chooser's first choice
        return *page;
    }

    /** Adds an input of that kind (1 event, 2 state) to the chord's combination. */
    void addInput (int chordIndex, int kind, const juce::String& inputId = "Button1")
    {
        // The combination is a handle to the node inside the chord, so the input added through it
        // lands in the machine's own tree and the page can react at once.
        auto combination = chord (chordIndex).getChildWithName (IDs::INPUTCOMBINATION);
        InputCombination::addInputToTree (engine->devices(), combination, 12345, TestGlove::type.toString(), inputId,
                                          kind);
    }

    // Finds the parameter's node by its stored id. Without a match the returned tree is invalid,
    // which callers should check before using it.
    juce::ValueTree parameter (const juce::Identifier& id)
    {
        for (const auto& p : machineTree.getChildWithName (IDs::INSTRUMENTPARAMETERS))
            if (p[IDs::parameterId].toString() == id.toString())
                return p;

        return {};
    }

    /** Which of the page's panels show, as "inputs N", "graph N" or the panel's title. */
    juce::StringArray shownPanels()
    {
        juce::StringArray shown;

        for (const auto& panel : page->getPanelList())
        {
            if (! panel->isVisible())
                continue;

            auto name = panel->getPanelTitle();

            for (int i = 0; i < 12; ++i)
            {
                if (panel == page->getInputPanels()[(size_t) i])
                    name = "inputs " + juce::String (i);
                if (panel == page->getThresholdPanels()[(size_t) i])
                    name = "graph " + juce::String (i);
            }

            shown.add (name);
        }

        return shown;
    }

    std::unique_ptr<ChordMachineInspectorComponent> page;
};

TEST_F (ChordMachineInspectorTest, HeaderControlsTakeTheirWidthsFromBothEnds)
{
    auto& p = makePage();
    const auto& title = p.getTitleTextBox().getBounds();
    // Only the left edge, top and height of the header row are needed below, so the width stays 0.
    // The row starts 3 pixels after the title box.
    const auto area = juce::Rectangle<int> (title.getRight() + 3, title.getY(), 0, title.getHeight());

    EXPECT_EQ (p.getPortChooser().getWidth(), 110);
    // Read from the right: the port chooser ends 4 pixels before the solo button, the "to port"
    // label touches its left side, and the channel chooser touches the label's. Each expected
    // place is worked out from its neighbour, not from the page width.
    EXPECT_EQ (p.getPortChooser().getRight(), p.getSoloButton().getX() - 4) << "the switches end the row";
    EXPECT_EQ (p.getToPortLabel().getBounds(), p.getPortChooser().getBounds().withWidth (45).translated (-45, 0));
    EXPECT_EQ (p.getChannelChooser().getBounds(), p.getToPortLabel().getBounds().withWidth (110).translated (-110, 0));

    // From here the row is followed from the left, where each control starts at a fixed distance
    // from the one before.
    EXPECT_EQ (p.getViewChooser().getBounds(),
               juce::Rectangle<int> (area.getX() + 5, area.getY(), 100, area.getHeight()));
    EXPECT_EQ (p.getModeLabel().getX(), p.getViewChooser().getRight() + 10);
    EXPECT_EQ (p.getModeLabel().getWidth(), 50);
    EXPECT_EQ (p.getModeButton().getBounds(), p.getModeLabel().getBounds().translated (50, 0));
    // A square: the row's height serves as both width and height.
    EXPECT_EQ (p.getEndChordsButton().getBounds(), juce::Rectangle<int> (p.getModeButton().getRight() + 10, area.getY(),
                                                                         area.getHeight(), area.getHeight()));
    EXPECT_EQ (p.getStopAllChordsButton().getBounds(),
               juce::Rectangle<int> (p.getEndChordsButton().getRight() + 10, area.getY(), 80, area.getHeight()));

    EXPECT_TRUE (p.isPowerButtonShown());
    EXPECT_TRUE (p.isSoloButtonShown());
    EXPECT_EQ (p.getTitleTextBox().getTooltip(), "Click to edit the name of this Chord Machine");
    EXPECT_EQ (p.getStopAllChordsButton().getButtonText(), "Stop all chords");
    EXPECT_EQ (p.getModeLabel().getText(), "Mode:");
    EXPECT_EQ (p.getToPortLabel().getText(), "to port");
    EXPECT_EQ (p.getEndChordsButton().getTooltip(), Tooltips::getTooltip (121));
    EXPECT_EQ (p.getChannelChooser().getNumItems(), 16);

    // Squeezed to nothing, nothing turns negative.
    p.setSize (300, 100);
    EXPECT_GE (p.getStopAllChordsButton().getWidth(), 0);
    EXPECT_GE (p.getViewChooser().getWidth(), 0);

    p.setSize (1500, 420);
    saveTestImage (renderComponent (p), "ChordMachineInspector");
}

TEST_F (ChordMachineInspectorTest, SettingsGoStraightToTheNodeAndTheModeAlternates)
{
    undo()->clearUndoHistory();
    machineTree.setProperty (IDs::Mode, 0, nullptr);
    auto& p = makePage();
    EXPECT_EQ (p.getModeButton().getButtonText(), "Trigger");

    // triggerClick posts the click as a message, so the mode changes only after pumpMessages; the
    // same holds for each click below.
    p.getModeButton().triggerClick();
    pumpMessages();
    EXPECT_EQ ((int) machineTree[IDs::Mode], 1);
    EXPECT_EQ (p.getModeButton().getButtonText(), "Gate");
    p.getModeButton().triggerClick();
    pumpMessages();
    EXPECT_EQ ((int) machineTree[IDs::Mode], 0);
    EXPECT_EQ (p.getModeButton().getButtonText(), "Trigger");

    // A mode from elsewhere out of range: counted on from 0, and the text stays.
    machineTree.setProperty (IDs::Mode, 7, nullptr);
    EXPECT_EQ (p.getModeButton().getButtonText(), "Trigger");
    p.getModeButton().triggerClick();
    pumpMessages();
    EXPECT_EQ ((int) machineTree[IDs::Mode], 0);

    p.getEndChordsButton().triggerClick();
    p.getChannelChooser().setSelectedId (4);
    p.getPortChooser().value = "Synth";
    pumpMessages();
    EXPECT_FALSE ((bool) machineTree[IDs::EndChordsUponSceneSwitch]);
    EXPECT_EQ ((int) machineTree[IDs::MidiChannel], 4);
    EXPECT_EQ (machineTree[IDs::MidiOutputPort].toString(), "Synth");
    // The history was cleared at the start, so neither the mode clicks nor the three settings have
    // recorded a step.
    EXPECT_FALSE (undo()->canUndo());
}

TEST_F (ChordMachineInspectorTest, StopAllChordsAnnouncesAndStoresNothing)
{
    // Counts the change messages for this one property. A listener is needed because nothing stays
    // in the tree to be read afterwards.
    struct Heard : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
        {
            if (property == IDs::StopAllChords)
                ++count;
        }
        int count = 0;
    } heard;

    auto& p = makePage();
    machineTree.addListener (&heard);
    p.getStopAllChordsButton().triggerClick();
    pumpMessages();
    // The listener is a local object while the tree lives on in the fixture, so it has to be taken
    // off before the test ends.
    machineTree.removeListener (&heard);
    // A ValueTree reports the removal of a property as well as its setting. One message with no
    // property left thus rules out a flag that is written and then taken away, which would count
    // 2.
    EXPECT_EQ (heard.count, 1);
    EXPECT_FALSE (machineTree.hasProperty (IDs::StopAllChords));
}

TEST_F (ChordMachineInspectorTest, OpeningThePageNamesEveryChordFromItsNotes)
{
    // Added out of order, with the root last: the name must come from the notes themselves, not
    // from their sequence.
    for (int note : { 64, 67, 60 })
        ChordMachine::addNoteToChord (chord (2), note);

    // Names that do not fit the notes. Opening the page has to replace them on chord 2 and empty
    // the one on chord 5, which has no notes.
    chord (2).setProperty (IDs::ChordName, "Stale", nullptr);
    chord (2).setProperty (IDs::ChordShortName, "S", nullptr);
    chord (5).setProperty (IDs::ChordName, "Left over", nullptr);

    makePage();
    EXPECT_EQ (chord (2)[IDs::ChordName].toString(), "C Major");
    EXPECT_EQ (chord (2)[IDs::ChordShortName].toString(), "C Major");
    EXPECT_EQ (chord (5)[IDs::ChordName].toString(), "") << "a chord without notes has no name";
}

TEST_F (ChordMachineInspectorTest, TheCurrentChordsInputsAndGraphShowAndTheViewChooserHidesThem)
{
    auto& p = makePage();
    ASSERT_EQ (p.getInputPanels().size(), 12u);
    ASSERT_EQ (p.getThresholdPanels().size(), 12u);
    // Each of the 12 chords has an input panel and a graph, 24 in all; two parameters with a pair
    // each add 4, and the selection and editing panels 2, giving 30.
    EXPECT_EQ (p.getPanelList().size(), 24u + 4u + 2u) << "chords, two parameters' pairs, selection and editor";
    EXPECT_EQ (p.getPanelList()[1], p.getThresholdPanels()[0]) << "each chord's graph follows its inputs";
    EXPECT_EQ (p.getInputPanels()[0]->getPanelTitle(), "Inputs");

    EXPECT_EQ (shownPanels().joinIntoString ("|"), "inputs 0|Chord|Edit Chord") << "no inputs: no graph";

    // Chord 3 gets its event input while chord 0 is still current, so the graph appears through
    // the selection alone.
    addInput (3, 1);
    machineTree.setProperty (IDs::CurrentChord, 3, nullptr);
    EXPECT_EQ (p.getCurrentChordIndex(), 3);
    EXPECT_EQ (shownPanels().joinIntoString ("|"), "inputs 3|graph 3|Chord|Edit Chord");

    // Only a state input: no events, no graph.
    addInput (4, 2, "Pose");
    machineTree.setProperty (IDs::CurrentChord, 4, nullptr);
    EXPECT_EQ (shownPanels().joinIntoString ("|"), "inputs 4|Chord|Edit Chord");
    // CurrentChord does not change here: the new event input by itself has to bring up the graph.
    addInput (4, 1);
    EXPECT_EQ (shownPanels().joinIntoString ("|"), "inputs 4|graph 4|Chord|Edit Chord")
        << "an added input lays the page out again";

    // Id 2 is the velocity view, which replaces all the chord panels, the selection and editing
    // ones included. Id 1 leads back to the chord that was current before.
    p.getViewChooser().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (shownPanels().joinIntoString ("|"), "Inputs (Velocity)|Velocity");
    p.getViewChooser().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (shownPanels().joinIntoString ("|"), "inputs 4|graph 4|Chord|Edit Chord");
}

TEST_F (ChordMachineInspectorTest, AVelocityInputTurnsTheEditorsDialIntoADisplay)
{
    auto& p = makePage();
    auto& dial = p.getEditingPanel().getVelocityDial();
    // A copy of the value, so it still holds the old velocity after the dial has been moved.
    const auto velocityBefore = chord (0)[IDs::Velocity];
    auto combination = parameter (IDs::Velocity).getChildWithName (IDs::INPUTCOMBINATION);
    ASSERT_TRUE (combination.isValid());

    // An input on the velocity parameter, not on a chord, is what takes the dial away from the
    // user.
    InputCombination::addInputToTree (engine->devices(), combination, 12345, TestGlove::type.toString(), "Roll", 3);
    EXPECT_TRUE (p.isParameterDrivenByInput (IDs::Velocity));
    dial.setValue (dial.getMinimum() + 3.0);
    pumpMessages();
    EXPECT_EQ (chord (0)[IDs::Velocity], velocityBefore) << "a driven dial edits nothing";

    // With its last input gone the parameter is no longer driven, and the page must notice this
    // from the tree.
    combination.removeAllChildren (nullptr);
    EXPECT_FALSE (p.isParameterDrivenByInput (IDs::Velocity));
    // 5 above the minimum rather than 3: the dial already stands at 3, and setting a slider to the
    // value it has reports no change.
    dial.setValue (dial.getMinimum() + 5.0);
    pumpMessages();
    EXPECT_EQ ((double) chord (0)[IDs::Velocity], dial.getMinimum() + 5.0) << "the dial edits the chord again";
}

TEST_F (ChordMachineInspectorTest, EveryTickAppendsTheCurrentChordsLatestValueAndClearsAllSlots)
{
    auto& p = makePage();
    auto& graph = p.getThresholdPanels()[0]->getGraph();

    // All twelve slots are filled although only chord 0 is drawn, so the check after the tick can
    // tell whether the other eleven are cleared too.
    for (int i = 0; i < 12; ++i)
        machine->setLatestTriggerValue (i, 0.25f);

    // Advancing the fixture's clock by one interval gives one tick, so each advance below stands
    // for one new graph entry.
    clock.advance (ChordMachineInspectorComponent::graphIntervalMs);
    EXPECT_FLOAT_EQ (graph.getHistory().back(), 0.25f);

    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ (machine->getLatestTriggerValue (i), 0.0f) << "slot " << i;

    // Another chord machine's events are not this page's.
    Scene::createInstrument (arrangementNode().getChild (0), 0, nullptr);
    settle();
    // The fixture's own machine is the first in the scene's instrument list, so the new one is
    // child 1.
    const auto otherTree = arrangementNode().getChild (0).getChildWithName (IDs::INSTRUMENTLIST).getChild (1);
    auto other =
        std::dynamic_pointer_cast<ChordMachine> (arrangements().getArrangement().findInstrumentForTree (otherTree));
    // The cast gives null if the new instrument is missing or of another kind, and the lines below
    // would then use a null pointer.
    ASSERT_NE (other, nullptr);
    other->setLatestTriggerValue (0, 0.9f);

    clock.advance (ChordMachineInspectorComponent::graphIntervalMs);
    EXPECT_FLOAT_EQ (graph.getHistory().back(), 0.0f) << "an idle tick appends 0";
    EXPECT_FLOAT_EQ (other->getLatestTriggerValue (0), 0.9f) << "the page clears only its own machine's values";

    machine->setLatestTriggerValue (0, 0.75f);
    // Slots run from 0 to 11, so 12 and -1 must be ignored and not spill into a neighbour: the
    // graph below still gets 0.75.
    machine->setLatestTriggerValue (12, 0.5f);
    machine->setLatestTriggerValue (-1, 0.5f);
    clock.advance (ChordMachineInspectorComponent::graphIntervalMs);
    const auto history = graph.getHistory();
    // The newest entry is at the back. The three ticks so far appended 0.25, then 0 for the idle
    // one, then 0.75, so reading backwards gives 0.75, 0, 0.25.
    EXPECT_FLOAT_EQ (history[history.size() - 1], 0.75f);
    EXPECT_FLOAT_EQ (history[history.size() - 2], 0.0f);
    EXPECT_FLOAT_EQ (history[history.size() - 3], 0.25f);

    // Another chord's graph is fed once that chord is current.
    machineTree.setProperty (IDs::CurrentChord, 6, nullptr);
    machine->setLatestTriggerValue (6, 0.5f);
    clock.advance (ChordMachineInspectorComponent::graphIntervalMs);
    EXPECT_FLOAT_EQ (p.getThresholdPanels()[6]->getGraph().getHistory().back(), 0.5f);
    // Had the first graph been fed on this tick too, its newest entry would be 0, because slot 0
    // was cleared on the tick before.
    EXPECT_FLOAT_EQ (graph.getHistory().back(), 0.75f) << "the former chord's graph rests";
}

TEST_F (ChordMachineInspectorTest, ADroppedOrDoubleClickedInputJoinsTheCurrentChord)
{
    // The glove's kind has to be registered before the device manager can make a device of it.
    TestGlove::registerKinds (engine->devices());
    auto node = TestGlove::makeNode (TestGlove::type);
    node.setProperty (IDs::DeviceUniqueId, 12345, nullptr);
    auto glove = manager().createDevice (node);
    ASSERT_NE (glove, nullptr);

    auto& p = makePage();
    machineTree.setProperty (IDs::CurrentChord, 1, nullptr);
    // The description names the dragged input by its device, 12345 as given to the glove above,
    // and by its input id, Button1.
    const juce::var description (juce::Array<juce::var> { "DeviceInput", 12345, 1, "Button1", -1 });
    ASSERT_TRUE (p.isInterestedInDragSource ({ description, nullptr, {} }));
    p.itemDropped ({ description, nullptr, {} });

    const auto combination = chord (1).getChildWithName (IDs::INPUTCOMBINATION);
    ASSERT_EQ (combination.getNumChildren(), 1);
    EXPECT_EQ (combination.getChild (0)[IDs::InputId].toString(), "Button1");
    // The drop goes to the current chord alone: chord 0, current when the page opened, gets
    // nothing.
    EXPECT_EQ (chord (0).getChildWithName (IDs::INPUTCOMBINATION).getNumChildren(), 0);
    EXPECT_EQ (shownPanels().joinIntoString ("|"), "inputs 1|graph 1|Chord|Edit Chord");

    glove = nullptr;
}

TEST_F (ChordMachineInspectorTest, TheTileOfAChordMachineMakesThisPage)
{
    InstrumentComponent tile (*engine, machineTree);
    auto created = tile.createInspectorComponent();
    // The cast gives null for any other kind of page, so this checks the type made and not just
    // that something was made.
    EXPECT_NE (dynamic_cast<ChordMachineInspectorComponent*> (created.get()), nullptr);
}
