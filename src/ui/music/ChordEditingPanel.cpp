/*
 * Edits one chord of a chord machine through a keyboard state that mirrors its notes. Key changes,
 * whether made by hand or by transposing, pasting or clearing, reach the tree through handleNoteOn
 * and handleNoteOff; the tree then reports added and removed notes, and updateChordName renames
 * the chord. In the other direction, a change of CurrentChord runs setChordIndex, which reloads
 * the keyboard and the dials before the chord is played. Live parameter values from the chord
 * machine can take over a dial, which is then unbound from the chord.
 */
#include "ui/music/ChordEditingPanel.h"

#include "core/Alerts.h"
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "model/ArrangementManager.h"
#include "model/MusicIDs.h"
#include "music/ChordNaming.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/Tooltips.h"
#include "ui/music/MusicClipboards.h"

namespace
{
// The keys the panel switches and reads are on this channel; the note handlers themselves do not
// look at the channel.
constexpr int chordChannel = 1;
} // namespace

ChordEditingPanel::ChordEditingPanel (KorvelEngine& engineToUse, const juce::ValueTree& chordMachineTree)
    : InspectorPanelComponent ("Edit Chord"),
      engine (engineToUse),
      tree (chordMachineTree)
{
    noteSelector.setTooltip (Tooltips::getTooltip (8));

    const auto setUpLabel = [this] (PanelLabel& label, const juce::String& text, int tooltip)
    {
        label.setText (text, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setTooltip (Tooltips::getTooltip (tooltip));
    };

    setUpLabel (noteSpreadLabel, "Note Spread", 14);
    setUpLabel (velocityLabel, "Velocity", 13);
    setUpLabel (semitoneLabel, "semitone", 15);
    setUpLabel (octaveLabel, "octave", 16);

    // "semitone" in the panel font only just fits its 60 pixels: no side margins, so it is never cut short.
    for (auto* label : { &semitoneLabel, &octaveLabel })
        label->setBorderSize ({ 1, 0, 1, 0 });

    velocityDial.setRange (0.0, 127.0, 1.0);
    velocityDial.setValue (75.0, juce::dontSendNotification);
    velocityDial.setDoubleClickReturnValue (true, 100.0);
    velocityDial.setTooltip (Tooltips::getTooltip (13));
    noteSpreadDial.setRange (0.0, 300.0, 1.0);
    noteSpreadDial.setValue (0.0, juce::dontSendNotification);
    noteSpreadDial.setDoubleClickReturnValue (true, 0.0);
    noteSpreadDial.setTooltip (Tooltips::getTooltip (14));

    testButton.setTooltip (Tooltips::getTooltip (9));
    clearButton.setTooltip (Tooltips::getTooltip (10));
    copyButton.setTooltip (Tooltips::getTooltip (11));
    pasteButton.setTooltip (Tooltips::getTooltip (12));
    semitoneUpButton.setTooltip (Tooltips::getTooltip (15));
    semitoneDownButton.setTooltip (Tooltips::getTooltip (15));
    octaveUpButton.setTooltip (Tooltips::getTooltip (16));
    octaveDownButton.setTooltip (Tooltips::getTooltip (16));

    for (auto* child : std::initializer_list<juce::Component*> {
             &noteSelector, &noteSpreadLabel, &velocityLabel, &semitoneLabel, &octaveLabel, &testButton, &clearButton,
             &semitoneUpButton, &semitoneDownButton, &octaveUpButton, &octaveDownButton, &copyButton, &pasteButton,
             &velocityDial, &noteSpreadDial })
        addAndMakeVisible (child);

    keyboardState.addListener (this);
    setChordIndex ((int) tree[IDs::CurrentChord]);

    for (auto* button : { &testButton, &clearButton, &semitoneUpButton, &semitoneDownButton, &octaveUpButton,
                          &octaveDownButton, &copyButton, &pasteButton })
        button->addListener (this);

    // Added after the first chord is loaded, so that storing its names does not call back into the
    // panel.
    tree.addListener (this);
    attachToChordMachine();
}

ChordEditingPanel::~ChordEditingPanel()
{
    // The machine is held weakly and may be gone already; if it still lives, it must not keep a
    // pointer to a deleted listener.
    if (auto machine = chordMachine.lock())
        machine->removeListener (this);

    tree.removeListener (this);
    keyboardState.removeListener (this);

    for (auto* button : { &testButton, &clearButton, &semitoneUpButton, &semitoneDownButton, &octaveUpButton,
                          &octaveDownButton, &copyButton, &pasteButton })
        button->removeListener (this);
}

void ChordEditingPanel::attachToChordMachine()
{
    // The cast gives null when nothing is found or the instrument is of another kind. Nothing is
    // attached then, and editing goes on through the tree alone.
    if (auto machine = std::dynamic_pointer_cast<ChordMachine> (
            engine.arrangements().getArrangement().findInstrumentForTree (tree)))
    {
        chordMachine = machine;
        machine->addListener (this);
    }
}

juce::ValueTree ChordEditingPanel::currentChord() const
{
    // A missing CHORDLIST or an index outside it gives an invalid tree rather than an error, which
    // is why callers test isValid before they write.
    return tree.getChildWithName (IDs::CHORDLIST).getChild (chordIndex);
}

juce::Array<int> ChordEditingPanel::selectedNotes() const
{
    juce::Array<int> notes;

    for (int note = 0; note < 128; ++note)
        if (keyboardState.isNoteOn (chordChannel, note))
            notes.add (note);

    return notes;
}

//==============================================================================
void ChordEditingPanel::setChordIndex (int index)
{
    // Stored first, since currentChord() and the note handlers go by it. The keyboard must then be
    // loaded before the name is worked out from its keys.
    chordIndex = index;
    loadChord (currentChord());
    updateChordName();
    layoutContent (getContentArea());
}

// The tree passed in must be the current chord. Each noteOn below runs handleNoteOn, which adds to
// currentChord(), so loading another one would merge its notes into the chord being edited.
void ChordEditingPanel::loadChord (const juce::ValueTree& chord)
{
    // The state is the chord: cleared silently, then each stored note switched on (which finds it present).
    keyboardState.reset();
    // After reset() no key is on, so this calls no listener. Run before it, handleNoteOff would be
    // called for each held key and would remove those notes from the chord now selected.
    keyboardState.allNotesOff (chordChannel);

    for (const auto& note : chord.getChildWithName (IDs::NOTELIST))
        if (note.hasType (IDs::NOTE))
            keyboardState.noteOn (chordChannel, (int) note[IDs::MidiNumber], 1.0f);

    if (chord.isValid())
    {
        // getPropertyAsValue needs a non-const tree; the copy shares the same node. No undo
        // manager is passed, so dial edits are not undo steps.
        auto editable = chord;
        velocityDial.getValueObject().referTo (editable.getPropertyAsValue (IDs::Velocity, nullptr));
        noteSpreadDial.getValueObject().referTo (editable.getPropertyAsValue (IDs::NoteSpread, nullptr));
    }
    else
    {
        // No chord to edit: the dials keep what they show and write nowhere.
        velocityDial.getValueObject().referTo (juce::Value (velocityDial.getValue()));
        noteSpreadDial.getValueObject().referTo (juce::Value (noteSpreadDial.getValue()));
    }

    repaint();
}

void ChordEditingPanel::updateChordName()
{
    ChordNaming::PitchClasses flags {};
    int count = 0;

    for (auto note : selectedNotes())
    {
        // Octaves of one note share a flag: 60, 64, 67 and 72 fall on classes 0, 4, 7 and 0, so
        // count ends at 3, not 4.
        auto& flag = flags[(size_t) (note % 12)];

        if (flag == 0)
            ++count;

        flag = 1;
    }

    const auto [longName, shortName] = ChordNaming::getChordNames (flags, count);

    if (auto chord = currentChord(); chord.isValid())
    {
        // These writes come back to valueTreePropertyChanged, which ignores them.
        chord.setProperty (IDs::ChordName, longName, nullptr);
        chord.setProperty (IDs::ChordShortName, shortName, nullptr);
    }

    setPanelTitle (longName.isNotEmpty() ? "Chord Name: " + longName : juce::String ("Edit Chord"));
    repaint();
}

void ChordEditingPanel::sendChord()
{
    // Sends the notification without storing a value, so listeners hear each request; setProperty
    // would stay silent when the value is unchanged.
    if (auto chord = currentChord(); chord.isValid())
        chord.sendPropertyChangeMessage (IDs::SendChord);
}

void ChordEditingPanel::transposeChord (int steps)
{
    // A copy, as the loops below change the state it is read from. All old keys go off before a
    // new one goes on: 60 and 61 moved by 1 become 61 and 62, whereas moving them one at a time
    // would switch 61 on and then off again.
    const auto notes = selectedNotes();

    for (auto note : notes)
        keyboardState.noteOff (chordChannel, note, 0.0f);

    // A dropped note is not remembered: 120 moved up an octave would be 132, and moving back down
    // does not restore it.
    for (auto note : notes)
        if (juce::isPositiveAndBelow (note + steps, 128))
            keyboardState.noteOn (chordChannel, note + steps, 1.0f);

    sendChord();
}

void ChordEditingPanel::copyChord()
{
    // With its user interface gone (a window closing late), the copy goes nowhere.
    auto* clipboards = UserInterfaceServices::serviceOf<MusicClipboards> (engine);

    if (clipboards == nullptr)
        return;

    // A copy replaces the one before it, so copying an empty chord leaves nothing to paste.
    clipboards->chord.clear();

    for (const auto& note : currentChord().getChildWithName (IDs::NOTELIST))
        clipboards->chord.push_back ((int) note[IDs::MidiNumber]);
}

void ChordEditingPanel::pasteChord()
{
    // With its user interface gone (a window closing late), there is nothing to paste.
    auto* clipboards = UserInterfaceServices::serviceOf<MusicClipboards> (engine);

    if (clipboards == nullptr || clipboards->chord.empty())
        return;

    // Keys already on stay on: pasting 64 and 67 into 60 and 64 gives 60, 64 and 67. Unlike
    // transposing, this does not play the chord.
    for (auto note : clipboards->chord)
        if (juce::isPositiveAndBelow (note, 128))
            keyboardState.noteOn (chordChannel, note, 1.0f);

    noteSelector.resized();
}

void ChordEditingPanel::clearChord()
{
    AlertSpec spec { "Clear Chord",
                     "Are you sure you want to remove all the notes from this chord?",
                     AlertSpec::Icon::none,
                     { { "OK", 1 }, { "Cancel", 0 } } };

    // The SafePointer covers an answer that comes after the panel is deleted. allNotesOff reports
    // each held key to handleNoteOff, which takes the note out of the tree; a bare reset() would
    // empty the keyboard and leave the notes stored.
    engine.getAlerts().show (spec,
                             [safeThis = juce::Component::SafePointer<ChordEditingPanel> (this)] (int result)
                             {
                                 if (safeThis != nullptr && result == 1)
                                     safeThis->keyboardState.allNotesOff (chordChannel);
                             });
}

void ChordEditingPanel::setParameterDrivenByInput (const juce::Identifier& parameterId, bool driven)
{
    auto chord = currentChord();

    // Without a chord the driven flags stay as they are too.
    if (! chord.isValid())
        return;

    const auto apply = [&chord, driven] (RotaryDial& dial, bool& drivenFlag, const juce::Identifier& property)
    {
        dial.setAlternateColour (driven);

        // A driven dial gets a Value of its own, so live values do not overwrite the chord's. With
        // 90 stored and 40 coming in, the dial shows 40; binding it to the property again on
        // release brings 90 back.
        if (driven)
            dial.getValueObject().referTo (juce::Value());
        else
            dial.getValueObject().referTo (chord.getPropertyAsValue (property, nullptr));

        drivenFlag = driven;
    };

    if (parameterId == IDs::Velocity)
        apply (velocityDial, velocityDriven, IDs::Velocity);
    else if (parameterId == IDs::NoteSpread)
        apply (noteSpreadDial, noteSpreadDriven, IDs::NoteSpread);
}

void ChordEditingPanel::parameterValueChanged (const juce::Identifier& parameterId, float value)
{
    // The flag is tested because a released dial is bound to the chord again, and a live value
    // arriving late would be written there.
    if (parameterId == IDs::Velocity && velocityDriven)
        velocityDial.setValue (value, juce::sendNotificationAsync);
    else if (parameterId == IDs::NoteSpread && noteSpreadDriven)
        noteSpreadDial.setValue (value, juce::sendNotificationAsync);
}

//==============================================================================
void ChordEditingPanel::buttonClicked (juce::Button* button)
{
    if (button == &testButton)
        sendChord();
    else if (button == &clearButton)
        clearChord();
    else if (button == &semitoneUpButton)
        transposeChord (1);
    else if (button == &semitoneDownButton)
        transposeChord (-1);
    else if (button == &octaveUpButton)
        transposeChord (12);
    else if (button == &octaveDownButton)
        transposeChord (-12);
    else if (button == &copyButton)
        copyChord();
    else if (button == &pasteButton)
        pasteChord();
}

void ChordEditingPanel::handleNoteOn (juce::MidiKeyboardState* source, int, int note, float)
{
    // Runs inside each noteOn call, the panel's own included, so the tree holds the note by the
    // time that call returns.
    if (source == &keyboardState)
        if (auto chord = currentChord(); chord.isValid())
            ChordMachine::addNoteToChord (chord, note);
}

void ChordEditingPanel::handleNoteOff (juce::MidiKeyboardState* source, int, int note, float)
{
    if (source == &keyboardState)
        if (auto chord = currentChord(); chord.isValid())
            ChordMachine::removeNoteFromChord (chord, note);
}

void ChordEditingPanel::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // The listener hears the whole subtree, including the chords' names and velocities; only a new
    // CurrentChord matters here.
    if (property != IDs::CurrentChord)
        return;

    // The index goes first, because sendChord plays the chord that chordIndex points at.
    setChordIndex ((int) node[IDs::CurrentChord]);
    sendChord();
}

void ChordEditingPanel::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    // The keyboard marks a key before it calls its listeners, so a name worked out from the keys
    // already counts the note just added through handleNoteOn.
    if (child.hasType (IDs::NOTE))
        updateChordName();
}

void ChordEditingPanel::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (child.hasType (IDs::NOTE))
        updateChordName();
}

//==============================================================================
void ChordEditingPanel::layoutContent (juce::Rectangle<int> contentArea)
{
    auto area = contentArea.reduced (5);
    noteSelector.setBounds (area.removeFromTop (70));
    area.removeFromTop (10);

    // Takes the block by value, so the caller's rectangle keeps its height. The two rows use 20 +
    // 3 + 20 = 43 pixels.
    const auto twoRows = [] (juce::Rectangle<int> block)
    {
        auto first = block.removeFromTop (20);
        block.removeFromTop (3);
        return std::pair { first, block.removeFromTop (20) };
    };

    {
        const auto [first, second] = twoRows (area.removeFromLeft (103));
        // Two columns of 50 with a gap of 3 fill the 103 pixels. In a row only 80 wide the second
        // column shrinks to 27, and at 53 or less it gets 0 rather than a negative width.
        const auto column = [] (juce::Rectangle<int> row, int offset)
        { return row.withTrimmedLeft (offset).withWidth (juce::jmin (50, juce::jmax (0, row.getWidth() - offset))); };
        testButton.setBounds (column (first, 0));
        copyButton.setBounds (column (second, 0));
        clearButton.setBounds (column (first, 53));
        pasteButton.setBounds (column (second, 53));
    }

    {
        const auto [first, second] = twoRows (area.removeFromRight (120));
        const auto place =
            [] (juce::Rectangle<int> row, juce::Component& label, juce::Component& down, juce::Component& up)
        {
            // The pieces run from 0 to 60, 67 to 92 and 95 to 120, which uses up the 120 pixels
            // taken from the right; a narrower row shortens them in the same way as the columns
            // above.
            const auto piece = [&row] (int offset, int width) {
                return row.withTrimmedLeft (offset).withWidth (
                    juce::jmin (width, juce::jmax (0, row.getWidth() - offset)));
            };
            label.setBounds (piece (0, 60));
            down.setBounds (piece (67, 25));
            up.setBounds (piece (95, 25));
        };
        place (first, semitoneLabel, semitoneDownButton, semitoneUpButton);
        place (second, octaveLabel, octaveDownButton, octaveUpButton);
    }

    area.reduce (10, 0);
    // Captures the area by reference, so each call takes its column off the left of what remains
    // and the order of calls is the order on screen. A content area 470 wide leaves 470 - 10 - 103
    // - 120 - 20 = 217 here, of which the two dials use 160.
    const auto dialColumn = [&area] (int width, juce::Component& dial, juce::Component& label)
    {
        auto column = area.removeFromLeft (width);
        dial.setBounds (column.removeFromTop (50));
        column.removeFromTop (5);
        label.setBounds (column.removeFromTop (20));
    };
    dialColumn (70, velocityDial, velocityLabel);
    dialColumn (90, noteSpreadDial, noteSpreadLabel);
}
