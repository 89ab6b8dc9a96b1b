/*
 * Checks the panel that edits one chord of a chord machine through a clickable keyboard, buttons
 * and two dials. Keyboard state and chord node mirror each other: a click adds or removes a note
 * in the node, and loading a chord presses its keys. Tests prepare chords in the tree, build the
 * panel with makePanel, act on it, and then compare the node's notes, the keys held down and the
 * notes played. The base fixture records the played notes, and takeNoteOns hands them over and
 * starts afresh. Dials write to the chord only while no input drives their parameter.
 */
#include "music/ChordMachine.h"
#include "music/ChordNaming.h"
#include "music/InstrumentParameter.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/Tooltips.h"
#include "ui/music/ChordEditingPanel.h"
#include "ui/music/ChordPanelTest.h"
#include "ui/music/MusicClipboards.h"

using namespace testing_support;

namespace
{
class ChordEditingPanelTest : public ChordPanelTest
{
protected:
    void SetUp() override { ChordPanelTest::SetUp(); }

    void TearDown() override
    {
        // The panel works on the base fixture's engine and tree, so it must be gone before these
        // are taken down.
        panel = nullptr;
        ChordPanelTest::TearDown();
    }

    // Called by each test once its chords are ready, because the panel loads the current chord
    // when it is built. Emptying the recorded notes at the end leaves only what the test itself
    // causes.
    void makePanel()
    {
        panel = std::make_unique<ChordEditingPanel> (*engine, machineTree);
        panel->setBounds (0, 0, 470, 200);
        takeNoteOns();
    }

    /** A click on the key, released where it was pressed, as the keyboard hears it. */
    void clickKey (int note)
    {
        // The keyboard finds keys only under a point that is really on the screen.
        if (! panel->isOnDesktop())
        {
            panel->addToDesktop (0);
            panel->setVisible (true);
        }

        auto& selector = panel->getNoteSelector();
        const auto key = selector.getRectangleForKey (note);
        // Four pixels above the key's lower edge, a point on a white key that the shorter black
        // keys do not reach.
        const auto event = mouseEventOn (selector, { key.getCentreX(), key.getBottom() - 4.0f });
        selector.mouseDown (event);
        selector.mouseUp (event);
    }

    /** The children in the order the panel adds them. */
    enum
    {
        // These values are used as child indices, so adding or reordering children in the panel
        // means changing this list too. Otherwise press and child would reach the wrong component.
        selector,
        spreadLabel,
        velocityLabel,
        semitoneLabel,
        octaveLabel,
        test,
        clear,
        semitoneUp,
        semitoneDown,
        octaveUp,
        octaveDown,
        copy,
        paste,
        velocityDial,
        spreadDial
    };

    juce::Component& child (int index) { return *panel->getChildComponent (index); }
    // Calls the panel's button handler directly, so its effects are there on return, without
    // pumping messages. The index must be that of a button: for a label or dial the cast gives
    // null.
    void press (int button) { panel->buttonClicked (dynamic_cast<juce::Button*> (&child (button))); }

    // Lists the held keys of channel 1 in ascending order, whatever order they were pressed in, so
    // it can be compared with a sorted list.
    juce::Array<int> keysOn()
    {
        juce::Array<int> on;

        for (int note = 0; note < 128; ++note)
            if (panel->getKeyboardState().isNoteOn (1, note))
                on.add (note);

        return on;
    }

    std::unique_ptr<ChordEditingPanel> panel;
};
} // namespace

TEST_F (ChordEditingPanelTest, ClickedKeysBecomeTheChordsNotesAndNameTheChordAndThePanel)
{
    makePanel();
    EXPECT_EQ (panel->getPanelTitle(), "Edit Chord");
    EXPECT_EQ (panel->getPreferredWidth(), 470);

    for (int note : { 60, 64, 67 })
        clickKey (note);

    EXPECT_EQ (notesOf (0), juce::Array<int> ({ 60, 64, 67 }));
    EXPECT_EQ (chord (0)[IDs::ChordName].toString(), "C Major");
    EXPECT_EQ (chord (0)[IDs::ChordShortName].toString(), "C Major");
    EXPECT_EQ (panel->getPanelTitle(), "Chord Name: C Major");
    EXPECT_FALSE (undo()->canUndo());

    // A click on a held key releases it and takes its note out of the chord, leaving 60 and 67.
    clickKey (64);
    EXPECT_EQ (notesOf (0), juce::Array<int> ({ 60, 67 }));
    EXPECT_EQ (panel->getPanelTitle(), "Chord Name: " + ChordNaming::getChordNamesForChord (chord (0)).first);

    clickKey (60);
    clickKey (67);
    // Removing the last note also clears both stored names, and the title falls back to its
    // wording for an empty chord.
    EXPECT_TRUE (notesOf (0).isEmpty());
    EXPECT_EQ (chord (0)[IDs::ChordName].toString(), "");
    EXPECT_EQ (chord (0)[IDs::ChordShortName].toString(), "");
    EXPECT_EQ (panel->getPanelTitle(), "Edit Chord");
}

TEST_F (ChordEditingPanelTest, SelectingAnotherChordLoadsItsNotesRetitlesAndPlaysItAndTestPlaysAgain)
{
    // Written straight to the tree before the panel exists, so chord 3 must be read from the model
    // when it is selected.
    for (int note : { 62, 65, 69 })
        ChordMachine::addNoteToChord (chord (3), note);

    makePanel();
    EXPECT_TRUE (keysOn().isEmpty());

    // Only the property changes here. The panel has to notice by itself, take over index 3, load
    // the keys and play the chord.
    machineTree.setProperty (IDs::CurrentChord, 3, nullptr);
    EXPECT_EQ (panel->getChordIndex(), 3);
    EXPECT_EQ (keysOn(), juce::Array<int> ({ 62, 65, 69 }));
    // Pressing keys while loading passes through the same keyboard state as a click, so a loaded
    // note could be added a second time; the list must still hold three.
    EXPECT_EQ (notesOf (3), juce::Array<int> ({ 62, 65, 69 })) << "loading adds nothing";
    EXPECT_EQ (panel->getPanelTitle(), "Chord Name: D Minor");
    EXPECT_EQ (takeNoteOns(), juce::Array<int> ({ 62, 65, 69 }));

    press (test);
    EXPECT_EQ (takeNoteOns(), juce::Array<int> ({ 62, 65, 69 }));
}

TEST_F (ChordEditingPanelTest, TranspositionMovesEveryNoteDropsThoseLeavingTheRangeAndPlaysTheResult)
{
    // One transposition: the chord's notes before, the button pressed and the notes expected
    // after, in ascending order.
    struct Case
    {
        std::vector<int> notes;
        int button;
        std::vector<int> expected;
    };

    // The last two rows cross the limits of 0 to 127: 120 + 12 = 132 is dropped while 60 becomes
    // 72, and 0 - 1 = -1 is dropped while 5 becomes 4.
    const Case cases[] = {
        { { 60, 64, 67 }, octaveUp, { 72, 76, 79 } },
        { { 60, 64, 67 }, semitoneUp, { 61, 65, 68 } },
        { { 60, 64, 67 }, semitoneDown, { 59, 63, 66 } },
        { { 60, 64, 67 }, octaveDown, { 48, 52, 55 } },
        { { 60, 120 }, octaveUp, { 72 } },
        { { 0, 5 }, semitoneDown, { 4 } },
    };

    makePanel();

    for (const auto& c : cases)
    {
        // Releasing the keys also takes the former case's notes out of chord 0. Without this, 72,
        // 76 and 79 from the first case would still be there in the second.
        panel->getKeyboardState().allNotesOff (1);

        for (auto note : c.notes)
            ChordMachine::addNoteToChord (chord (0), note);

        // The notes were added behind the panel's back, so the chord is loaded again although the
        // index stays 0. The notes played by loading are then thrown away, leaving only those of
        // the transposition.
        panel->setChordIndex (0);
        takeNoteOns();
        press (c.button);

        auto notes = notesOf (0);
        // Sorted because the order in which the moved notes are stored is not part of this check.
        notes.sort();
        const juce::Array<int> expected (c.expected.data(), (int) c.expected.size());
        EXPECT_EQ (notes, expected) << c.button;
        EXPECT_EQ (keysOn(), expected) << c.button;

        // The additions audition as the chord grows; the transposed chord then sounds whole.
        const auto played = takeNoteOns();
        // Guards the next line, which counts back from the end: with fewer notes played than
        // expected its start would lie before the array.
        ASSERT_GE (played.size(), expected.size()) << c.button;
        EXPECT_EQ (juce::Array<int> (played.begin() + played.size() - expected.size(), expected.size()), expected)
            << c.button;
    }
}

TEST_F (ChordEditingPanelTest, PasteAddsTheCopiedNotesToTheChordAndDoesNothingBeforeAnyCopy)
{
    for (int note : { 60, 64 })
        ChordMachine::addNoteToChord (chord (0), note);

    // Stored in descending order on purpose: the chord keeps its notes in the order of adding, and
    // the checks below rely on that.
    for (int note : { 67, 64 })
        ChordMachine::addNoteToChord (chord (1), note);

    makePanel();
    panel->setChordIndex (1);
    // Nothing has been copied yet, so the clipboard is empty and the chord must stay as it is.
    press (paste);
    EXPECT_EQ (notesOf (1), juce::Array<int> ({ 67, 64 }));

    panel->setChordIndex (0);
    press (copy);
    EXPECT_EQ (UserInterfaceServices::serviceOf<MusicClipboards> (*engine)->chord, std::vector<int> ({ 60, 64 }));

    machineTree.setProperty (IDs::CurrentChord, 1, nullptr);
    press (paste);
    // Of the copied 60 and 64 only 60 is new. It goes to the end, and 64 is not entered twice.
    EXPECT_EQ (notesOf (1), juce::Array<int> ({ 67, 64, 60 }));
    EXPECT_EQ (keysOn(), juce::Array<int> ({ 60, 64, 67 }));
    EXPECT_EQ (notesOf (0), juce::Array<int> ({ 60, 64 }));
}

TEST_F (ChordEditingPanelTest, ClearAsksFirstAndOnlyOkRemovesTheNotes)
{
    for (int note : { 60, 64, 67 })
        ChordMachine::addNoteToChord (chord (0), note);

    makePanel();
    press (clear);
    // The click only puts up the question; the notes go when it is answered, so each answer is
    // given and checked separately.
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Clear Chord");
    EXPECT_EQ (alerts.shown[0].message, "Are you sure you want to remove all the notes from this chord?");
    EXPECT_EQ (alerts.shown[0].icon, AlertSpec::Icon::none);
    ASSERT_EQ (alerts.shown[0].buttons.size(), 2u);
    EXPECT_EQ (alerts.shown[0].buttons[0].text, "OK");
    EXPECT_EQ (alerts.shown[0].buttons[1].text, "Cancel");

    ASSERT_TRUE (alerts.answer ("Cancel"));
    EXPECT_EQ (notesOf (0), juce::Array<int> ({ 60, 64, 67 }));

    press (clear);
    ASSERT_TRUE (alerts.answer ("OK"));
    EXPECT_TRUE (notesOf (0).isEmpty());
    EXPECT_TRUE (keysOn().isEmpty());
    EXPECT_EQ (panel->getPanelTitle(), "Edit Chord");
}

TEST_F (ChordEditingPanelTest, DialsEditTheChordUntilTheirParameterIsDrivenAndThenShowItsLiveValue)
{
    // Without a chord the dials keep their starting values.
    {
        // An instrument node without any children, so the panel finds no chord at index 0.
        juce::ValueTree bare (IDs::INSTRUMENT);
        ChordEditingPanel empty (*engine, bare);
        EXPECT_EQ (empty.getVelocityDial().getValue(), 75.0);
        EXPECT_EQ (empty.getNoteSpreadDial().getValue(), 0.0);
        EXPECT_EQ (empty.getVelocityDial().getMaximum(), 127.0);
        EXPECT_EQ (empty.getNoteSpreadDial().getMaximum(), 300.0);
        EXPECT_EQ (empty.getPanelTitle(), "Edit Chord");
    }

    chord (0).setProperty (IDs::Velocity, 30, nullptr);
    chord (0).setProperty (IDs::NoteSpread, 120, nullptr);
    makePanel();
    auto& velocity = panel->getVelocityDial();
    auto& spread = panel->getNoteSpreadDial();
    EXPECT_EQ (velocity.getValue(), 30.0);

    // A double click returns a dial to its default, 100 for velocity and 0 for spread. The chord
    // starts at 30 and 120, so both writes can be seen.
    velocity.mouseDoubleClick (mouseEventOn (velocity, velocity.getLocalBounds().getCentre().toFloat()));
    spread.mouseDoubleClick (mouseEventOn (spread, spread.getLocalBounds().getCentre().toFloat()));
    EXPECT_EQ ((int) chord (0)[IDs::Velocity], 100);
    EXPECT_EQ ((int) chord (0)[IDs::NoteSpread], 0);
    EXPECT_FALSE (undo()->canUndo());

    panel->setParameterDrivenByInput (IDs::Velocity, true);
    EXPECT_TRUE (velocity.usesAlternateColour());
    velocity.setValue (40.0);
    EXPECT_EQ ((int) chord (0)[IDs::Velocity], 100) << "a driven dial edits nothing";

    // The chord machine reports the parameter's live value to the panel it found for its tree.
    ASSERT_NE (machine, nullptr);
    auto& parameter = *machine->getVelocityParameter();
    parameter.movementInputReceived (parameter.getCombination(), 0.75f);
    machine->deliverToEditors();
    // The dial stood at 40, so a reading above 80 can only have come from the parameter.
    EXPECT_NEAR (velocity.getValue(), parameter.getCurrentValue(), 0.5);
    EXPECT_GT (velocity.getValue(), 80.0);
    // The live value is for display only: the chord keeps its stored 100.
    EXPECT_EQ ((int) chord (0)[IDs::Velocity], 100);

    // Only velocity is marked as driven, so the spread dial still belongs to the chord and keeps
    // its 0.
    panel->parameterValueChanged (IDs::NoteSpread, 200.0f);
    EXPECT_EQ (spread.getValue(), 0.0) << "an undriven dial ignores live values";

    panel->setParameterDrivenByInput (IDs::Velocity, false);
    EXPECT_FALSE (velocity.usesAlternateColour());
    velocity.setValue (90.0);
    EXPECT_EQ ((int) chord (0)[IDs::Velocity], 90);

    // A chord index past the list: the dials keep what they show and edit no chord.
    panel->setChordIndex (20);
    // There is no chord to read, so the 90 stays on show, and the 10 set next must not land in the
    // chord edited before.
    EXPECT_EQ (velocity.getValue(), 90.0);
    velocity.setValue (10.0);
    EXPECT_EQ ((int) chord (0)[IDs::Velocity], 90);
    EXPECT_EQ (panel->getPanelTitle(), "Edit Chord");
}

TEST_F (ChordEditingPanelTest, LayoutPlacesKeyboardButtonsTranspositionAndDials)
{
    for (int note : { 60, 64, 67 })
        ChordMachine::addNoteToChord (chord (0), note);

    makePanel();
    using R = juce::Rectangle<int>;

    // The content area below the 23-pixel title strip, less 5 on every side: x 5-465, y 28-195.
    const std::pair<int, R> expected[] = {
        { selector, R (5, 28, 460, 70) },        { test, R (5, 108, 50, 20) },
        { clear, R (58, 108, 50, 20) },          { copy, R (5, 131, 50, 20) },
        { paste, R (58, 131, 50, 20) },          { semitoneLabel, R (345, 108, 60, 20) },
        { semitoneDown, R (412, 108, 25, 20) },  { semitoneUp, R (440, 108, 25, 20) },
        { octaveLabel, R (345, 131, 60, 20) },   { octaveDown, R (412, 131, 25, 20) },
        { octaveUp, R (440, 131, 25, 20) },      { velocityDial, R (118, 108, 70, 50) },
        { velocityLabel, R (118, 163, 70, 20) }, { spreadDial, R (188, 108, 90, 50) },
        { spreadLabel, R (188, 163, 90, 20) },
    };

    for (const auto& [index, bounds] : expected)
        EXPECT_EQ (child (index).getBounds(), bounds) << index;

    EXPECT_EQ (dynamic_cast<juce::Button&> (child (semitoneDown)).getButtonText(), "-1");
    EXPECT_EQ (dynamic_cast<juce::Label&> (child (spreadLabel)).getText(), "Note Spread");

    // Every caption is read whole in its place: none is cut short with an ellipsis.
    for (int index : { spreadLabel, velocityLabel, semitoneLabel, octaveLabel })
    {
        const auto& label = dynamic_cast<juce::Label&> (child (index));
        // The width left for text is the label's own width less its border on both sides.
        const auto room = label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth();
        EXPECT_LE (label.getFont().getStringWidthFloat (label.getText()), (float) room) << label.getText();
    }
    EXPECT_EQ (panel->getNoteSelector().getTooltip(), Tooltips::getTooltip (8));

    // Only for the saved picture; no check depends on the highlight.
    panel->getNoteSelector().setHighlightedNote (64);
    saveTestImage (renderComponent (*panel), "chord-editing-panel");
}
