/*
 * Edits one melody through a keyboard, a velocity dial, a note length box and a note order box.
 * setMelody binds the controls to the melody's properties and loads its notes into the keyboard
 * state; from then on, keys switched on or off come back through handleNoteOn and handleNoteOff,
 * which write to the melody. Copy, paste and transpose share the clipboard of the user interface.
 * While an input drives velocity or note length, that control is cut loose from the melody and
 * shows the live value instead. The note matrix is looked up later, from the melody's place in the
 * tree.
 */
#include "ui/music/NoteMatrixEditPanel.h"

#include "core/Alerts.h"
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "model/ArrangementManager.h"
#include "model/MusicIDs.h"
#include "outputs/OutputIDs.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/Tooltips.h"
#include "ui/music/MusicClipboards.h"

#include <limits>

NoteMatrixEditPanel::NoteMatrixEditPanel (KorvelEngine& engineToUse)
    : InspectorPanelComponent ("Edit"),
      engine (engineToUse)
{
    const auto setUpButton = [this] (juce::TextButton& button, int tooltip, std::function<void()> action)
    {
        // Tooltip number 0 stands for no tooltip; the buttons of the bottom row use it.
        button.setTooltip (tooltip > 0 ? Tooltips::getTooltip (tooltip) : juce::String());
        button.onClick = std::move (action);
        addAndMakeVisible (button);
    };

    setUpButton (semitoneUpButton, semitoneTooltip, [this] { transposeNotes (1); });
    setUpButton (semitoneDownButton, semitoneTooltip, [this] { transposeNotes (-1); });
    setUpButton (octaveUpButton, octaveTooltip, [this] { transposeNotes (12); });
    setUpButton (octaveDownButton, octaveTooltip, [this] { transposeNotes (-12); });

    const auto setUpLabel =
        [this] (PanelLabel& label, const juce::String& text, juce::Justification justification, int tooltip)
    {
        label.setText (text, juce::dontSendNotification);
        label.setJustificationType (justification);
        label.setTooltip (Tooltips::getTooltip (tooltip));
        addAndMakeVisible (label);
    };

    setUpLabel (semitoneLabel, "semitone", juce::Justification::centred, semitoneTooltip);
    setUpLabel (octaveLabel, "octave", juce::Justification::centred, octaveTooltip);
    setUpLabel (velocityLabel, "Velocity", juce::Justification::centred, velocityTooltip);
    setUpLabel (noteLengthLabel, "Note Length (ms)", juce::Justification::centredLeft, noteLengthTooltip);

    // "semitone" in the panel font only just fits its 60 pixels, and "Note Length (ms)" is a little wider than
    // its 100: no side margins, and the latter narrowed slightly, so neither is cut short.
    for (auto* label : { &semitoneLabel, &octaveLabel, &noteLengthLabel })
        label->setBorderSize ({ 1, 0, 1, 0 });

    noteLengthLabel.setMinimumHorizontalScale (0.9f);

    velocityDial.setRange (0.0, 127.0, 1.0);
    velocityDial.setValue (0.0, juce::sendNotificationAsync);
    velocityDial.setDoubleClickReturnValue (true, 100.0);
    velocityDial.setTooltip (Tooltips::getTooltip (velocityTooltip));
    addAndMakeVisible (velocityDial);

    // A note needs some length to sound; the player keeps at least this much anyway.
    noteLengthBox.setRange (NoteMatrix::minimumNoteLengthMs, std::numeric_limits<int>::max(), {});
    noteLengthBox.label.setTooltip (Tooltips::getTooltip (noteLengthTooltip));
    addAndMakeVisible (noteLengthBox);

    addAndMakeVisible (keyboard);
    // From here on, changes to the keyboard state reach the handlers below, which do nothing until
    // a valid melody is set.
    keyboardState.addListener (this);
    keyboard.setTooltip (Tooltips::getTooltip (keyboardTooltip));

    noteOrderBox.addItem ("Order notes by creation time (First to Last)", 1);
    noteOrderBox.addItem ("Order notes by creation time (Last to First)", 2);
    noteOrderBox.addItem ("Order notes by pitch (Ascending)", 3);
    noteOrderBox.addItem ("Order notes by pitch (Descending)", 4);
    noteOrderBox.addItem ("Order notes randomly", 5);
    noteOrderBox.setTitle ("Note Order");
    addAndMakeVisible (noteOrderBox);

    setUpButton (testButton, 0,
                 [this]
                 {
                     // Sends a change message without changing the property, so listeners of the
                     // tree are told to react while the melody's data stays as it was.
                     if (melody.isValid())
                         melody.sendPropertyChangeMessage (IDs::PlayCurrentMelody);
                 });
    setUpButton (clearButton, 0, [this] { clearNotes(); });
    setUpButton (copyButton, 0, [this] { copyNotes(); });
    setUpButton (pasteButton, 0, [this] { pasteNotes (0); });

    // No melody is set yet, so this leaves the keyboard with no key on.
    refreshKeyboard();

    // The melody is given after construction: the note matrix is found from it once that has happened.
    juce::MessageManager::callAsync (
        [safeThis = juce::Component::SafePointer<NoteMatrixEditPanel> (this)]
        {
            // The panel may be deleted before the message is delivered; the safe pointer is then
            // null and nothing happens.
            if (safeThis != nullptr)
                safeThis->attachToNoteMatrix();
        });
}

NoteMatrixEditPanel::~NoteMatrixEditPanel()
{
    // Only a weak reference is held, so the matrix may already be gone, and its listener list with
    // it.
    if (auto matrix = noteMatrix.lock())
        matrix->removeListener (this);

    keyboardState.removeListener (this);
}

void NoteMatrixEditPanel::attachToNoteMatrix()
{
    // Keeps the panel from registering twice with a matrix that is still alive.
    if (noteMatrix.lock() != nullptr)
        return;

    // The melody sits two levels below its instrument, inside a list node. With no melody set,
    // both parents are invalid trees.
    const auto instrument = melody.getParent().getParent();

    // The cast gives null for an instrument of another kind, as for one not found, and the panel
    // then stays unattached.
    if (auto matrix = std::dynamic_pointer_cast<NoteMatrix> (
            engine.arrangements().getArrangement().findInstrumentForTree (instrument)))
    {
        noteMatrix = matrix;
        matrix->addListener (this);
    }
}

//==============================================================================
void NoteMatrixEditPanel::setMelody (const juce::ValueTree& melodyTree)
{
    melody = melodyTree;
    auto& box = noteOrderBox;
    // Shown first, so that binding writes nothing back: an order read from a file is text, not a number.
    box.setSelectedId ((int) melody[IDs::NoteOrder], juce::dontSendNotification);
    // Bound without an undo manager, like the velocity and note length below, so choosing an order
    // is not an undoable step.
    box.getSelectedIdAsValue().referTo (melody.getPropertyAsValue (IDs::NoteOrder, nullptr));

    // A driven dial must stay unbound: its live values would otherwise be written into the newly
    // set melody.
    if (! velocityDriven)
        bindVelocity();

    if (! noteLengthDriven)
        bindNoteLength();

    refreshKeyboard();
}

void NoteMatrixEditPanel::bindVelocity()
{
    velocityDial.getValueObject().referTo (melody.getPropertyAsValue (IDs::Velocity, nullptr));
}

// The property is NoteLengthInMs, while the parameter that can drive it goes by the id NoteLength;
// the two are not interchangeable.
void NoteMatrixEditPanel::bindNoteLength()
{
    noteLengthBox.value.referTo (melody.getPropertyAsValue (IDs::NoteLengthInMs, nullptr));
}

void NoteMatrixEditPanel::refreshKeyboard()
{
    // The state is the melody: cleared silently, then each stored note switched on (which finds it present).
    keyboardState.reset();

    for (const auto& note : melody.getChildWithName (IDs::NOTES))
        keyboardState.noteOn (1, (int) note[IDs::NoteNumber], 100.0f / 127.0f);

    keyboard.repaint();
}

void NoteMatrixEditPanel::copyNotes()
{
    // With its user interface gone (a window closing late), the copy goes nowhere.
    auto* clipboards = UserInterfaceServices::serviceOf<MusicClipboards> (engine);

    if (clipboards == nullptr)
        return;

    // Cleared even when the melody has no notes, so copying an empty melody leaves nothing to
    // paste.
    clipboards->notes.clear();

    for (const auto& note : melody.getChildWithName (IDs::NOTES))
        clipboards->notes.push_back ({ (int) note[IDs::NoteNumber], (juce::int64) note[IDs::CreationTimeMs] });
}

void NoteMatrixEditPanel::pasteNotes (int offset)
{
    // With its user interface gone (a window closing late), there is nothing to paste.
    auto* clipboards = UserInterfaceServices::serviceOf<MusicClipboards> (engine);

    if (clipboards == nullptr || clipboards->notes.empty() || ! melody.isValid())
        return;

    // Works on a copy, so the loop does not depend on the shared clipboard while the tree's
    // listeners react to the changes.
    const auto clipboard = clipboards->notes;

    // Each key still on reports its note off, and handleNoteOff takes that note out of the melody.
    // removeAllChildren then clears whatever the keyboard did not hold, so the paste replaces the
    // notes instead of adding to them.
    keyboardState.allNotesOff (1);
    auto notes = melody.getOrCreateChildWithName (IDs::NOTES, nullptr);
    notes.removeAllChildren (nullptr);

    for (const auto& entry : clipboard)
        if (juce::isPositiveAndBelow (entry.noteNumber + offset, 128))
            notes.appendChild (juce::ValueTree (IDs::NOTE, { { IDs::NoteNumber, entry.noteNumber + offset },
                                                             { IDs::CreationTimeMs, entry.creationTimeMs } }),
                               nullptr);

    // The notes were written straight to the tree, so the keyboard has to be loaded from it again.
    refreshKeyboard();
}

void NoteMatrixEditPanel::transposeNotes (int steps)
{
    if (! melody.isValid())
        return;

    // Transposing is a copy followed by a shifted paste, so it also replaces what the Copy button
    // took last.
    copyNotes();
    // Unlike allNotesOff, reset tells no listener, so the old notes stay in the melody until
    // pasteNotes removes them.
    keyboardState.reset();
    pasteNotes (steps);
}

void NoteMatrixEditPanel::clearNotes()
{
    AlertSpec spec { "Clear Notes",
                     "Are you sure you want to remove all the notes from this melody?",
                     AlertSpec::Icon::none,
                     { { "OK", 1 }, { "Cancel", 0 } } };

    engine.getAlerts().show (spec,
                             [safeThis = juce::Component::SafePointer<NoteMatrixEditPanel> (this)] (int result)
                             {
                                 // Switching the keys off is enough to empty the melody, because
                                 // each one reports to handleNoteOff. Any result other than 1
                                 // leaves the notes alone, and so does a panel deleted while the
                                 // alert was open.
                                 if (safeThis != nullptr && result == 1)
                                     safeThis->keyboardState.allNotesOff (1);
                             });
}

void NoteMatrixEditPanel::setParameterDrivenByInput (const juce::Identifier& parameterId, bool driven)
{
    if (parameterId == IDs::Velocity)
    {
        velocityDial.setAlternateColour (driven);
        velocityDriven = driven;

        // Refers the dial to a fresh value holding its present number. The display does not jump,
        // and values arriving from the input no longer reach the melody's stored velocity, which
        // bindVelocity shows again once the input is gone.
        if (driven)
            velocityDial.getValueObject().referTo (juce::Value (velocityDial.getValue()));
        else
            bindVelocity();
    }
    else if (parameterId == IDs::NoteLength)
    {
        noteLengthDriven = driven;

        // Same detachment as for the velocity; the stored length is left untouched while an input
        // drives the parameter.
        if (driven)
            noteLengthBox.value.referTo (juce::Value (noteLengthBox.value.getValue()));
        else
            bindNoteLength();
    }
}

void NoteMatrixEditPanel::parameterValueChanged (const juce::Identifier& parameterId, float value)
{
    // Ignored unless the parameter is driven, since the dial is otherwise bound and the value
    // would be written into the melody.
    if (parameterId == IDs::Velocity && velocityDriven)
        velocityDial.setValue ((double) value, juce::sendNotificationAsync);
    else if (parameterId == IDs::NoteLength && noteLengthDriven)
        noteLengthBox.value = (int) value; // toward zero: 250.9 shows 250
}

void NoteMatrixEditPanel::notePlayed (int noteNumber) { keyboard.setHighlightedNote (noteNumber); }

//==============================================================================
void NoteMatrixEditPanel::handleNoteOn (juce::MidiKeyboardState* source, int, int note, float)
{
    // Also called while refreshKeyboard switches on the stored notes, so adding a note that is
    // already present must change nothing.
    if (source == &keyboardState && melody.isValid())
        NoteMatrix::addNoteToMelody (engine.getClock(), melody, note);
}

void NoteMatrixEditPanel::handleNoteOff (juce::MidiKeyboardState* source, int, int note, float)
{
    // Runs for a single key release as well as for each note switched off by allNotesOff.
    if (source == &keyboardState && melody.isValid())
        NoteMatrix::removeNoteFromMelody (melody, note);
}

//==============================================================================
void NoteMatrixEditPanel::layoutContent (juce::Rectangle<int> contentArea)
{
    // The sizes below are capped by the space left, so in a small panel most controls shrink to
    // nothing instead of getting negative bounds.
    auto area = contentArea.reduced (5);
    keyboard.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 70)));
    area.removeFromTop (juce::jmin (area.getHeight(), 10));

    // The bottom row is flush with the inset area's bottom, whatever the rows above take.
    auto bottom = area.withTop (area.getBottom() - juce::jmin (20, area.getHeight()));

    {
        auto column = area.removeFromRight (juce::jmin (area.getWidth(), 120));
        // Takes its row from the shared column, so the order of the calls is the order from top to
        // bottom. In a column 120 wide, the label takes 60, the up button the last 25 and the down
        // button the 25 before a gap of 3, which leaves 7 pixels after the label.
        const auto placeRow = [&column] (juce::Component& label, juce::Component& down, juce::Component& up)
        {
            auto row = column.removeFromTop (juce::jmin (column.getHeight(), 20));
            label.setBounds (row.withWidth (juce::jmin (row.getWidth(), 60)));
            auto right = row;
            up.setBounds (right.removeFromRight (juce::jmin (right.getWidth(), 25)));
            right.removeFromRight (juce::jmin (right.getWidth(), 3));
            down.setBounds (right.removeFromRight (juce::jmin (right.getWidth(), 25)));
        };

        placeRow (semitoneLabel, semitoneDownButton, semitoneUpButton);
        column.removeFromTop (juce::jmin (column.getHeight(), 3));
        placeRow (octaveLabel, octaveDownButton, octaveUpButton);
    }

    {
        // The dial, gap and label need 50 + 5 + 20 = 75 pixels; when there is less, the label
        // shrinks first.
        auto column = area.removeFromRight (juce::jmin (area.getWidth(), 70));
        velocityDial.setBounds (column.removeFromTop (juce::jmin (column.getHeight(), 50)));
        column.removeFromTop (juce::jmin (column.getHeight(), 5));
        velocityLabel.setBounds (column.removeFromTop (juce::jmin (column.getHeight(), 20)));
    }

    // The width is fixed at 200 whatever the columns have left. The box is placed without being
    // cut from the area, so its height is removed separately below.
    noteOrderBox.setBounds (area.getX(), area.getY(), 200, juce::jmin (area.getHeight(), 20));
    area.removeFromTop (juce::jmin (area.getHeight(), 20));
    area.removeFromTop (juce::jmin (area.getHeight(), 10));
    auto lengthRow = area.removeFromTop (juce::jmin (area.getHeight(), 20));
    noteLengthLabel.setBounds (lengthRow.removeFromLeft (juce::jmin (lengthRow.getWidth(), 100)));
    noteLengthBox.setBounds (lengthRow.removeFromLeft (juce::jmin (lengthRow.getWidth(), 60)));

    // With enough width the buttons start at 0, 53, 106 and 159 pixels from the left, in the order
    // of this list.
    for (auto* button : { &clearButton, &testButton, &copyButton, &pasteButton })
    {
        button->setBounds (bottom.removeFromLeft (juce::jmin (bottom.getWidth(), 50)));
        bottom.removeFromLeft (juce::jmin (bottom.getWidth(), 3));
    }
}
