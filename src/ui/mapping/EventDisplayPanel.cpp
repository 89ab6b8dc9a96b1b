/*
 * Connects the controls of one mapping input to its value tree and feeds a graph of its incoming
 * events. The value boxes and velocity buttons are bound straight to tree properties, while the
 * mode takes a round trip: a click writes the property, and the tree's listener call then updates
 * the text and layout. The send buttons store nothing and merely send change messages through the
 * tree. A timer moves event values from the signal monitor into the graph. Visibility is decided
 * in layoutContent, which therefore has to run again after a change of mode or of the
 * combination's inputs.
 */
#include "ui/mapping/EventDisplayPanel.h"

#include "core/ModelIDs.h"
#include "core/SignalMonitor.h"
#include "model/InputCombination.h"
#include "model/UndoController.h"
#include "ui/look/Tooltips.h"

namespace
{
// The returned Value stays linked to the property, so the graph and the tree share one threshold.
// Without a combination node the result is a Value of its own, linked to nothing.
juce::Value thresholdOf (const juce::ValueTree& mappingInput)
{
    auto combination = mappingInput.getChildWithName (IDs::INPUTCOMBINATION);
    return combination.isValid() ? combination.getPropertyAsValue (IDs::InputEventThreshold, nullptr) : juce::Value();
}
} // namespace

EventDisplayPanel::EventDisplayPanel (Engine& engine, juce::ValueTree& mappingInput, SignalMonitor& signalMonitor)
    : InspectorPanelComponent ("Event"),
      tree (mappingInput),
      monitor (signalMonitor),
      eventGraph (thresholdOf (mappingInput), true)
{
    auto* undo = UndoController::getUndoManager (engine);

    // referTo links both ways: an edit in the box lands in the tree through the engine's undo
    // manager, and undoing it shows in the box again.
    outputValueBox.value.referTo (tree.getPropertyAsValue (IDs::OutputValue, undo));
    outputValueBox.label.setTooltip (Tooltips::getTooltip (27));
    altOutputValueBox.value.referTo (tree.getPropertyAsValue (IDs::AltOutputValue, undo));
    altOutputValueBox.label.setTooltip (Tooltips::getTooltip (28));
    sendButton.setTooltip (Tooltips::getTooltip (25));
    altSendButton.setTooltip (Tooltips::getTooltip (26));

    for (auto* button : { &velocityButton, &altVelocityButton })
    {
        button->setClickingTogglesState (true);
        button->setTooltip (Tooltips::getTooltip (131));
    }

    // The toggle state itself is the stored flag, so buttonClicked needs no branch for these
    // buttons. With a null undo manager these changes make no undo step.
    velocityButton.getToggleStateValue().referTo (tree.getPropertyAsValue (IDs::OutputVelocitySensitive, nullptr));
    altVelocityButton.getToggleStateValue().referTo (
        tree.getPropertyAsValue (IDs::AltOutputVelocitySensitive, nullptr));

    outputValueLabel.setText ("Output Value", juce::dontSendNotification);
    altOutputValueLabel.setText ("Alt. Output Value", juce::dontSendNotification);
    modeLabel.setText ("Mode", juce::dontSendNotification);
    modeButton.setButtonText ("Trigger");
    modeButton.setToggleState (false, juce::dontSendNotification);
    modeButton.setTooltip (Tooltips::getTooltip (29));

    // addChildComponent leaves each child hidden; layoutContent shows those that suit the mode and
    // the inputs.
    for (auto* child : std::initializer_list<juce::Component*> {
             &outputValueBox, &altOutputValueBox, &sendButton, &altSendButton, &velocityButton, &altVelocityButton,
             &outputValueLabel, &altOutputValueLabel, &modeButton, &modeLabel, &eventGraph })
        addChildComponent (child);

    sendButton.addListener (this);
    altSendButton.addListener (this);
    modeButton.addListener (this);
    tree.addListener (this);

    // Has to follow the adding of the children, as it runs the first layout. A missing property
    // reads as 0, which gives "Trigger".
    setToggleMode (tree[IDs::ToggleMode]);
    startTimer (timerIntervalMs);
}

EventDisplayPanel::~EventDisplayPanel()
{
    stopTimer();
    tree.removeListener (this);
    sendButton.removeListener (this);
    altSendButton.removeListener (this);
    modeButton.removeListener (this);
}

void EventDisplayPanel::setToggleMode (int mode)
{
    // Stored before the layout, because layoutContent reads currentMode to decide whether the
    // alternative controls show.
    currentMode = mode;
    layoutContent (getContentArea());

    if (mode == 0)
        modeButton.setButtonText ("Trigger");
    else if (mode == 1)
        modeButton.setButtonText ("Toggle");
    else if (mode == 2)
        modeButton.setButtonText ("Gate");
}

void EventDisplayPanel::visibilityChanged()
{
    // Sends the change message without altering the property, so listeners hear of each showing of
    // the panel even if the value is the same as before.
    if (isVisible())
        tree.sendPropertyChangeMessage (IDs::SelectedAsCurrentEventSignalSource);
}

void EventDisplayPanel::paintContent (juce::Graphics&, juce::Rectangle<int>) {}

int EventDisplayPanel::getPreferredWidth() { return 320; }

void EventDisplayPanel::layoutContent (juce::Rectangle<int> contentArea)
{
    // Events drive the graph and the velocity buttons, so both are hidden when the combination
    // holds state inputs alone.
    const auto onlyStates = InputCombination::hasOnlyStateInputs (tree.getChildWithName (IDs::INPUTCOMBINATION));
    const auto alternatives = currentMode > 0;

    eventGraph.setVisible (! onlyStates);
    velocityButton.setVisible (! onlyStates);
    altVelocityButton.setVisible (alternatives && ! onlyStates);

    for (auto* c : std::initializer_list<juce::Component*> { &altOutputValueBox, &altOutputValueLabel, &altSendButton })
        c->setVisible (alternatives);

    for (auto* c : std::initializer_list<juce::Component*> { &modeLabel, &modeButton, &outputValueLabel,
                                                             &outputValueBox, &sendButton })
        c->setVisible (true);

    auto area = contentArea.reduced (5);
    const auto top = area.getY();
    auto column = area.removeFromLeft (105);

    // The row helpers cut from the top of the shared column, so the order of the calls below is
    // the order on screen. A value set takes 25 + 20 + 25 = 70 pixels: with the mode row the
    // column is 95 high, or 165 with the alternatives.
    const auto labelRow = [&] (juce::Component& label)
    {
        auto row = column.removeFromTop (25);
        row.removeFromTop (5);
        label.setBounds (row);
    };

    const auto valueRow = [&] (juce::Component& box, juce::Component& send)
    {
        auto row = column.removeFromTop (20);
        row.removeFromLeft (4);
        box.setBounds (row.removeFromLeft (48));
        row.removeFromLeft (8);
        send.setBounds (row.removeFromLeft (48));
    };

    const auto velocityRow = [&] (juce::Component& button)
    {
        auto row = column.removeFromTop (25);
        row.removeFromTop (5);
        row.removeFromLeft (4);
        button.setBounds (row.removeFromLeft (102));
    };

    {
        auto row = column.removeFromTop (25);
        row.removeFromTop (5);
        modeLabel.setBounds (row.removeFromLeft (40));
        modeButton.setBounds (row.removeFromLeft (60));
    }

    labelRow (outputValueLabel);
    valueRow (outputValueBox, sendButton);
    velocityRow (velocityButton);

    if (alternatives)
    {
        labelRow (altOutputValueLabel);
        valueRow (altOutputValueBox, altSendButton);
        velocityRow (altVelocityButton);
    }

    area.removeFromLeft (10);
    // Starts the graph level with the bottom of the 25-pixel mode row. The jmin keeps the top
    // inside the area when the panel is very low.
    auto graphArea = area.withTop (juce::jmin (area.getBottom(), top + 25));
    eventGraph.setBounds (graphArea.removeFromLeft (186).removeFromTop (125));
}

void EventDisplayPanel::buttonClicked (juce::Button* button)
{
    if (button == &modeButton)
    {
        const int mode = tree[IDs::ToggleMode];
        // Steps 0, 1, 2 and back to 0; a stored value above 2 also returns to 0. The button's text
        // is left to valueTreePropertyChanged, so changes from elsewhere take the same path.
        tree.setProperty (IDs::ToggleMode, mode >= 2 ? 0 : mode + 1, nullptr);
    }
    else if (button == &sendButton)
    {
        tree.sendPropertyChangeMessage (IDs::SendMessageButtonPressed);
    }
    else if (button == &altSendButton)
    {
        tree.sendPropertyChangeMessage (IDs::SendAltMessageButtonPressed);
    }
}

void EventDisplayPanel::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // The listener also hears changes in nodes below the tree, hence the check that the node is
    // the mapping input itself.
    if (node == tree && property == IDs::ToggleMode)
    {
        setToggleMode (tree[IDs::ToggleMode]);
        layoutContent (getContentArea());
    }
}

void EventDisplayPanel::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    // An added input can end the state-only condition, so the graph and velocity buttons may have
    // to appear.
    if (child.hasType (IDs::INPUTIDENTIFIER))
        layoutContent (getContentArea());
}

void EventDisplayPanel::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    // The child has already left the tree when this is called, so the layout judges the inputs
    // that remain.
    if (child.hasType (IDs::INPUTIDENTIFIER))
        layoutContent (getContentArea());
}

void EventDisplayPanel::timerCallback()
{
    // Read and clear in one step: a value the device thread writes in between is kept for the next tick.
    const auto value = monitor.currentEventSignalValue.exchange (0.0f, std::memory_order_relaxed);
    // Pushed on each tick, also when nothing arrived: the exchange then yields 0, and the graph
    // gets a sample every 50 ms.
    eventGraph.pushValue (value);
    eventGraph.repaint();
    repaint();
}
