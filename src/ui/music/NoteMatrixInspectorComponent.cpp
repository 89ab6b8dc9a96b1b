/*
 * Binds the header controls of one note matrix's page straight to properties of its tree, so that
 * a click writes the tree and a change of the tree moves the control. The page also listens to the
 * tree: a new IDs::CurrentMelody, such as the selection panel's buttons write, comes back through
 * valueTreePropertyChanged to selectMelody, which hands the melody to the edit panel and lays the
 * page out again. From then on currentMelody decides in shouldShowPanel which input and range
 * panels may show, and in inputDropped which input panel receives a drop.
 */
#include "ui/music/NoteMatrixInspectorComponent.h"

#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "engine/KorvelEngine.h"
#include "model/MusicIDs.h"
#include "outputs/OutputIDs.h"
#include "ui/look/Styles.h"
#include "ui/look/Tooltips.h"

NoteMatrixInspectorComponent::NoteMatrixInspectorComponent (KorvelEngine& engineToUse,
                                                            const juce::ValueTree& noteMatrixTree,
                                                            const SignalMonitor& signalMonitor)
    : InstrumentInspectorComponent (engineToUse, noteMatrixTree, "note-matrix", signalMonitor),
      endNotesButton ("align_justify_flex_end_24px", 0.5f, StyleNames::buttonPrimary)
{
    // The page's settings are the tool's, not edits of the scene: none passes the undo manager.
    setTitleValue (tree.getPropertyAsValue (IDs::Name, nullptr), "Click to change the name of this Note Matrix");
    bindPowerButton (tree.getPropertyAsValue (IDs::Mute, nullptr));
    bindSoloButton (tree.getPropertyAsValue (IDs::Solo, nullptr));

    const auto melodies = tree.getChildWithName (IDs::MELODYLIST);

    // Each pass adds one entry to melodyInputPanels and one to melodyRangePanels, so position i in
    // both belongs to melody i. shouldShowPanel and inputDropped rely on that.
    for (int i = 0; i < numMelodies; ++i)
    {
        auto melody = melodies.getChild (i);

        // A melody follows movement, which qualifiers may gate.
        auto inputs = std::make_shared<InputCombinationPanel> (engine, false, true, true);
        addAndMakeVisible (*inputs);
        panels.push_back (inputs);
        melodyInputPanels.push_back (inputs);
        inputs->setInputCombination (melody.getChildWithName (IDs::INPUTCOMBINATION));

        melodyRangePanels.push_back (addMovementDisplayPanel (melody, "Range"));
    }

    setupParameters();

    selectionPanel = std::make_shared<NoteMatrixMelodySelectionPanel> (tree);
    addAndMakeVisible (*selectionPanel);
    panels.push_back (selectionPanel);

    editPanel = std::make_shared<NoteMatrixEditPanel> (engineToUse);
    addAndMakeVisible (*editPanel);
    panels.push_back (editPanel);

    // Has to follow the creation of editPanel, which selectMelody dereferences for a valid index.
    selectMelody ((int) tree[IDs::CurrentMelody]);

    // The icon keeps the primary style's colours on the secondary style's background.
    setComponentStyle (endNotesButton, StyleNames::buttonSecondary);
    endNotesButton.setClickingTogglesState (true);
    endNotesButton.setTitle ("End Notes Upon Scene Switch");
    endNotesButton.setTooltip ("While this is on, the notes of this Note Matrix stop when you leave the scene");
    endNotesButton.getToggleStateValue().referTo (tree.getPropertyAsValue (IDs::EndNotesUponSceneSwitch, nullptr));
    addAndMakeVisible (endNotesButton);

    // The item id is the channel number itself, so the selected id can be bound to
    // IDs::MidiChannel without conversion; id 0 stands for no selection in a ComboBox.
    for (int channel = 1; channel <= 16; ++channel)
        channelBox.addItem ("MIDI Channel " + juce::String (channel), channel);

    // Shown first, so that binding writes nothing back: a channel read from a file is text, not a number.
    channelBox.setSelectedId ((int) tree[IDs::MidiChannel], juce::dontSendNotification);
    channelBox.getSelectedIdAsValue().referTo (tree.getPropertyAsValue (IDs::MidiChannel, nullptr));
    channelBox.setTooltip (Tooltips::getTooltip (channelTooltip));
    channelBox.setTitle ("MIDI Channel");
    addAndMakeVisible (channelBox);

    toPortLabel.setText ("to port", juce::dontSendNotification);
    toPortLabel.setJustificationType (juce::Justification::centred);
    toPortLabel.setTooltip (Tooltips::getTooltip (portTooltip));
    addAndMakeVisible (toPortLabel);

    portBox.value.referTo (tree.getPropertyAsValue (IDs::MidiOutputPort, nullptr));
    portBox.setTooltip (Tooltips::getTooltip (portTooltip));
    portBox.setTitle ("MIDI Output Port");
    addAndMakeVisible (portBox);

    retriggerButton.setClickingTogglesState (true);
    retriggerButton.getToggleStateValue().referTo (
        tree.getPropertyAsValue (IDs::RetriggerNotesWithQualifiers, nullptr));
    retriggerButton.setButtonText ("Re-trigger Notes");
    addAndMakeVisible (retriggerButton);

    // Comes last because the callbacks use editPanel, which has to exist before the first change
    // can arrive.
    tree.addListener (this);
}

NoteMatrixInspectorComponent::~NoteMatrixInspectorComponent() { tree.removeListener (this); }

void NoteMatrixInspectorComponent::selectMelody (int index)
{
    // Stored even when no melody has this index. With twelve melodies, index 12 fails the range
    // check below: the edit panel keeps its previous melody, while shouldShowPanel finds no input
    // or range panel equal to 12 and hides them all.
    currentMelody = index;
    const auto melodies = tree.getChildWithName (IDs::MELODYLIST);

    if (juce::isPositiveAndBelow (index, melodies.getNumChildren()))
    {
        editPanel->setMelody (melodies.getChild (index));
        applyParameterDrivenStates();
    }

    // shouldShowPanel answers by currentMelody, so the layout is redone after the index has
    // changed, for an index without a melody too.
    resized();
}

// Asks afresh for both parameters instead of tracking changes, so it can be called at any time and
// as often as needed once editPanel exists.
void NoteMatrixInspectorComponent::applyParameterDrivenStates()
{
    editPanel->setParameterDrivenByInput (IDs::Velocity, isParameterDrivenByInput (IDs::Velocity));
    editPanel->setParameterDrivenByInput (IDs::NoteLength, isParameterDrivenByInput (IDs::NoteLength));
}

//==============================================================================
void NoteMatrixInspectorComponent::layoutHeaderContent (juce::Rectangle<int> area)
{
    // The helpers cut pieces off the shared area, so the order of the calls is the order of
    // priority. In a header 400 wide and 30 high, the port, label and channel take 265 and leave
    // 135; after a gap of 5, the view chooser's 100 and a gap of 10, the end-notes button gets the
    // last 20 and the re-trigger button none.
    const auto takeRight = [&area] (juce::Component& c, int width)
    { c.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), width))); };
    const auto takeLeft = [&area] (juce::Component& c, int width)
    { c.setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), width))); };
    const auto skip = [&area] (int width) { area.removeFromLeft (juce::jmin (area.getWidth(), width)); };

    takeRight (portBox, 110);
    takeRight (toPortLabel, 45);
    takeRight (channelBox, 110);

    skip (5);
    takeLeft (viewChooser, 100);
    skip (10);
    // As wide as the header is high, which makes the icon button square where there is room.
    takeLeft (endNotesButton, area.getHeight());
    skip (10);
    takeLeft (retriggerButton, 100);
}

bool NoteMatrixInspectorComponent::shouldShowPanel (std::shared_ptr<InspectorPanelComponent> panel)
{
    // Parameter panels are settled first: they are not in the lists below and would otherwise be
    // hidden by the final comparison.
    if (const auto [found, shown] = getParameterPanelVisibility (panel); found)
        return shown;

    if (! isMainPanelChosen())
        return false;

    // Panels are compared by pointer, so these have to be the same shared objects that the
    // constructor put into panels.
    for (int i = 0; i < (int) melodyInputPanels.size(); ++i)
        if (panel == melodyInputPanels[(size_t) i] || panel == melodyRangePanels[(size_t) i])
            return i == currentMelody;

    return panel == editPanel || panel == selectionPanel;
}

void NoteMatrixInspectorComponent::inputDropped (const juce::DragAndDropTarget::SourceDetails& details)
{
    // The index may lie outside the list, since selectMelody stores it unchecked; the drop is then
    // ignored.
    if (juce::isPositiveAndBelow (currentMelody, (int) melodyInputPanels.size()))
        melodyInputPanels[(size_t) currentMelody]->itemDropped (details);
}

//==============================================================================
void NoteMatrixInspectorComponent::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // The listener also hears changes in the nodes below, so the node is compared as well as the
    // property.
    if (node == tree && property == IDs::CurrentMelody)
        selectMelody ((int) tree[IDs::CurrentMelody]);
}

void NoteMatrixInspectorComponent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (child.hasType (IDs::INPUTIDENTIFIER))
        applyParameterDrivenStates();
}

void NoteMatrixInspectorComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    // The tree reports a removal after the child has left it, so the states are worked out without
    // that input.
    if (child.hasType (IDs::INPUTIDENTIFIER))
        applyParameterDrivenStates();
}
