/*
 * Builds the arrangement manager's table over a fake MIDI port and checks its cells, the learning
 * of MIDI assignments and the reordering of rows by dragging. A double-click arms a cell; the next
 * usable message played into the port is stored in the arrangement's node as
 * "name;kind;channel;number", and from then on a matching message switches to that arrangement.
 * Most checks read both the stored property and the cell's text, since the text is derived from
 * the property. Changes arrive through the message loop, so the helpers and tests call settle
 * before looking at the result.
 */
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "outputs/KorvelMidiControl.h"
#include "support/ArrangementManagerTest.h"
#include "support/ComponentImages.h"
#include "support/FakeMidiInputPorts.h"
#include "ui/look/Labels.h"
#include "ui/scene/ArrangementManagerComponent.h"
#include "ui/scene/AssociatedFileListComponent.h"
#include "ui/scene/AutoLoadAssociatedFilesButton.h"
#include "ui/scene/MIDIAssignComponent.h"

namespace
{
/**
    The manager's table over arrangements A, B, C, with MIDI inputs that the
    test plays into through the program's MIDI remote control.
*/
class ArrangementManagerComponentTest : public ArrangementManagerTest
{
protected:
    // The order matters: the fake ports are in place before the base class sets up, the controller
    // is plugged in before the MIDI control exists, and one scan interval then passes so that the
    // control finds it. Without that scan the played messages would reach nobody.
    void SetUp() override
    {
        platformSeams.set<MidiInputPorts> (&inputs);
        ArrangementManagerTest::SetUp();
        bindArrangements (3, 1);
        settle();
        inputs.plug ("Pad Controller");
        control = std::make_unique<KorvelMidiControl> (*engine);
        advance (KorvelMidiControl::scanIntervalMs);
        component = std::make_unique<ArrangementManagerComponent> (*engine);
        settle();
    }

    void TearDown() override
    {
        // The component and the control both refer to the engine, so they go before the base class
        // tears down.
        component.reset();
        control.reset();
        ArrangementManagerTest::TearDown();
    }

    // Looks the cell up on each call, because the table may replace its cell components when it
    // refreshes. The result is null for a row that is not on screen or a cell of another type.
    MIDIAssignComponent* midiCell (int row)
    {
        return dynamic_cast<MIDIAssignComponent*> (
            component->getTable().getCellComponent (ArrangementManagerComponent::midiColumn, row));
    }

    void doubleClick (juce::Component& c)
    {
        const auto centre = c.getLocalBounds().getCentre().toFloat();
        c.mouseDoubleClick (testing_support::mouseEventOn (c, centre, {}, 2));
    }

    void play (const juce::MidiMessage& message, const juce::String& input = "Pad Controller")
    {
        inputs.play (input, message);
        settle();
    }

    juce::String assignment (int row) { return managerNode.getChild (row)[IDs::MidiAssignment].toString(); }

    FakeMidiInputPorts inputs;
    std::unique_ptr<KorvelMidiControl> control;
    std::unique_ptr<ArrangementManagerComponent> component;
};

// The pair differs in value alone, 0 and 64. An assignment stores no value, so both messages match
// the same one.
const auto cc20Off = juce::MidiMessage::controllerEvent (2, 20, 0);
const auto cc20On = juce::MidiMessage::controllerEvent (2, 20, 64);
} // namespace

TEST_F (ArrangementManagerComponentTest, TheTableHasARowPerArrangementWithItsCells)
{
    EXPECT_EQ (component->getBounds(), juce::Rectangle<int> (0, 0, 700, 600));
    // Margins of 16 at the left, right and bottom: 700 - 32 = 668 wide, and 39 + 545 = 584 = 600 -
    // 16.
    EXPECT_EQ (component->getTable().getBounds(), juce::Rectangle<int> (16, 39, 668, 545));
    EXPECT_EQ (component->getNumRows(), 3);

    auto& header = component->getTable().getHeader();
    ASSERT_EQ (header.getNumColumns (true), 5);
    const juce::StringArray titles { "", "Name", "MIDI", "Associated Files", "Auto-load" };
    const int widths[] = { 50, 160, 160, 200, 60 };

    for (int i = 0; i < 5; ++i)
    {
        // Column ids start at 1, hence i + 1; a JUCE table header does not accept 0 as an id.
        EXPECT_EQ (header.getColumnName (i + 1), titles[i]);
        EXPECT_EQ (header.getColumnWidth (i + 1), widths[i]);
    }

    // The paths are separated by semicolons. The label shows the first one's file name and counts
    // the others, so three paths give "+2 others".
    managerNode.getChild (1).setProperty (IDs::AssociatedProjectFileList, "/a/intro.txt;/a/b.txt;/a/c.txt", nullptr);
    component->getTable().updateContent();
    auto& table = component->getTable();
    auto* name = dynamic_cast<PanelLabel*> (table.getCellComponent (ArrangementManagerComponent::nameColumn, 1));
    ASSERT_NE (name, nullptr);
    EXPECT_EQ (name->getText(), "B");
    auto* files = dynamic_cast<AssociatedFileListComponent*> (
        table.getCellComponent (ArrangementManagerComponent::filesColumn, 1));
    ASSERT_NE (files, nullptr);
    EXPECT_EQ (files->getLabel().getText(), "intro.txt (+2 others)");
    EXPECT_NE (dynamic_cast<AutoLoadAssociatedFilesButton*> (
                   table.getCellComponent (ArrangementManagerComponent::autoLoadColumn, 2)),
               nullptr);

    // Editing the name renames at once.
    name->showEditor();
    ASSERT_NE (name->getCurrentTextEditor(), nullptr);
    name->getCurrentTextEditor()->setText ("Chorus");
    // false keeps the typed text; true would discard it and leave the name "B".
    name->hideEditor (false);
    EXPECT_EQ (managerNode.getChild (1)[IDs::Name].toString(), "Chorus");

    testing_support::saveTestImage (testing_support::renderComponent (*component), "arrangement-manager");
}

TEST_F (ArrangementManagerComponentTest, DoubleClickLearnsTheNextMessageAndItsValueSwitchesLater)
{
    ASSERT_NE (midiCell (0), nullptr);
    EXPECT_EQ (midiCell (0)->getDisplayText(), "Double-click to assign");

    doubleClick (*midiCell (0));
    EXPECT_EQ (midiCell (0)->getDisplayText(), "Listening for MIDI...");

    // Messages that cannot become an assignment leave the cell listening.
    play (juce::MidiMessage::noteOff (2, 60));
    // A note-on with velocity 0 counts as a note-off in MIDI, so it must not be learned either.
    play (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 0));
    play (juce::MidiMessage::pitchWheel (2, 100));
    EXPECT_EQ (midiCell (0)->getState(), MIDIAssignComponent::listening);
    EXPECT_EQ (assignment (0), "");

    play (cc20Off);
    // Kind 2 is a controller, here on channel 2 with number 20. The value plays no part in
    // learning, so a controller at 0 can be learned although it will not switch.
    EXPECT_EQ (assignment (0), "Pad Controller;2;2;20");
    EXPECT_EQ (midiCell (0)->getState(), MIDIAssignComponent::idle);
    EXPECT_EQ (midiCell (0)->getDisplayText(), "Pad Controller | CC | 2 | 20");

    // Leaves arrangement 0 first; otherwise switching to it could not be seen.
    arrangements().setCurrentArrangement (1);
    settle();
    play (cc20Off);
    EXPECT_EQ (currentArrangement(), 1) << "a controller at 0 does not switch";
    play (cc20On);
    EXPECT_EQ (currentArrangement(), 0);
}

TEST_F (ArrangementManagerComponentTest, LearningAMessageInUseMovesItAndSaysSo)
{
    doubleClick (*midiCell (0));
    play (cc20On);
    ASSERT_EQ (assignment (0), "Pad Controller;2;2;20");

    // A is armed again although it already has an assignment, so disarming it has to bring back
    // that text and not the prompt.
    doubleClick (*midiCell (0));
    doubleClick (*midiCell (1));
    EXPECT_EQ (midiCell (0)->getState(), MIDIAssignComponent::idle) << "arming B disarms A";
    EXPECT_EQ (midiCell (0)->getDisplayText(), "Pad Controller | CC | 2 | 20");
    EXPECT_EQ (midiCell (1)->getDisplayText(), "Listening for MIDI...");

    // One message belongs to one arrangement: B takes it, A loses it, and an alert tells the user.
    play (cc20On);
    EXPECT_EQ (assignment (1), "Pad Controller;2;2;20");
    EXPECT_EQ (assignment (0), "");
    EXPECT_EQ (midiCell (0)->getDisplayText(), "Double-click to assign");
    ASSERT_FALSE (alerts.shown.empty());
    EXPECT_EQ (alerts.shown.back().title, "Midi Message Used Twice");

    midiCell (1)->removeAssignment();
    EXPECT_EQ (assignment (1), "");
    EXPECT_EQ (midiCell (1)->getDisplayText(), "Double-click to assign");
}

TEST_F (ArrangementManagerComponentTest, ClosingTheManagerWhileListeningLeavesNothingArmed)
{
    // C answers to this very note, so the test can tell the outcomes apart: an A still armed would
    // learn it, while a control back in normal use switches to C, index 2.
    managerNode.getChild (2).setProperty (IDs::MidiAssignment, "Pad Controller;1;1;60", nullptr);
    settle();
    doubleClick (*midiCell (0));
    component.reset();

    play (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90));
    EXPECT_EQ (assignment (0), "");
    EXPECT_EQ (currentArrangement(), 2);
}

TEST (MIDIAssignComponent, AssignmentsReadAsNameKindChannelAndNumber)
{
    // Kinds 1, 2 and 3 read as NOTE, CC and PC, and 7 as "Undefined". The 30-character name is cut
    // to 21 characters and three dots, 24 in all, while the name of exactly 24 stays whole. A text
    // with three fields counts as no assignment.
    const struct
    {
        const char* stored;
        const char* shown;
    } cases[] = {
        { "Pad Controller;2;2;20", "Pad Controller | CC | 2 | 20" },
        { "Keys;1;16;60", "Keys | NOTE | 16 | 60" },
        { "Keys;3;1;5", "Keys | PC | 1 | 5" },
        { "Keys;7;1;5", "Keys | Undefined | 1 | 5" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234;2;1;1", "ABCDEFGHIJKLMNOPQRSTU... | CC | 1 | 1" },
        { "ABCDEFGHIJKLMNOPQRSTUVWX;2;1;1", "ABCDEFGHIJKLMNOPQRSTUVWX | CC | 1 | 1" },
        { "Keys;2;1", "Double-click to assign" },
        { "", "Double-click to assign" },
    };

    KorvelEngine engine;

    for (const auto& c : cases)
    {
        juce::ValueTree arrangement (IDs::ARRANGEMENT, { { IDs::MidiAssignment, c.stored } });
        MIDIAssignComponent cell (engine, arrangement);
        EXPECT_EQ (cell.getDisplayText(), c.shown) << c.stored;
    }
}

TEST_F (ArrangementManagerComponentTest, DraggingAHandleOntoARowMovesTheArrangementAndKeepsTheCurrentOne)
{
    arrangements().setCurrentArrangement (1);
    settle();
    auto& table = component->getTable();
    const auto rowHeight = table.getRowHeight();
    // Gives a point 2 pixels below a row's top edge, in the component's coordinates, which is why
    // the table's own position and the header's height are added.
    const auto rowY = [&] (int row) { return table.getY() + table.getHeader().getHeight() + row * rowHeight + 2; };

    EXPECT_EQ (component->getRowForDropAt (rowY (2)), 2);
    EXPECT_EQ (component->getRowForDropAt (rowY (0) - rowHeight / 2), 0) << "less than a row above the first";
    // There are three rows, so row 3 lies below the last one and gives -1, meaning no target.
    EXPECT_EQ (component->getRowForDropAt (rowY (3)), -1);

    table.selectRow (0);
    EXPECT_EQ ((int) component->getDragSourceDescription (table.getSelectedRows()), 0);

    // Describes a drag of row 0 in the form getDragSourceDescription returns it, with the table as
    // its source.
    const auto details = [&] (int x, int y) {
        return juce::DragAndDropTarget::SourceDetails (juce::var (0), &table, { x, y });
    };

    // Whether a drag is accepted depends on x: 60 is refused and 30 near the left edge is
    // accepted, over the same row.
    EXPECT_FALSE (component->isInterestedInDragSource (details (60, rowY (2))));
    EXPECT_TRUE (component->isInterestedInDragSource (details (30, rowY (2))));

    component->itemDragMove (details (30, rowY (2)));
    EXPECT_TRUE (component->isDragInProgress());
    EXPECT_EQ (component->getDropRow(), 2);
    component->itemDropped (details (30, rowY (2)));
    settle();

    juce::StringArray order;
    for (const auto& node : managerNode)
        order.add (node[IDs::Name].toString());
    // A takes the row it is dropped on and the rows between move up. B goes from index 1 to 0 and
    // must remain current, so it is checked by name and not by index.
    EXPECT_EQ (order, juce::StringArray ({ "B", "C", "A" }));
    EXPECT_EQ (arrangements().getCurrentArrangementTree()[IDs::Name].toString(), "B");
    EXPECT_FALSE (component->isDragInProgress());
    EXPECT_EQ (table.getNumSelectedRows(), 0);

    // Row 0 is now B, so a move carried out by mistake would show up as another name at the top.
    component->itemDropped (details (30, rowY (5)));
    settle();
    EXPECT_EQ (managerNode.getChild (0)[IDs::Name].toString(), "B") << "a drop below the rows changes nothing";
}
