/*
 * Checks which controls the event panel shows, where it puts them and what they store. Two things
 * in the model decide the visibility: the mapping input's ToggleMode, and whether its input
 * combination holds an event. The fixture reaches the controls by child index, so the enum has to
 * match the panel's child order. Clicks are posted and need the dispatch loop to run, whereas
 * changes to the tree reach the panel at once. The graph is driven by calling the timer callback
 * directly, with values placed in the signal monitor.
 */
#include "core/ModelIDs.h"
#include "core/SignalMonitor.h"
#include "model/InputCombination.h"
#include "support/ArrangementManagerTest.h"
#include "support/ComponentImages.h"
#include "ui/mapping/EventDisplayPanel.h"

using namespace testing_support;

namespace
{
// The kinds given to addInputToTree: one event is enough to bring up the graph and the velocity
// button, while qualifiers alone are not.
constexpr int eventInput = 1, qualifierInput = 2;

class EventDisplayPanelTest : public ArrangementManagerTest
{
protected:
    void SetUp() override
    {
        ArrangementManagerTest::SetUp();
        bindArrangements (1, 1);
        // The null undo manager keeps this setup out of the undo history.
        mappingInput = Scene::createMappingInput (arrangementNode().getChild (0), nullptr);
        combination = mappingInput.getChildWithName (IDs::INPUTCOMBINATION);
        panel = std::make_unique<EventDisplayPanel> (*engine, mappingInput, signalMonitor());
        panel->setBounds (0, 0, 320, 250);
    }

    void TearDown() override
    {
        // The panel was built on the engine and its signal monitor, so it goes before the base
        // class takes those down.
        panel.reset();
        ArrangementManagerTest::TearDown();
    }

    void addInput (const juce::String& id, int kind)
    {
        InputCombination::addInputToTree (engine->devices(), combination, 1, {}, id, kind);
    }

    /** The panel's children in the order it declares them. */
    juce::Component& child (int index) { return *panel->getChildComponent (index); }
    // Casting to a reference throws when the child is of another type, so a changed child order
    // fails the test instead of clicking the wrong control.
    juce::Button& button (int index) { return dynamic_cast<juce::Button&> (child (index)); }

    // Declaration order: the value boxes, the send buttons, the velocity buttons, the value labels, mode, graph.
    enum
    {
        // A control added in the middle of the panel shifts each index after it, so it needs an
        // entry at the same place here.
        valueBox,
        altValueBox,
        send,
        altSend,
        velocity,
        altVelocity,
        valueLabel,
        altValueLabel,
        modeButton,
        modeLabel,
        graph
    };

    juce::ValueTree mappingInput, combination;
    std::unique_ptr<EventDisplayPanel> panel;
};
} // namespace

TEST_F (EventDisplayPanelTest, NewMappingInputShowsTriggerAndItsValueAndGainsGraphAndVelocityWithAnEvent)
{
    EXPECT_EQ (button (modeButton).getButtonText(), "Trigger");
    EXPECT_EQ (dynamic_cast<FloatNumberBox&> (child (valueBox)).label.getText(), "127.00");
    EXPECT_EQ (dynamic_cast<juce::Label&> (child (valueLabel)).getText(), "Output Value");
    EXPECT_EQ (panel->getPreferredWidth(), 320);

    for (int hidden : { graph, velocity, altVelocity, altValueBox, altValueLabel, altSend })
        EXPECT_FALSE (child (hidden).isVisible()) << hidden;

    for (int shown : { modeButton, modeLabel, valueLabel, valueBox, send })
        EXPECT_TRUE (child (shown).isVisible()) << shown;

    addInput ("Fist", eventInput);
    EXPECT_TRUE (child (graph).isVisible());
    EXPECT_TRUE (child (velocity).isVisible());
    EXPECT_TRUE (button (velocity).getToggleState());

    // Graph right of the 105-pixel column, 25 below the reduced area's top, at most 186 × 125.
    EXPECT_EQ (child (graph).getBounds(), juce::Rectangle<int> (120, 23 + 5 + 25, 186, 125));
}

TEST_F (EventDisplayPanelTest, ModeButtonCyclesWithoutUndoAndShowsTheAlternativesBelowTheFirstGroup)
{
    addInput ("Fist", eventInput);
    // Emptied so that canUndo() after the loop speaks for the mode clicks alone.
    undo()->clearUndoHistory();
    const juce::StringArray expected { "Toggle", "Gate", "Trigger" };

    for (int i = 0; i < 3; ++i)
    {
        button (modeButton).triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (button (modeButton).getButtonText(), expected[i]);
        // A new input starts at 0, so the three clicks give 1 (Toggle), 2 (Gate) and 0 (Trigger).
        // The alternatives belong to modes 1 and 2, the passes where i is below 2.
        EXPECT_EQ ((int) mappingInput[IDs::ToggleMode], (i + 1) % 3);

        const auto alternatives = i < 2;

        for (int c : { altValueBox, altValueLabel, altSend, altVelocity })
            EXPECT_EQ (child (c).isVisible(), alternatives) << i << " " << c;
    }

    EXPECT_FALSE (undo()->canUndo());

    mappingInput.setProperty (IDs::ToggleMode, 2, nullptr);
    EXPECT_EQ (dynamic_cast<juce::Label&> (child (altValueLabel)).getText(), "Alt. Output Value");
    // Rows of 25, 25, 20 and 25 below the 28-pixel top, then the alternatives in the same pattern; the send
    // buttons and velocity buttons get what is left of the 105-pixel column.
    const auto top = 23 + 5;
    EXPECT_EQ (child (velocity).getBounds(), juce::Rectangle<int> (9, top + 75, 101, 20));
    EXPECT_EQ (child (altValueLabel).getBounds(), juce::Rectangle<int> (5, top + 100, 105, 20));
    // The column runs from x = 5 to 110. The box covers 9 to 57, and the send button starts 8
    // pixels further at 65 and takes the remaining 45. The velocity button has no neighbour and
    // gets 110 - 9 = 101.
    EXPECT_EQ (child (altValueBox).getBounds(), juce::Rectangle<int> (9, top + 120, 48, 20));
    EXPECT_EQ (child (altSend).getBounds(), juce::Rectangle<int> (65, top + 120, 45, 20));
    EXPECT_EQ (child (altVelocity).getBounds(), juce::Rectangle<int> (9, top + 145, 101, 20));

    // A value out of range keeps the name shown; the next click starts over at Trigger.
    mappingInput.setProperty (IDs::ToggleMode, 7, nullptr);
    EXPECT_EQ (button (modeButton).getButtonText(), "Gate");
    EXPECT_TRUE (child (altValueBox).isVisible());
    // Simply counting on from 7 would give (7 + 1) % 3 = 2, so the 0 expected below shows that an
    // unknown mode is reset, not advanced.
    button (modeButton).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ ((int) mappingInput[IDs::ToggleMode], 0);

    saveTestImage (renderComponent (*panel), "event-panel-trigger");
}

TEST_F (EventDisplayPanelTest, QualifiersOnlyHideGraphAndVelocityUntilAnEventIsDropped)
{
    // Gate mode would show the alternative velocity button, so the lack of an event is the only
    // reason left for it to be hidden.
    mappingInput.setProperty (IDs::ToggleMode, 2, nullptr);
    addInput ("Hold", qualifierInput);
    addInput ("Grip", qualifierInput);

    for (int hidden : { graph, velocity, altVelocity })
        EXPECT_FALSE (child (hidden).isVisible()) << hidden;

    EXPECT_TRUE (child (altValueBox).isVisible());

    addInput ("Fist", eventInput);

    for (int shown : { graph, velocity, altVelocity })
        EXPECT_TRUE (child (shown).isVisible()) << shown;

    // Takes out the event, added last, and leaves the two qualifiers, which puts the graph away
    // again.
    combination.removeChild (combination.getNumChildren() - 1, nullptr);
    EXPECT_FALSE (child (graph).isVisible());
}

TEST_F (EventDisplayPanelTest, ValueEditsAreUndoableVelocityAndThresholdAreNot)
{
    addInput ("Fist", eventInput);
    undo()->clearUndoHistory();

    button (velocity).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE ((bool) mappingInput[IDs::OutputVelocitySensitive]);
    // The assignment goes straight through to the combination's property, which is read on the
    // next line without running the message loop.
    dynamic_cast<InputEventGraph&> (child (graph)).getThreshold() = 0.8;
    EXPECT_DOUBLE_EQ ((double) combination[IDs::InputEventThreshold], 0.8);
    EXPECT_FALSE (undo()->canUndo());

    // Called directly in place of typing. It is the only undoable step since the history was
    // cleared, so a single undo restores 127 and leaves the velocity setting off.
    dynamic_cast<FloatNumberBox&> (child (valueBox)).textEdited ("64");
    EXPECT_DOUBLE_EQ ((double) mappingInput[IDs::OutputValue], 64.0);
    ASSERT_TRUE (undo()->undo());
    EXPECT_DOUBLE_EQ ((double) mappingInput[IDs::OutputValue], 127.0);
    EXPECT_FALSE ((bool) mappingInput[IDs::OutputVelocitySensitive]);
}

TEST_F (EventDisplayPanelTest, SendButtonsAnnounceAndBecomingVisibleSelectsTheEventSource)
{
    struct Announcements : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& p) override
        {
            seen.add (p.toString());
        }
        juce::StringArray seen;
    } announcements;

    mappingInput.addListener (&announcements);
    // Brings up the alternative send button before it is clicked. The listener hears this change
    // too, which is why the names are looked up and not counted.
    mappingInput.setProperty (IDs::ToggleMode, 1, nullptr);
    button (send).triggerClick();
    button (altSend).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // JUCE reports visibility only when it changes, so the panel has to be hidden before showing
    // it can select the source.
    panel->setVisible (false);
    panel->setVisible (true);
    // The listener is a local and must be off the tree before it goes out of scope.
    mappingInput.removeListener (&announcements);

    EXPECT_TRUE (announcements.seen.contains (IDs::SendMessageButtonPressed.toString()));
    EXPECT_TRUE (announcements.seen.contains (IDs::SendAltMessageButtonPressed.toString()));
    EXPECT_TRUE (announcements.seen.contains (IDs::SelectedAsCurrentEventSignalSource.toString()));
    // The monitor holds a pointer to the live mapping input behind the tree node. The cast to its
    // SignalSource base makes both sides the same pointer type.
    EXPECT_EQ (signalMonitor().currentEventSignalSource.load(),
               static_cast<SignalSource*> (arrangements().getArrangement().getScene (0)->getMappingInput (0).get()));
}

TEST_F (EventDisplayPanelTest, EachTickTakesTheEventValueAndLeavesZeroForTheNext)
{
    addInput ("Fist", eventInput);
    mappingInput.setProperty (IDs::ToggleMode, 2, nullptr);
    auto& monitor = signalMonitor();

    // Fills the whole history with zeros, so white pixels found higher up later can only come from
    // the peak.
    for (int i = 0; i < InputEventGraph::historySize; ++i)
        panel->timerCallback();

    const auto& eventGraph = child (graph);
    // Leaves out the bottom 6 pixels, where the line of zeros is drawn.
    const auto graphArea = eventGraph.getBounds().withY (eventGraph.getY()).withHeight (eventGraph.getHeight() - 6);
    const auto white = juce::Colours::white;
    EXPECT_EQ (countPixels (renderComponent (*panel), graphArea, white), 0) << "zeros lie on the bottom line";

    monitor.currentEventSignalValue = 0.9f;
    panel->timerCallback();
    EXPECT_EQ (monitor.currentEventSignalValue.load(), 0.0f);
    // The first tick took 0.9 and put 0 in its place, so this one adds a zero after the peak and
    // the line comes down again.
    panel->timerCallback();

    const auto image = renderComponent (*panel);
    // Half the graph's height is cut off the bottom as well, so only a line reaching the upper
    // part counts, as 0.9 does.
    EXPECT_GT (countPixels (image, graphArea.withTrimmedBottom (eventGraph.getHeight() / 2), white), 0)
        << "the peak of 0.9 near the right end";
    saveTestImage (image, "event-panel-gate");
}
