/*
 * Tests the inspector page of a note matrix against a real arrangement tree. The fixture builds
 * one scene with one instrument and keeps that instrument's node, which the page and the tests
 * share, so a test can act on a control and read the node, or write the node and read the
 * controls. Fixture writes pass no undo manager, which lets the tests check that the page's edits
 * leave nothing to undo. Button clicks and other posted notifications take effect only once
 * messages are pumped, whereas changes to the tree's properties are checked at once.
 */
#include "core/Clock.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "model/MusicIDs.h"
#include "music/InstrumentKinds.h"
#include "music/NoteMatrix.h"
#include "outputs/OutputIDs.h"
#include "support/ArrangementManagerTest.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "support/TestGlove.h"
#include "ui/UserInterfaceServices.h"
#include "ui/music/InstrumentComponent.h"
#include "ui/music/MusicClipboards.h"
#include "ui/music/NoteMatrixInspectorComponent.h"

using namespace testing_support;

/** One arrangement with one scene holding a note matrix, and its inspector page at a size that shows its panels. */
class NoteMatrixPageTest : public ArrangementManagerTest
{
protected:
    void SetUp() override
    {
        ArrangementManagerTest::SetUp();
        // The instrument kinds are added before an instrument is created from them below.
        addMusicTools (arrangements().getInstrumentKinds());

        bindArrangements (1, 1);
        Scene::createInstrument (arrangementNode().getChild (0), 1, nullptr);
        settle();
        // A ValueTree is a handle to shared data, so this is the very node the page edits and not
        // a copy of it.
        matrixTree = arrangementNode().getChild (0).getChildWithName (IDs::INSTRUMENTLIST).getChild (0);
    }

    void TearDown() override
    {
        // The page was built on the engine and this node, so it goes before the base fixture is
        // torn down.
        page = nullptr;
        settle();
        ArrangementManagerTest::TearDown();
    }

    // Returns the engine's own list by reference, so a test sees at once what Copy or a
    // transposition has put there.
    std::vector<MusicClipboards::Note>& noteClipboard()
    {
        return UserInterfaceServices::serviceOf<MusicClipboards> (*engine)->notes;
    }

    // Builds the page from the tree as it stands, so notes added beforehand test the first reading
    // and later changes test its updates. A second call would destroy the page from the first.
    NoteMatrixInspectorComponent& makePage()
    {
        page = std::make_unique<NoteMatrixInspectorComponent> (*engine, matrixTree, signalMonitor());
        page->setSize (1600, 420);
        pumpMessages(); // the view chooser's first choice, the edit panel's attachment
        return *page;
    }

    // An index outside the list gives an invalid tree, on which further lookups yield nothing
    // instead of crashing.
    juce::ValueTree melody (int index) { return matrixTree.getChildWithName (IDs::MELODYLIST).getChild (index); }

    // Finds a parameter's node by its stored id; an invalid tree comes back when none matches.
    juce::ValueTree parameter (const juce::Identifier& id)
    {
        for (const auto& p : matrixTree.getChildWithName (IDs::INSTRUMENTPARAMETERS))
            if (p[IDs::parameterId].toString() == id.toString())
                return p;

        return {};
    }

    /** The melody's notes in child order. */
    juce::Array<int> notesOf (int index)
    {
        juce::Array<int> notes;

        // A melody without a NOTES child gives an invalid tree here, so the loop does not run and
        // the result is empty.
        for (const auto& note : melody (index).getChildWithName (IDs::NOTES))
            notes.add ((int) note[IDs::NoteNumber]);

        return notes;
    }

    // Uses the same child order as notesOf, so equal positions in the two arrays belong to the
    // same note.
    juce::Array<juce::int64> creationTimesOf (int index)
    {
        juce::Array<juce::int64> times;

        for (const auto& note : melody (index).getChildWithName (IDs::NOTES))
            times.add ((juce::int64) note[IDs::CreationTimeMs]);

        return times;
    }

    // Writes straight to the tree, past the editor, so that a test can choose the creation time.
    // Small, unequal times such as 111 and 222 then show whether a paste keeps them. The NOTES
    // child is made on first use.
    void addNote (int melodyIndex, int note, juce::int64 createdMs)
    {
        melody (melodyIndex)
            .getOrCreateChildWithName (IDs::NOTES, nullptr)
            .appendChild (
                juce::ValueTree (IDs::NOTE, { { IDs::NoteNumber, note }, { IDs::CreationTimeMs, createdMs } }),
                nullptr);
    }

    /** Which of the page's panels show, as "inputs N", "range N" or the panel's title. */
    juce::StringArray shownPanels()
    {
        juce::StringArray shown;

        // Follows the order of the panel list, so the joined strings in the tests check the
        // panels' order as well as their visibility.
        for (const auto& panel : page->getPanelList())
        {
            if (! panel->isVisible())
                continue;

            auto name = panel->getPanelTitle();

            // A title cannot tell one melody's panel from another's, so these panels are named by
            // their position among the twelve. Both vectors must hold at least twelve entries, as
            // the index is not checked.
            for (int i = 0; i < 12; ++i)
            {
                if (panel == page->getMelodyInputPanels()[(size_t) i])
                    name = "inputs " + juce::String (i);
                if (panel == page->getMelodyRangePanels()[(size_t) i])
                    name = "range " + juce::String (i);
            }

            shown.add (name);
        }

        return shown;
    }

    juce::ValueTree matrixTree;
    std::unique_ptr<NoteMatrixInspectorComponent> page;
};

// Changes the current melody through a button, then through the tree, and expects the panels, the
// buttons and the editor to agree each time.
TEST_F (NoteMatrixPageTest, TheCurrentMelodysPanelsShowAndFollowTheMelodyButtons)
{
    auto& p = makePage();
    ASSERT_EQ (p.getMelodyInputPanels().size(), 12u);
    EXPECT_EQ (p.getPanelList().size(), 24u + 4u + 2u) << "melodies, two parameters' pairs, selection and editor";
    // Each melody's two panels are neighbours in the list: inputs 0 is followed by range 0.
    EXPECT_EQ (p.getPanelList()[1], p.getMelodyRangePanels()[0]);
    EXPECT_EQ (p.getMelodyRangePanels()[0]->getPanelTitle(), "Range");
    EXPECT_EQ (shownPanels().joinIntoString ("|"), "inputs 0|range 0|Melody|Edit");
    EXPECT_EQ (p.getSelectionPanel().getWidth(), 100);
    EXPECT_EQ (p.getEditPanel().getWidth(), 500);

    // triggerClick only posts the click, so the property has its old value until messages are
    // pumped.
    p.getSelectionPanel().getMelodyButton (4).triggerClick();
    pumpMessages();
    EXPECT_EQ ((int) matrixTree[IDs::CurrentMelody], 4) << "button \"5\" chooses melody 4";
    EXPECT_EQ (p.getCurrentMelody(), 4);
    EXPECT_EQ (shownPanels().joinIntoString ("|"), "inputs 4|range 4|Melody|Edit");
    // Tree equality means the same node, not equal contents, so another melody that is just as
    // empty would not pass.
    EXPECT_EQ (p.getEditPanel().getMelody(), melody (4));

    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (p.getSelectionPanel().getMelodyButton (i).isSelected, i == 4) << i;

    // Set by any other means, the same.
    matrixTree.setProperty (IDs::CurrentMelody, 7, nullptr);
    // No messages are pumped here: the page must follow the property within the setProperty call
    // itself.
    EXPECT_EQ (shownPanels().joinIntoString ("|"), "inputs 7|range 7|Melody|Edit");
    EXPECT_TRUE (p.getSelectionPanel().getMelodyButton (7).isSelected);
    EXPECT_FALSE (p.getSelectionPanel().getMelodyButton (4).isSelected);

    // No such melody: no melody panels, and the editor stays where it was.
    matrixTree.setProperty (IDs::CurrentMelody, 12, nullptr);
    EXPECT_EQ (shownPanels().joinIntoString ("|"), "Melody|Edit");
    EXPECT_EQ (p.getEditPanel().getMelody(), melody (7));

    matrixTree.setProperty (IDs::CurrentMelody, 7, nullptr);
    // Synchronous notification runs the chooser's handler before the call returns. Views 2 and 3
    // replace the melody panels, selection and editor with one parameter's pair, and view 1 brings
    // back those of melody 7.
    p.getViewChooser().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (shownPanels().joinIntoString ("|"), "Inputs (Velocity)|Velocity");
    p.getViewChooser().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (shownPanels().joinIntoString ("|"), "Inputs (Note Length)|Note Length");
    p.getViewChooser().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (shownPanels().joinIntoString ("|"), "inputs 7|range 7|Melody|Edit");

    saveTestImage (renderComponent (p), "NoteMatrixInspector");
}

TEST_F (NoteMatrixPageTest, AnEmptyMelodysNumberIsDimmedAndItsButtonsSitInTwoColumns)
{
    // Added before the page exists, so button 2 shows the state read at construction, while button
    // 3 below shows live updates.
    addNote (2, 60, 1);
    auto& p = makePage();
    auto& selection = p.getSelectionPanel();

    EXPECT_TRUE (selection.getMelodyButton (3).hasEmptyText);
    EXPECT_FALSE (selection.getMelodyButton (2).hasEmptyText);
    EXPECT_EQ (selection.getMelodyButton (4).getButtonText(), "5");
    EXPECT_TRUE (selection.getMelodyButton (4).getTooltip().isEmpty()) << "melody buttons carry no tooltip";

    // A note added in the editor lights the number; clearing the melody dims it again.
    matrixTree.setProperty (IDs::CurrentMelody, 3, nullptr);
    // Switching a note on in the editor's keyboard state has the effect of clicking its key: the
    // editor hears it and adds the note to the current melody.
    p.getEditPanel().getKeyboardState().noteOn (1, 62, 1.0f);
    EXPECT_EQ (notesOf (3), juce::Array<int> ({ 62 }));
    EXPECT_FALSE (selection.getMelodyButton (3).hasEmptyText);
    // Reports a note-off for the held 62, which removes it from the melody and leaves the melody
    // empty.
    p.getEditPanel().getKeyboardState().allNotesOff (1);
    EXPECT_TRUE (selection.getMelodyButton (3).hasEmptyText);

    // At its width of 100: two columns of 35, even melodies on the left.
    const auto content = selection.getContentArea().reduced (10);
    const auto& first = selection.getMelodyButton (0).getBounds();
    EXPECT_EQ (first.getX(), content.getX());
    EXPECT_EQ (first.getWidth(), 35);
    EXPECT_EQ (selection.getMelodyButton (1).getX(), content.getX() + 45);
    EXPECT_EQ (selection.getMelodyButton (1).getWidth(), 35);
    EXPECT_EQ (selection.getMelodyButton (2).getY(), first.getBottom() + 10);
    // Six rows have five gaps of 10 between them, so 50 is taken off before the division.
    // Whole-number division can leave up to five pixels unused at the bottom.
    EXPECT_EQ (first.getHeight(), (content.getHeight() - 50) / 6);
}

TEST_F (NoteMatrixPageTest, HeaderTogglesAndChoosersWriteTheNodeWithoutUndo)
{
    // Empties the history first, so the canUndo check below can only be failed by something done
    // in this test.
    undo()->clearUndoHistory();
    auto& p = makePage();
    // The starting values are read and not assumed: the test asks for the opposite of each,
    // whatever the defaults are.
    const auto retrigger = (bool) matrixTree[IDs::RetriggerNotesWithQualifiers];
    const auto endNotes = (bool) matrixTree[IDs::EndNotesUponSceneSwitch];

    p.getRetriggerButton().triggerClick();
    p.getEndNotesButton().triggerClick();
    // The box also notifies later by default, so the single pump below delivers this choice
    // together with both clicks.
    p.getChannelBox().setSelectedId (3);
    pumpMessages();
    EXPECT_EQ ((bool) matrixTree[IDs::RetriggerNotesWithQualifiers], ! retrigger);
    EXPECT_EQ ((bool) matrixTree[IDs::EndNotesUponSceneSwitch], ! endNotes);
    EXPECT_EQ ((int) matrixTree[IDs::MidiChannel], 3);
    EXPECT_EQ (p.getRetriggerButton().getButtonText(), "Re-trigger Notes");
    EXPECT_EQ (p.getTitleTextBox().getTooltip(), "Click to change the name of this Note Matrix");
    EXPECT_TRUE (p.isSoloButtonShown());
    EXPECT_FALSE (undo()->canUndo());

    // Widths from both ends of the row.
    EXPECT_EQ (p.getPortBox().getWidth(), 110);
    EXPECT_EQ (p.getToPortLabel().getRight(), p.getPortBox().getX());
    EXPECT_EQ (p.getToPortLabel().getWidth(), 45);
    EXPECT_EQ (p.getChannelBox().getRight(), p.getToPortLabel().getX());
    EXPECT_EQ (p.getChannelBox().getWidth(), 110);
    EXPECT_EQ (p.getViewChooser().getX(), p.getTitleTextBox().getRight() + 3 + 5);
    EXPECT_EQ (p.getEndNotesButton().getX(), p.getViewChooser().getRight() + 10);
    // The end-notes button is square, so its width follows the row's height; the re-trigger button
    // shares that height but has a fixed width of 100.
    EXPECT_EQ (p.getEndNotesButton().getWidth(), p.getEndNotesButton().getHeight());
    EXPECT_EQ (p.getRetriggerButton().getBounds(),
               p.getEndNotesButton().getBounds().withX (p.getEndNotesButton().getRight() + 10).withWidth (100));
}

TEST_F (NoteMatrixPageTest, ADropGoesToTheCurrentMelody)
{
    // The kinds must be known to the device manager before a device is created from such a node.
    TestGlove::registerKinds (engine->devices());
    auto node = TestGlove::makeNode (TestGlove::type);
    // This id ties the drop below to the device: the dropped description carries the same 12345.
    node.setProperty (IDs::DeviceUniqueId, 12345, nullptr);
    auto glove = manager().createDevice (node);
    ASSERT_NE (glove, nullptr);

    auto& p = makePage();
    matrixTree.setProperty (IDs::CurrentMelody, 2, nullptr);
    // There is no source component and the position is the origin, so only CurrentMelody can send
    // the input to melody 2. Melody 0 is checked to catch a drop that ignores the choice.
    p.itemDropped ({ juce::Array<juce::var> { "DeviceInput", 12345, 3, "Roll", -1 }, nullptr, {} });

    EXPECT_EQ (melody (2).getChildWithName (IDs::INPUTCOMBINATION).getNumChildren(), 1);
    EXPECT_EQ (melody (0).getChildWithName (IDs::INPUTCOMBINATION).getNumChildren(), 0);
    // Lets go of the device while the engine and its manager are still there.
    glove = nullptr;
}

TEST_F (NoteMatrixPageTest, TheTileOfANoteMatrixMakesThisPage)
{
    // The tile is handed only the engine and the node, so the kind of page has to follow from
    // these. The cast gives null for any other component, as well as for none.
    InstrumentComponent tile (*engine, matrixTree);
    auto created = tile.createInspectorComponent();
    EXPECT_NE (dynamic_cast<NoteMatrixInspectorComponent*> (created.get()), nullptr);
}

//==============================================================================
TEST_F (NoteMatrixPageTest, EditPanelControlsTakeTheirPlacesAtWidth500)
{
    auto& edit = makePage().getEditPanel();
    ASSERT_EQ (edit.getWidth(), 500);
    // Heights are counted from the content area, so a change in the height of the panel's title
    // does not upset the numbers below.
    const auto top = edit.getContentArea().getY() + 5;

    // The keyboard fills the panel except for 5 on either side: 500 - 10 is 490.
    EXPECT_EQ (edit.getKeyboard().getBounds(), juce::Rectangle<int> (5, top, 490, 70));
    EXPECT_EQ (edit.getSemitoneLabel().getBounds(), juce::Rectangle<int> (375, top + 80, 60, 20));
    EXPECT_EQ (edit.getSemitoneDownButton().getBounds(), juce::Rectangle<int> (442, top + 80, 25, 20));
    // Ends at 495, which keeps the right margin of 5. The down button ends at 467, leaving a gap
    // of 3, and the octave row sits 23 lower: a height of 20 and the same gap.
    EXPECT_EQ (edit.getSemitoneUpButton().getBounds(), juce::Rectangle<int> (470, top + 80, 25, 20));
    EXPECT_EQ (edit.getOctaveDownButton().getBounds(), juce::Rectangle<int> (442, top + 103, 25, 20));
    EXPECT_EQ (edit.getOctaveUpButton().getX(), 470);
    EXPECT_EQ (edit.getVelocityDial().getBounds(), juce::Rectangle<int> (305, top + 80, 70, 50));
    EXPECT_EQ (edit.getVelocityLabel().getBounds(), juce::Rectangle<int> (305, top + 135, 70, 20));
    EXPECT_EQ (edit.getNoteOrderBox().getBounds(), juce::Rectangle<int> (5, top + 80, 200, 20));
    EXPECT_EQ (edit.getNoteLengthLabel().getBounds(), juce::Rectangle<int> (5, top + 110, 100, 20));
    EXPECT_EQ (edit.getNoteLengthBox().getBounds(), juce::Rectangle<int> (105, top + 110, 60, 20));

    // Every caption is read whole in its place: none is cut short with an ellipsis.
    for (juce::Label* label :
         { &edit.getSemitoneLabel(), &edit.getOctaveLabel(), &edit.getVelocityLabel(), &edit.getNoteLengthLabel() })
    {
        // The text has only the label's width less its border. JUCE may squeeze a caption down to
        // the label's minimum scale before shortening it: at 0.7, a text 80 wide needs 56. A scale
        // of 0 stands for the default and is counted as 1, so no squeezing is allowed for.
        const auto room = label->getBorderSize().subtractedFrom (label->getLocalBounds()).getWidth();
        const auto narrowest = label->getMinimumHorizontalScale() > 0.0f ? label->getMinimumHorizontalScale() : 1.0f;
        EXPECT_LE (label->getFont().getStringWidthFloat (label->getText()) * narrowest, (float) room)
            << label->getText();
    }

    // The bottom row is measured from the panel's lower edge: a height of 20 and a margin of 5.
    const auto bottom = edit.getHeight() - 5 - 20;
    EXPECT_EQ (edit.getClearButton().getBounds(), juce::Rectangle<int> (5, bottom, 50, 20));
    // Each button is 50 wide with a gap of 3, so the row runs 5, 58, 111, 164.
    EXPECT_EQ (edit.getTestButton().getX(), 58);
    EXPECT_EQ (edit.getCopyButton().getX(), 111);
    EXPECT_EQ (edit.getPasteButton().getX(), 164);

    EXPECT_EQ (edit.getNoteOrderBox().getNumItems(), 5);
    // Items are indexed from 0 but their ids start at 1, so index 4 is the fifth item. The id
    // itself is what the melody stores, as the next steps show in both directions.
    EXPECT_EQ (edit.getNoteOrderBox().getItemText (4), "Order notes randomly");
    edit.getNoteOrderBox().setSelectedId (3);
    pumpMessages();
    EXPECT_EQ ((int) melody (0)[IDs::NoteOrder], 3);
    melody (0).setProperty (IDs::NoteOrder, 5, nullptr);
    pumpMessages();
    EXPECT_EQ (edit.getNoteOrderBox().getSelectedId(), 5);

    saveTestImage (renderComponent (edit), "NoteMatrixEditPanel");
}

TEST_F (NoteMatrixPageTest, AKeyClickAddsANoteStampedNowAndASecondRemovesIt)
{
    auto& edit = makePage().getEditPanel();
    // Compared exactly with the note's stamp, so the editor must take its time from the fixture's
    // clock.
    const auto now = clock.currentTimeMillis();

    edit.getKeyboardState().noteOn (1, 65, 1.0f);
    EXPECT_EQ (notesOf (0), juce::Array<int> ({ 65 }));
    EXPECT_EQ (creationTimesOf (0), juce::Array<juce::int64> ({ now }));
    // The selector reports a second click on a lit key as a note-off, so that is what has to
    // remove the note.
    edit.getKeyboardState().noteOff (1, 65, 0.0f);
    EXPECT_TRUE (notesOf (0).isEmpty());
    EXPECT_FALSE (undo()->canUndo());
}

TEST_F (NoteMatrixPageTest, PasteReplacesTheNotesWithTheirCreationTimesAndAnEmptyCopyPastesNothing)
{
    // 64 comes before 60 on purpose: a paste that sorted the notes would not give back this order.
    addNote (0, 64, 111);
    addNote (0, 60, 222);
    addNote (1, 70, 333);
    auto& p = makePage();
    auto& edit = p.getEditPanel();

    // Nothing copied: Paste leaves the melody as it is.
    matrixTree.setProperty (IDs::CurrentMelody, 1, nullptr);
    edit.getPasteButton().triggerClick();
    pumpMessages();
    EXPECT_EQ (notesOf (1), juce::Array<int> ({ 70 }));

    matrixTree.setProperty (IDs::CurrentMelody, 0, nullptr);
    edit.getCopyButton().triggerClick();
    pumpMessages();
    matrixTree.setProperty (IDs::CurrentMelody, 1, nullptr);
    edit.getPasteButton().triggerClick();
    pumpMessages();
    EXPECT_EQ (notesOf (1), juce::Array<int> ({ 64, 60 }));
    // Reloading the keyboard after a paste switches keys on, yet the times stay 111 and 222: those
    // changes must not be taken for new clicks and stamped again.
    EXPECT_EQ (creationTimesOf (1), juce::Array<juce::int64> ({ 111, 222 }));
    EXPECT_TRUE (edit.getKeyboardState().isNoteOn (1, 60));
    // 70 belonged to the replaced notes, so its key has to go dark as well.
    EXPECT_FALSE (edit.getKeyboardState().isNoteOn (1, 70));

    // Copy of an empty melody empties the clipboard: a paste then clears nothing.
    matrixTree.setProperty (IDs::CurrentMelody, 5, nullptr);
    edit.getCopyButton().triggerClick();
    pumpMessages();
    EXPECT_TRUE (noteClipboard().empty());
    matrixTree.setProperty (IDs::CurrentMelody, 1, nullptr);
    edit.getPasteButton().triggerClick();
    pumpMessages();
    EXPECT_EQ (notesOf (1), juce::Array<int> ({ 64, 60 }));
}

// Follows the clipboard through each shift: the melody is copied first, then pasted with the
// offset, so the clipboard holds the notes as they were just before the latest shift.
TEST_F (NoteMatrixPageTest, TranspositionIsCopyThenPasteWithTheOffset)
{
    addNote (0, 120, 5);
    addNote (0, 60, 6);
    auto& edit = makePage().getEditPanel();

    // 60 + 12 gives 72, but 120 + 12 gives 132, beyond the highest MIDI note, 127.
    edit.getOctaveUpButton().triggerClick();
    pumpMessages();
    EXPECT_EQ (notesOf (0), juce::Array<int> ({ 72 })) << "132 is no note: dropped";
    EXPECT_EQ (creationTimesOf (0), juce::Array<juce::int64> ({ 6 }));
    ASSERT_EQ (noteClipboard().size(), 2u) << "the clipboard keeps the notes before the shift";
    EXPECT_EQ (noteClipboard()[0].noteNumber, 120);

    // This shift copies afresh, so the clipboard now holds only 72 and the 120 is lost from it
    // too.
    edit.getOctaveDownButton().triggerClick();
    pumpMessages();
    EXPECT_EQ (notesOf (0), juce::Array<int> ({ 60 })) << "the dropped note does not come back";

    // The steps run 60, 61, 62, 61. Messages are pumped after each click because every shift must
    // start from the result of the one before.
    for (auto* button : { &edit.getSemitoneUpButton(), &edit.getSemitoneUpButton(), &edit.getSemitoneDownButton() })
    {
        button->triggerClick();
        pumpMessages();
    }

    EXPECT_EQ (notesOf (0), juce::Array<int> ({ 61 }));
    EXPECT_TRUE (edit.getKeyboardState().isNoteOn (1, 61));

    // The last shift, from 62 down to 61, copied 62 beforehand, so that is what Paste restores.
    edit.getPasteButton().triggerClick();
    pumpMessages();
    EXPECT_EQ (notesOf (0), juce::Array<int> ({ 62 })) << "Paste gives back the notes before the last shift";
}

TEST_F (NoteMatrixPageTest, ClearAsksAndOnlyOkRemovesTheNotes)
{
    addNote (0, 60, 1);
    addNote (0, 67, 2);
    auto& edit = makePage().getEditPanel();

    // The click only asks. The notes are touched after an answer, and each further click has to
    // ask again.
    edit.getClearButton().triggerClick();
    pumpMessages();
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Clear Notes");
    EXPECT_EQ (alerts.shown[0].message, "Are you sure you want to remove all the notes from this melody?");
    EXPECT_EQ (alerts.shown[0].icon, AlertSpec::Icon::none);
    ASSERT_TRUE (alerts.answer ("Cancel"));
    EXPECT_EQ (notesOf (0), juce::Array<int> ({ 60, 67 }));

    edit.getClearButton().triggerClick();
    pumpMessages();
    ASSERT_TRUE (alerts.answer ("OK"));
    EXPECT_TRUE (notesOf (0).isEmpty());
}

TEST_F (NoteMatrixPageTest, DrivenParametersShowTheirLiveValuesAndWriteNothing)
{
    // The melody's own values differ from the live ones sent later, so each check shows which of
    // the two is on display.
    melody (0).setProperty (IDs::Velocity, 90, nullptr);
    melody (0).setProperty (IDs::NoteLengthInMs, 1000, nullptr);
    auto& p = makePage();
    auto& edit = p.getEditPanel();
    ASSERT_TRUE (edit.isAttached());
    pumpMessages();
    EXPECT_EQ (edit.getVelocityDial().getValue(), 90.0);

    // These are the inputs of the matrix's parameters, not of the melody. While such a list has an
    // input, its parameter counts as driven and live reports take over the display.
    auto velocityInputs = parameter (IDs::Velocity).getChildWithName (IDs::INPUTCOMBINATION);
    auto lengthInputs = parameter (IDs::NoteLength).getChildWithName (IDs::INPUTCOMBINATION);
    InputCombination::addInputToTree (engine->devices(), velocityInputs, 12345, TestGlove::type.toString(), "Roll", 3);
    InputCombination::addInputToTree (engine->devices(), lengthInputs, 12345, TestGlove::type.toString(), "Pitch", 3);

    // The callback is called directly, in place of a running engine. The controls are read only
    // after messages are pumped.
    edit.parameterValueChanged (IDs::NoteLength, 250.9f);
    edit.parameterValueChanged (IDs::Velocity, 33.0f);
    pumpMessages();
    // 250.9 is cut to 250, where rounding would give 251.
    EXPECT_EQ ((int) edit.getNoteLengthBox().value.getValue(), 250) << "toward zero";
    EXPECT_EQ (edit.getVelocityDial().getValue(), 33.0);
    EXPECT_EQ ((int) melody (0)[IDs::Velocity], 90) << "the live value writes nothing";
    EXPECT_EQ ((int) melody (0)[IDs::NoteLengthInMs], 1000);

    // With its inputs gone, a parameter is no longer driven, so the controls must return to the
    // melody's 90 and 1000, which the live values never overwrote.
    velocityInputs.removeAllChildren (nullptr);
    lengthInputs.removeAllChildren (nullptr);
    pumpMessages();
    EXPECT_EQ (edit.getVelocityDial().getValue(), 90.0) << "the melody's own velocity again";
    EXPECT_EQ ((int) edit.getNoteLengthBox().value.getValue(), 1000);
    edit.parameterValueChanged (IDs::Velocity, 10.0f);
    pumpMessages();
    EXPECT_EQ (edit.getVelocityDial().getValue(), 90.0) << "undriven, reports are ignored";
}
