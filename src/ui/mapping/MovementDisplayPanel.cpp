/*
 * Builds an inspector panel from whichever properties its node holds: each build step checks for
 * the ones it needs and otherwise leaves its controls out and its flag false. The flags then
 * choose the preferred width and the matching layout. Most controls are bound straight to node
 * properties, so edits reach the node without passing through this class; the listener callbacks
 * handle the Set buttons, the mode box and what must be redrawn after a switch. The graph and the
 * warp curve run on timers while the panel is visible.
 */
#include "ui/mapping/MovementDisplayPanel.h"

#include "core/ModelIDs.h"
#include "core/SignalMonitor.h"
#include "model/UndoController.h"
#include "ui/look/Tooltips.h"

namespace
{
// A tooltip number of 0 means none: the label's tooltip is then left as it is.
void setLabel (juce::Label& label, const juce::String& text, int tooltip = 0)
{
    label.setText (text, juce::dontSendNotification);

    if (tooltip != 0)
        label.setTooltip (Tooltips::getTooltip (tooltip));
}

// Tests presence only, so a property that holds 0 or false still counts. It stops at the first one
// missing.
bool hasAll (const juce::ValueTree& node, std::initializer_list<juce::Identifier> properties)
{
    for (const auto& p : properties)
        if (! node.hasProperty (p))
            return false;

    return true;
}

juce::String switchText (bool on) { return on ? "On" : "Off"; }
} // namespace

// The graph and the curve are constructed from the members tree, monitor and engine, so those must
// stay declared before them in the class.
MovementDisplayPanel::MovementDisplayPanel (Engine& engineToUse, juce::ValueTree& node, const juce::String& title,
                                            const SignalMonitor& signalMonitor)
    : InspectorPanelComponent (title),
      engine (engineToUse),
      tree (node),
      monitor (signalMonitor),
      graph (tree, monitor),
      warpCurve (engine, tree, monitor)
{
    buildGraph();
    buildInputRange();
    buildOutputRange();
    buildWarp();
    buildThreshold();
    buildReset();
    buildValueMode();
    // One missing property anywhere clears this, and the panel then falls back to a smaller layout
    // without the right-hand column.
    isComplete = hasGraph && hasInputRange && hasOutputRange && hasWarp && hasThreshold && hasReset && hasValueMode;

    // The notification comes later, when comboBoxChanged() finds the node already holding this
    // index and writes nothing.
    valueModeBox.setSelectedItemIndex ((int) tree[IDs::InputValueMode], juce::sendNotificationAsync);
}

MovementDisplayPanel::~MovementDisplayPanel()
{
    // This also runs for sections that were never built: removing a listener that was never added
    // does nothing.
    graph.stopTimer();
    warpCurve.stopTimer();
    thresholdSwitch.getToggleStateValue().removeListener (this);
    resetSwitch.getToggleStateValue().removeListener (this);
    setMinButton.removeListener (this);
    setMaxButton.removeListener (this);
    valueModeBox.removeListener (this);
}

void MovementDisplayPanel::buildGraph()
{
    // These are the same two properties buildOutputRange() asks for, so the graph and the output
    // range boxes appear together or not at all.
    if (! hasAll (tree, { IDs::OutputMin, IDs::OutputMax }))
        return;

    addAndMakeVisible (graph);
    hasGraph = true;
}

void MovementDisplayPanel::buildInputRange()
{
    if (! hasAll (tree, { IDs::InputMin, IDs::InputMax }))
        return;

    auto* undo = UndoController::getUndoManager (engine);
    setLabel (inputLabel, "Input", 49);
    // Typing in either box is undoable through this binding, whereas the Set buttons write the
    // same properties without an undo step. The boxes follow those writes too, as they share the
    // property.
    inputMinBox.value.referTo (tree.getPropertyAsValue (IDs::InputMin, undo));
    inputMinBox.label.setTooltip (Tooltips::getTooltip (50));
    inputMaxBox.value.referTo (tree.getPropertyAsValue (IDs::InputMax, undo));
    inputMaxBox.label.setTooltip (Tooltips::getTooltip (51));
    setMinButton.setTooltip (Tooltips::getTooltip (52));
    setMaxButton.setTooltip (Tooltips::getTooltip (53));

    for (auto* button : { &setMinButton, &setMaxButton })
    {
        // The Set buttons are momentary: a press takes the live value and leaves no state behind.
        button->setClickingTogglesState (false);
        button->setToggleState (false, juce::dontSendNotification);
        button->addListener (this);
    }

    for (auto* c : std::initializer_list<juce::Component*> { &inputLabel, &inputMinBox, &inputMaxBox, &setMinButton,
                                                             &setMaxButton })
        addAndMakeVisible (c);

    hasInputRange = true;
}

void MovementDisplayPanel::buildOutputRange()
{
    if (! hasAll (tree, { IDs::OutputMin, IDs::OutputMax }))
        return;

    auto* undo = UndoController::getUndoManager (engine);
    outputMinBox.value.referTo (tree.getPropertyAsValue (IDs::OutputMin, undo));
    outputMinBox.label.setTooltip (Tooltips::getTooltip (91));
    outputMaxBox.value.referTo (tree.getPropertyAsValue (IDs::OutputMax, undo));
    outputMaxBox.label.setTooltip (Tooltips::getTooltip (92));
    setLabel (outputMinLabel, "Output Min", 91);
    setLabel (outputMaxLabel, "Output Max", 92);
    outputMinLabel.setJustificationType (juce::Justification::centredRight);
    outputMaxLabel.setJustificationType (juce::Justification::centredRight);

    for (auto* c :
         std::initializer_list<juce::Component*> { &outputMinBox, &outputMaxBox, &outputMinLabel, &outputMaxLabel })
        addAndMakeVisible (c);

    hasOutputRange = true;
}

void MovementDisplayPanel::buildWarp()
{
    if (! tree.hasProperty (IDs::WarpFactor))
        return;

    setLabel (warpLabel, "Warp");
    addAndMakeVisible (warpCurve);
    addAndMakeVisible (warpLabel);
    hasWarp = true;
}

void MovementDisplayPanel::buildThreshold()
{
    if (! hasAll (tree, { IDs::MovementThresholdEnabled, IDs::ThresholdOnsetValue, IDs::ThresholdReleaseValue,
                          IDs::ShouldSendValueOnThresholdOnset, IDs::ShouldSendValueOnThresholdRelease }))
        return;

    auto* undo = UndoController::getUndoManager (engine);
    setLabel (thresholdLabel, "Threshold", 126);
    thresholdSwitch.setTooltip (Tooltips::getTooltip (126));
    onsetButton.setTooltip (Tooltips::getTooltip (129));
    releaseButton.setTooltip (Tooltips::getTooltip (128));

    // These three do toggle on a click, since their toggle state is bound to the node just below
    // and the click is the edit itself.
    for (auto* button : { &thresholdSwitch, &onsetButton, &releaseButton })
        button->setClickingTogglesState (true);

    thresholdSwitch.getToggleStateValue().referTo (tree.getPropertyAsValue (IDs::MovementThresholdEnabled, undo));
    onsetButton.getToggleStateValue().referTo (tree.getPropertyAsValue (IDs::ShouldSendValueOnThresholdOnset, undo));
    releaseButton.getToggleStateValue().referTo (
        tree.getPropertyAsValue (IDs::ShouldSendValueOnThresholdRelease, undo));
    onsetValueBox.value.referTo (tree.getPropertyAsValue (IDs::ThresholdOnsetValue, undo));
    releaseValueBox.value.referTo (tree.getPropertyAsValue (IDs::ThresholdReleaseValue, undo));
    // The text is set by hand because valueChanged() runs only for later changes. The listener
    // goes on after the binding, once the value already refers to the node.
    thresholdSwitch.setButtonText (switchText (tree[IDs::MovementThresholdEnabled]));
    thresholdSwitch.getToggleStateValue().addListener (this);

    addAndMakeVisible (thresholdLabel);
    addAndMakeVisible (thresholdSwitch);

    // Shown in place of the output range while the threshold is on.
    for (auto* c :
         std::initializer_list<juce::Component*> { &onsetValueBox, &releaseValueBox, &onsetButton, &releaseButton })
        addChildComponent (c);

    hasThreshold = true;
}

void MovementDisplayPanel::buildReset()
{
    if (! hasAll (tree,
                  { IDs::ShouldSendResetMessages, IDs::ResetMessageValue, IDs::ResetMessageRampTimeInMilliseconds }))
        return;

    auto* undo = UndoController::getUndoManager (engine);
    setLabel (resetLabel, "Reset on release", 113);
    setLabel (resetValueLabel, "Value");
    setLabel (resetTimeLabel, "Time (ms)");
    resetSwitch.setTooltip (Tooltips::getTooltip (113));
    resetSwitch.setClickingTogglesState (true);
    resetSwitch.getToggleStateValue().referTo (tree.getPropertyAsValue (IDs::ShouldSendResetMessages, undo));
    resetSwitch.setButtonText (switchText (tree[IDs::ShouldSendResetMessages]));
    resetSwitch.getToggleStateValue().addListener (this);
    resetValueBox.value.referTo (tree.getPropertyAsValue (IDs::ResetMessageValue, undo));
    resetValueBox.label.setTooltip (Tooltips::getTooltip (114));
    resetTimeBox.value.referTo (tree.getPropertyAsValue (IDs::ResetMessageRampTimeInMilliseconds, undo));
    // The ramp may last from 0 ms up to 60000 ms, which is one minute.
    resetTimeBox.setRange (0, 60000, {});
    resetTimeBox.label.setTooltip (Tooltips::getTooltip (115));

    for (auto* c : std::initializer_list<juce::Component*> { &resetLabel, &resetValueLabel, &resetTimeLabel,
                                                             &resetSwitch, &resetValueBox, &resetTimeBox })
        addAndMakeVisible (c);

    hasReset = true;
}

void MovementDisplayPanel::buildValueMode()
{
    if (! tree.hasProperty (IDs::InputValueMode))
        return;

    setLabel (typeLabel, "Type", 127);
    valueModeBox.setTooltip (Tooltips::getTooltip (127));
    // Item ids start at 1 because JUCE keeps 0 for no selection. The node stores the item's index
    // instead, so Normal is 0 and Change is 1; reordering the items would change the meaning of
    // stored nodes.
    valueModeBox.addItem ("Normal", 1);
    valueModeBox.addItem ("Change", 2);
    valueModeBox.addListener (this);
    addAndMakeVisible (typeLabel);
    addAndMakeVisible (valueModeBox);
    hasValueMode = true;
}

//==============================================================================
void MovementDisplayPanel::paintContent (juce::Graphics&, juce::Rectangle<int>) {}

// The cases must match those of layoutContent(). The narrow 70 is one column of 60 plus the margin
// of 5 on either side, and 0 goes with a panel that lays out nothing.
int MovementDisplayPanel::getPreferredWidth()
{
    if (isComplete)
        return 560;

    if (! hasInputRange)
        return 0;

    if (hasOutputRange && hasWarp)
        return hasGraph ? 400 : 70;

    return 70;
}

// The section flags are set only during construction, so a panel keeps the same case for life. The
// threshold's state is read anew on each call, which is how valueChanged() swaps the controls.
void MovementDisplayPanel::layoutContent (juce::Rectangle<int> contentArea)
{
    const auto area = contentArea.reduced (5);

    if (isComplete)
    {
        const auto right = layoutColumns (area, (bool) tree[IDs::MovementThresholdEnabled]);
        layoutRightColumn (area, right + 10);
    }
    else if (! hasInputRange)
    {
        return;
    }
    else if (hasOutputRange && hasWarp && hasGraph)
    {
        // Without the full set of sections the output range is shown, whatever the threshold
        // property says.
        layoutColumns (area, false);
    }
    else
    {
        layoutNarrow (area);
    }
}

// Works from left to right, each column starting where the previous one ended. For an area of 550
// by 155 at the origin, the input column is 60 wide, the curve is 100 by 100 at x 73, the graph is
// 150 by 100 at x 183, and the result is 333. Both callers have made sure that the input range,
// output range, warp and graph exist.
int MovementDisplayPanel::layoutColumns (juce::Rectangle<int> area, bool thresholdShown)
{
    const auto x = area.getX(), y = area.getY(), right = area.getRight();
    const auto width = area.getWidth(), height = area.getHeight();
    const auto clamp0 = [] (int v) { return juce::jmax (0, v); };

    const auto c = juce::jmin (width, 60);
    inputLabel.setBounds (x, y, c, juce::jmin (height, 30));
    inputMaxBox.setBounds (x + 3, y + 30, clamp0 (c - 3), 20);
    setMaxButton.setBounds (x + 3, y + 55, clamp0 (c - 3), 20);
    inputMinBox.setBounds (x + 3, y + height - 20, clamp0 (c - 3), 20);
    setMinButton.setBounds (x + 3, y + height - 45, clamp0 (c - 3), 20);
    // The 55 is 30 pixels above the curve for the label and 25 below it: the bottom row of 20 and
    // a gap of 5. A height under 55 gives a side of 0.
    const auto s = clamp0 (height - 55);

    // The curve gets a square of side s: a drag's warp depends on it being square.
    const auto warpX = x + c + 10;
    // The width a includes an indent of 3 pixels, hence s + 3. If only 53 pixels are left, the
    // curve becomes 50 wide and its height is cut to 50 as well, which keeps it square.
    const auto a = juce::jmin (clamp0 (right - warpX), s + 3);
    warpLabel.setBounds (warpX, y, a, juce::jmin (height, 30));
    warpCurve.setBounds (warpX + 3, y + 30, clamp0 (a - 3), clamp0 (juce::jmin (height - 30, a - 3)));

    const auto graphX = warpX + a + 10;
    // The graph is up to one and a half times as wide as it is high, and takes less when the area
    // runs out.
    const auto g = juce::jmin (clamp0 (right - graphX), (int) ((double) s * 1.5));
    graph.setBounds (graphX, y + 30, g, clamp0 (juce::jmin (height - 50, s)));

    // The graph column's corners: the output range, or the onset and release values while the threshold is on.
    const auto placePair = [&] (juce::Component& box, juce::Component& beside, int rowY, int gap, int besideWidth)
    {
        // The box ends flush with the graph's right edge, and its companion fills the space to its
        // left without passing the graph's left edge. With the graph at x 183 and 150 wide, the
        // box starts at 273; a label asking for 100 would start at 173, so it is moved to 183 and
        // gets 90.
        const auto boxX = graphX + g - 60;
        box.setBounds (boxX, rowY, 60, 20);
        const auto besideRight = boxX - gap;
        const auto besideX = juce::jmax (graphX, besideRight - besideWidth);
        beside.setBounds (besideX, rowY, clamp0 (besideRight - besideX), 20);
    };

    const auto topRow = y + 5, bottomRow = y + height - 20;

    if (thresholdShown)
    {
        placePair (onsetValueBox, onsetButton, topRow, 2, 60);
        placePair (releaseValueBox, releaseButton, bottomRow, 2, 60);
    }
    else
    {
        placePair (outputMaxBox, outputMaxLabel, topRow, 0, 100);
        placePair (outputMinBox, outputMinLabel, bottomRow, 0, 100);
    }

    // Both sets share the same corners, so exactly one of them may be visible.
    for (auto* control :
         std::initializer_list<juce::Component*> { &outputMinBox, &outputMaxBox, &outputMinLabel, &outputMaxLabel })
        control->setVisible (! thresholdShown);

    // Without a threshold section these four were never added to the panel.
    if (hasThreshold)
        for (auto* control :
             std::initializer_list<juce::Component*> { &onsetValueBox, &releaseValueBox, &onsetButton, &releaseButton })
            control->setVisible (thresholdShown);

    return graphX + g;
}

// Uses fixed widths that are not cut to the area; the widest item, the reset label, needs 170
// pixels from left. The reset row is a chain: the boxes take their place from the switch and the
// captions from the boxes, so the order of these calls matters.
void MovementDisplayPanel::layoutRightColumn (juce::Rectangle<int> area, int left)
{
    const auto y = area.getY();

    thresholdLabel.setBounds (left, y + 5, 65, 20);
    thresholdSwitch.setBounds (left + 65, y + 5, 35, 20);
    typeLabel.setBounds (left, y + 35, 37, 20);
    valueModeBox.setBounds (left + 38, y + 36, 68, 18);

    const auto bottomRow = y + area.getHeight() - 20;
    resetSwitch.setBounds (left + 3, bottomRow, 43, 20);
    resetValueBox.setBounds (resetSwitch.getRight() + 8, bottomRow, 47, 20);
    resetTimeBox.setBounds (resetValueBox.getRight() + 8, bottomRow, 47, 20);
    resetLabel.setBounds (left, bottomRow - 40, 170, 20);
    resetValueLabel.setBounds (resetValueBox.getBounds().translated (0, -20));
    // The caption is 60 wide over a box of 47, so it is centred and sticks out on both sides.
    // Counted from left, it starts at 102, just clear of the Value caption, which ends at 101.
    resetTimeLabel.setBounds (juce::Rectangle<int> (60, 20)
                                  .withCentre (resetTimeBox.getBounds().getCentre())
                                  .withBottomY (resetTimeBox.getY()));
}

// Maximum at the top and minimum at the bottom, each with its Set button towards the middle. In a
// height of 155 the rows start at 0, 25, 110 and 135, the last two being Set Min and the minimum
// box.
void MovementDisplayPanel::layoutNarrow (juce::Rectangle<int> area)
{
    const auto column = area.withWidth (juce::jmin (area.getWidth(), 60));
    inputMaxBox.setBounds (column.withHeight (20));
    setMaxButton.setBounds (column.withY (column.getY() + 25).withHeight (20));
    inputMinBox.setBounds (column.withY (column.getBottom() - 20).withHeight (20));
    setMinButton.setBounds (column.withY (column.getBottom() - 45).withHeight (20));
}

//==============================================================================
void MovementDisplayPanel::visibilityChanged()
{
    if (isVisible())
    {
        // Tells the node's listeners that this input is now the one on show. Nothing is stored,
        // and the message is sent each time the panel becomes visible.
        tree.sendPropertyChangeMessage (IDs::SelectedAsCurrentMovementSignalSource);
        graph.startTimer (timerIntervalMs);
        warpCurve.startTimer (timerIntervalMs);
    }
    else
    {
        graph.stopTimer();
        warpCurve.stopTimer();
    }
}

void MovementDisplayPanel::comboBoxChanged (juce::ComboBox* box)
{
    // The box is set from the node when the panel appears: only a choice that differs is an edit.
    if (box == &valueModeBox && (int) tree[IDs::InputValueMode] != valueModeBox.getSelectedItemIndex())
        tree.setProperty (IDs::InputValueMode, valueModeBox.getSelectedItemIndex(), nullptr);
}

void MovementDisplayPanel::buttonClicked (juce::Button* button)
{
    // A relaxed load is enough, as this one number is used by itself and no other data has to be
    // in step with it.
    const auto live = (double) monitor.currentMovementSignalValue.load (std::memory_order_relaxed);

    if (button == &setMinButton)
        tree.setProperty (IDs::InputMin, live, nullptr);
    else if (button == &setMaxButton)
        tree.setProperty (IDs::InputMax, live, nullptr);
}

void MovementDisplayPanel::valueChanged (juce::Value& value)
{
    // Compared by source because JUCE may pass a different Value object that refers to the same
    // data, so comparing addresses would not do.
    if (value.refersToSameSourceAs (thresholdSwitch.getToggleStateValue()))
    {
        thresholdSwitch.setButtonText (switchText (value.getValue()));
        // The threshold line is drawn only while the switch is on, so the graph is repainted now
        // rather than at its next timer tick.
        graph.repaint();
    }
    else if (value.refersToSameSourceAs (resetSwitch.getToggleStateValue()))
        resetSwitch.setButtonText (switchText (value.getValue()));
    else
        return;

    layoutContent (getContentArea());
}
