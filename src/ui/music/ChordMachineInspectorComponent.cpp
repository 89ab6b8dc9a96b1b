/*
 * Builds the page on which a chord machine's node is edited and watched. The constructor makes an
 * input panel and an event graph panel for each chord, and shouldShowPanel lets through just the
 * pair at currentChordIndex. The controls write to the node through bound values or setProperty,
 * and valueTreePropertyChanged then refreshes the index, the mode text and the layout, so a change
 * made elsewhere takes the same path. A timer on the engine's clock moves trigger values from the
 * machine into the current graph.
 */
#include "ui/music/ChordMachineInspectorComponent.h"

#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "engine/KorvelEngine.h"
#include "model/InputCombination.h"
#include "model/MusicIDs.h"
#include "music/ChordNaming.h"
#include "outputs/OutputIDs.h"
#include "ui/look/Styles.h"
#include "ui/look/Tooltips.h"

ChordMachineInspectorComponent::ChordMachineInspectorComponent (KorvelEngine& engineToUse,
                                                                const juce::ValueTree& chordMachineTree,
                                                                const SignalMonitor& signalMonitor)
    : InstrumentInspectorComponent (engineToUse, chordMachineTree, "chord-machine", signalMonitor),
      ClockTimer (engineToUse.getClock()),
      endChordsButton ("align_justify_flex_end_24px", 0.5f, StyleNames::buttonPrimary)
{
    for (auto* control : std::initializer_list<juce::Component*> {
             &toPortLabel, &portChooser, &channelChooser, &modeButton, &endChordsButton, &modeLabel, &stopAllButton })
        addAndMakeVisible (control);

    // The page's settings are the tool's, not edits of the scene: none passes the undo manager.
    setTitleValue (tree.getPropertyAsValue (IDs::Name, nullptr), Tooltips::getTooltip (nameTooltip));
    bindPowerButton (tree.getPropertyAsValue (IDs::Mute, nullptr));
    bindSoloButton (tree.getPropertyAsValue (IDs::Solo, nullptr));
    showSoloButton();

    const auto chords = tree.getChildWithName (IDs::CHORDLIST);

    // Index i ties together chord child i, inputPanels[i] and thresholdPanels[i]. Both panels are
    // added hidden, and each sits in two lists: panels for the page and its own for lookup by
    // index. A missing chord gives an invalid tree, and its panels are made all the same.
    for (int i = 0; i < numChords; ++i)
    {
        auto chord = chords.getChild (i);

        auto inputs = std::make_shared<InputCombinationPanel> (engine, true, true, false);
        addChildComponent (*inputs);
        panels.push_back (inputs);
        inputPanels.push_back (inputs);

        // Names may be stale (a file from elsewhere, notes edited by hand): the notes decide.
        if (chord.isValid())
        {
            // The fresh names must be stored before ChordSelectionPanel is made below, because its
            // constructor reads ChordShortName for the button texts.
            const auto [longName, shortName] = ChordNaming::getChordNamesForChord (chord);
            chord.setProperty (IDs::ChordName, longName, nullptr);
            chord.setProperty (IDs::ChordShortName, shortName, nullptr);
        }

        auto combination = chord.getChildWithName (IDs::INPUTCOMBINATION);
        inputs->setInputCombination (combination);

        auto threshold = std::make_shared<InputEventThresholdPanel> (
            combination.getPropertyAsValue (IDs::InputEventThreshold, nullptr));
        addChildComponent (*threshold);
        panels.push_back (threshold);
        thresholdPanels.push_back (threshold);
    }

    setupParameters();

    selectionPanel = std::make_shared<ChordSelectionPanel> (tree);
    addAndMakeVisible (*selectionPanel);
    panels.push_back (selectionPanel);

    editingPanel = std::make_shared<ChordEditingPanel> (engineToUse, tree);
    addAndMakeVisible (*editingPanel);
    panels.push_back (editingPanel);

    currentChordIndex = (int) tree[IDs::CurrentChord];
    applyParameterDrivenStates();

    for (int channel = 1; channel <= 16; ++channel)
        channelChooser.addItem ("MIDI Channel " + juce::String (channel), channel);

    // Shown first, so that binding writes nothing back: a channel read from a file is text, not a number.
    channelChooser.setSelectedId ((int) tree[IDs::MidiChannel], juce::dontSendNotification);
    channelChooser.getSelectedIdAsValue().referTo (tree.getPropertyAsValue (IDs::MidiChannel, nullptr));
    channelChooser.setTooltip (Tooltips::getTooltip (channelTooltip));
    channelChooser.setTitle ("MIDI Channel");

    portChooser.value.referTo (tree.getPropertyAsValue (IDs::MidiOutputPort, nullptr));
    portChooser.setTooltip (Tooltips::getTooltip (portTooltip));
    portChooser.setTitle ("MIDI Output Port");

    toPortLabel.setText ("to port", juce::dontSendNotification);
    toPortLabel.setJustificationType (juce::Justification::centred);
    toPortLabel.setTooltip (Tooltips::getTooltip (portTooltip));

    modeLabel.setText ("Mode:", juce::dontSendNotification);
    modeLabel.setJustificationType (juce::Justification::centredRight);
    modeLabel.setTooltip (Tooltips::getTooltip (modeTooltip));

    setComponentStyle (modeButton, StyleNames::buttonSecondary);
    modeButton.setTooltip (Tooltips::getTooltip (modeTooltip));
    // Called by hand because the button starts without text and the listener that updates it later
    // is not registered yet.
    updateModeButton ((int) tree[IDs::Mode]);

    // The icon keeps the primary style's colours on the secondary style's background.
    setComponentStyle (endChordsButton, StyleNames::buttonSecondary);
    endChordsButton.setTooltip (Tooltips::getTooltip (endChordsTooltip));
    endChordsButton.setTitle ("End Chords Upon Scene Switch");
    endChordsButton.setClickingTogglesState (true);
    endChordsButton.getToggleStateValue().referTo (tree.getPropertyAsValue (IDs::EndChordsUponSceneSwitch, nullptr));

    setComponentStyle (stopAllButton, StyleNames::buttonSecondary);
    stopAllButton.setTooltip (Tooltips::getTooltip (stopAllTooltip));

    modeButton.addListener (this);
    stopAllButton.addListener (this);
    // Registered after everything above is built, since the tree and timer callbacks use
    // editingPanel and the panel lists.
    tree.addListener (this);
    startTimer (graphIntervalMs);
}

ChordMachineInspectorComponent::~ChordMachineInspectorComponent()
{
    // Stopped here because the ClockTimer base outlives the members that timerCallback uses.
    stopTimer();
    tree.removeListener (this);
    modeButton.removeListener (this);
    stopAllButton.removeListener (this);
}

void ChordMachineInspectorComponent::updateModeButton (int mode)
{
    if (mode == ChordMachine::gate)
        modeButton.setButtonText ("Gate");
    else if (mode == ChordMachine::trigger)
        modeButton.setButtonText ("Trigger");
}

// Asks afresh for both parameters instead of keeping track, so it is run after a change of chord
// or inputs. editingPanel must exist.
void ChordMachineInspectorComponent::applyParameterDrivenStates()
{
    editingPanel->setParameterDrivenByInput (IDs::Velocity, isParameterDrivenByInput (IDs::Velocity));
    editingPanel->setParameterDrivenByInput (IDs::NoteSpread, isParameterDrivenByInput (IDs::NoteSpread));
}

//==============================================================================
void ChordMachineInspectorComponent::layoutHeaderContent (juce::Rectangle<int> area)
{
    // Each call cuts a strip off what is left of area, so the calls run from either edge inwards.
    // The right side takes 265 pixels and the left 315 plus the area's height, 610 in all at a
    // height of 30. In a narrower header the strips taken last shrink first, down to nothing.
    const auto takeRight = [&area] (juce::Component& c, int width) { c.setBounds (area.removeFromRight (width)); };
    const auto takeLeft = [&area] (juce::Component& c, int width) { c.setBounds (area.removeFromLeft (width)); };
    const auto skip = [&area] (int width) { area.removeFromLeft (width); };

    takeRight (portChooser, 110);
    takeRight (toPortLabel, 45);
    takeRight (channelChooser, 110);

    skip (5);
    takeLeft (viewChooser, 100);
    skip (10);
    takeLeft (modeLabel, 50);
    takeLeft (modeButton, 50);
    skip (10);
    takeLeft (endChordsButton, area.getHeight());
    skip (10);
    takeLeft (stopAllButton, 80);
}

bool ChordMachineInspectorComponent::shouldShowPanel (std::shared_ptr<InspectorPanelComponent> panel)
{
    // Parameter panels are settled first, so that they can show even when the main panel is not
    // chosen.
    if (const auto [found, shown] = getParameterPanelVisibility (panel); found)
        return shown;

    if (! isMainPanelChosen())
        return false;

    // With currentChordIndex 3, inputPanels[3] gives true and the other input panels false. An
    // index outside the list matches no i, so neither an input panel nor a graph shows.
    for (int i = 0; i < (int) inputPanels.size(); ++i)
        if (panel == inputPanels[(size_t) i])
            return i == currentChordIndex;

    for (int i = 0; i < (int) thresholdPanels.size(); ++i)
    {
        if (panel == thresholdPanels[(size_t) i])
        {
            // Without an event input there are no events to draw.
            const auto combination = tree.getChildWithName (IDs::CHORDLIST)
                                         .getChild (currentChordIndex)
                                         .getChildWithName (IDs::INPUTCOMBINATION);
            return i == currentChordIndex && ! InputCombination::hasOnlyStateInputs (combination);
        }
    }

    // Panels in neither list, such as the chord buttons and the editor, stay whichever chord is
    // current.
    return true;
}

void ChordMachineInspectorComponent::inputDropped (const juce::DragAndDropTarget::SourceDetails& details)
{
    // The index comes from the node unclamped; a drop while it is out of range is ignored.
    if (juce::isPositiveAndBelow (currentChordIndex, (int) inputPanels.size()))
        inputPanels[(size_t) currentChordIndex]->itemDropped (details);
}

//==============================================================================
void ChordMachineInspectorComponent::buttonClicked (juce::Button* button)
{
    if (button == &modeButton)
    {
        // Steps from 0 to 1 and from 1 back to 0. The button's text follows through
        // valueTreePropertyChanged.
        const auto next = (int) tree[IDs::Mode] + 1;
        tree.setProperty (IDs::Mode, next < 2 ? next : 0, nullptr);
    }
    else if (button == &stopAllButton)
    {
        // Notifies the tree's listeners without changing a stored value, so it acts as a command
        // that can be repeated.
        tree.sendPropertyChangeMessage (IDs::StopAllChords);
    }
}

void ChordMachineInspectorComponent::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // The listener also hears the chords and inputs below the machine's node, whose property
    // changes are not handled here.
    if (node != tree)
        return;

    if (property == IDs::CurrentChord)
    {
        currentChordIndex = (int) tree[IDs::CurrentChord];
        applyParameterDrivenStates();
        resized();
    }
    else if (property == IDs::Mode)
    {
        updateModeButton ((int) tree[IDs::Mode]);
    }
}

// The parent is not checked, so an input added to another chord refreshes the page too. A new
// input can take over a parameter and, by way of hasOnlyStateInputs, bring up the event graph,
// hence both steps.
void ChordMachineInspectorComponent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (child.getType() != IDs::INPUTIDENTIFIER)
        return;

    applyParameterDrivenStates();
    resized();
}

// JUCE calls this once the child is out of the tree, so the states are worked out from the inputs
// that remain.
void ChordMachineInspectorComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (child.getType() != IDs::INPUTIDENTIFIER)
        return;

    applyParameterDrivenStates();
    resized();
}

void ChordMachineInspectorComponent::timerCallback()
{
    // A machine already gone reports nothing: its graph draws 0.
    const auto machine = editingPanel->getChordMachine();
    const auto value = machine != nullptr ? machine->getLatestTriggerValue (currentChordIndex) : 0.0f;

    // One value goes in per tick, zero included, and only into the current chord's graph; the
    // others receive nothing meanwhile.
    if (juce::isPositiveAndBelow (currentChordIndex, (int) thresholdPanels.size()))
        thresholdPanels[(size_t) currentChordIndex]->getGraph().pushValue (value);

    // A tick without events then draws 0.
    if (machine != nullptr)
        machine->clearLatestTriggerValues();
}
