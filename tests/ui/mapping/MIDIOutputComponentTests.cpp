/*
 * Drives the editor of one MIDI output and checks what it shows, what it refuses and what it
 * writes into the output's tree. The fixture puts fake ports in place, adds an output to the
 * project and binds an editor to it. Tests then work from either end: they set a property on the
 * tree and look at the widgets, or act through a widget and look at the tree. Direct writes bypass
 * the undo manager, so any undo step that appears comes from the editor.
 */
#include "outputs/MidiOutputDevice.h"
#include "support/FakeMidiOutputPorts.h"
#include "ui/mapping/MIDIOutputComponent.h"
#include "ui/mapping/OutputEditorTest.h"

using namespace testing_support;

namespace
{
class MIDIOutputComponentTest : public OutputEditorTest
{
protected:
    void SetUp() override
    {
        // The fake ports go in ahead of the base SetUp, so whatever that starts already finds them
        // in place of the machine's own MIDI outputs.
        platformSeams.set<MidiOutputPorts> (&ports);
        OutputEditorTest::SetUp();
        // The plugging order matters: the port list is later expected to hold "Synth A" at index 0
        // and the program's own port at index 1.
        ports.plug ("Synth A");
        ports.plug ("Korvel"); // the program's own port, as the system lists it
        midi = addOutput (IDs::MIDIOUTPUT);
        editor = std::make_unique<MIDIOutputComponent> (*engine);
        show (*editor);
        editor->setOutputTree (midi);
        pumpMessages();
        // Starts each test with an empty history, so canUndo() speaks only of what the test itself
        // did.
        undo()->clearUndoHistory();
    }

    void TearDown() override
    {
        // A menu still open from a chooser would outlive the editor that opened it, so menus are
        // closed first. The editor was built on the engine and therefore goes before the base
        // TearDown.
        juce::PopupMenu::dismissAllActiveMenus();
        editor.reset();
        OutputEditorTest::TearDown();
    }

    // Writes with no undo manager, so the change is never an undo step, then pumps the messages so
    // that updates the editor puts off are done before the test looks.
    void set (const juce::Identifier& property, int value)
    {
        midi.setProperty (property, value, nullptr);
        pumpMessages();
    }

    /** Picks the type in the chooser as a person does: the chooser tells its listener. */
    void chooseType (int type)
    {
        // JUCE reads item id 0 as "nothing selected", so each type is listed under its value plus
        // one. The synchronous notification runs the listener before the call returns.
        editor->getMessageTypeChooser().setSelectedId (type + 1, juce::sendNotificationSync);
        pumpMessages();
    }

    juce::String description() { return editor->getDescriptionLabel().getText(); }
    bool descriptionShown() { return editor->getDescriptionLabel().isVisible(); }
    bool warningShown() { return editor->getWarningIcon().isVisible(); }

    FakeMidiOutputPorts ports { clock };
    juce::ValueTree midi;
    std::unique_ptr<MIDIOutputComponent> editor;
};
} // namespace

TEST_F (MIDIOutputComponentTest, ANewOutputShowsItsDefaultsInTheFixedGrid)
{
    // A new output takes the program's own port, although "Synth A" was plugged in first.
    EXPECT_EQ (editor->getPortChooser().getText(), "Korvel");
    EXPECT_EQ (editor->getMessageTypeChooser().getText(), "Control Change");
    EXPECT_EQ (editor->getChannelBox().label.getText(), "1");
    EXPECT_EQ (editor->getNumberLabel().getText(), "CC Number");

    const juce::StringArray types { "Note On",        "Note Off",   "Note with Length",
                                    "Control Change", "Pitch Bend", "Program Change" };
    // An assertion rather than an expectation: with another count, the loop below would compare
    // items that are not there.
    ASSERT_EQ (editor->getMessageTypeChooser().getNumItems(), 6);

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (editor->getMessageTypeChooser().getItemText (i), types[i]);
        EXPECT_EQ (editor->getMessageTypeChooser().getItemId (i), i + 1);
    }

    // Rows are 20 high and 30 apart, at y 10, 40, 70 and 100. Labels take x 0 to 100 and the
    // fields start at 110, after a gap of 10.
    EXPECT_EQ (editor->getPortChooser().getBounds(), juce::Rectangle<int> (110, 10, 150, 20));
    EXPECT_EQ (editor->getMessageTypeChooser().getBounds(), juce::Rectangle<int> (110, 40, 150, 20));
    EXPECT_EQ (editor->getChannelBox().getBounds(), juce::Rectangle<int> (110, 70, 40, 20));
    EXPECT_EQ (editor->getNumberBox().getBounds(), juce::Rectangle<int> (110, 100, 40, 20));
    EXPECT_EQ (editor->getNumberLabel().getBounds(), juce::Rectangle<int> (0, 100, 100, 20));
    EXPECT_FALSE (editor->getNoteLengthBox().isVisible());
    EXPECT_FALSE (editor->getNoteLengthLabel().isVisible());
}

TEST_F (MIDIOutputComponentTest, ControllersShowTheirStandardNameAndAWarningForThoseWithASpecialPurpose)
{
    // The order makes leftovers visible: 7 to 16 must take the warning away, 16 to 3 must clear
    // the name, and 1 to 85 must do both at once.
    const struct
    {
        int controller;
        const char* name; // "" for none
        bool warning;
    } cases[] = {
        { 7, "Volume (coarse)", true },
        { 16, "General Purpose Slider 1", false },
        { 3, "", false },
        { 121, "All Controllers Off", true },
        { 64, "Hold Pedal (on/off)", true },
        { 1, "Modulation Wheel (coarse)", true },
        { 85, "", false },
    };

    set (IDs::MessageType, MidiOutputDevice::controlChange);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.controller);
        set (IDs::MIDINumber, c.controller);
        EXPECT_EQ (description(), juce::String (c.name));
        EXPECT_EQ (descriptionShown(), juce::String (c.name).isNotEmpty());
        EXPECT_EQ (warningShown(), c.warning);

        if (c.warning)
        {
            // The number box ends at 110 + 40 = 150, so after a gap of 10 the icon takes x 160 to
            // 180 and pushes the name to 180. Without a warning the name starts at 160 itself and
            // runs to x 450.
            EXPECT_EQ (editor->getWarningIcon().getBounds(), juce::Rectangle<int> (160, 100, 20, 20));
            EXPECT_EQ (editor->getDescriptionLabel().getBounds(), juce::Rectangle<int> (180, 100, 200, 20));
        }
        else
        {
            EXPECT_EQ (editor->getDescriptionLabel().getBounds(), juce::Rectangle<int> (160, 100, 450 - 160, 20));
        }
    }

    // The warning is drawn light on the dark theme's background.
    set (IDs::MIDINumber, 7);
    EXPECT_EQ (editor->getWarningIcon().getIconName(), "warning_24px");
    const auto image = renderOnBackground (*editor);
    // Counts bright pixels in the icon's own 20 by 20 square, 400 in all. Asking for more than 20
    // proves that something light was drawn without tying the test to the exact shape of the
    // glyph.
    int lightPixels = 0;

    for (int y = 100; y < 120; ++y)
        for (int x = 160; x < 180; ++x)
            lightPixels += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;

    EXPECT_GT (lightPixels, 20);
    saveTestImage (image, "midi-output-cc7");
}

TEST_F (MIDIOutputComponentTest, NotesShowTheirNameWithMiddleCAsC3AndTimedNotesTheirLength)
{
    set (IDs::MessageType, MidiOutputDevice::noteOn);
    EXPECT_EQ (editor->getNumberLabel().getText(), "Note Number");
    EXPECT_FALSE (warningShown());

    // The octave is the number divided by 12, less 2, and the remainder gives the note: 60 is 5 *
    // 12, hence C3, and 127 is 10 * 12 + 7, hence G8. The two ends of the MIDI range are both
    // here.
    const std::pair<int, const char*> names[] = { { 0, "C-2" }, { 60, "C3" }, { 61, "C#3" }, { 127, "G8" } };

    for (auto [number, name] : names)
    {
        set (IDs::MIDINumber, number);
        EXPECT_EQ (description(), juce::String (name)) << number;
        EXPECT_TRUE (descriptionShown());
    }

    // A note number outside the MIDI range, as a damaged file may hold, names nothing.
    set (IDs::MIDINumber, 300);
    EXPECT_EQ (description(), "");

    // Back to a valid number first, so the name has text again when the layout for timed notes is
    // checked.
    set (IDs::MIDINumber, 60);
    set (IDs::MessageType, MidiOutputDevice::noteWithLength);
    EXPECT_TRUE (editor->getNoteLengthBox().isVisible());
    EXPECT_TRUE (editor->getNoteLengthLabel().isVisible());
    EXPECT_EQ (editor->getNoteLengthBox().label.getText(), "1000");
    // The name shrinks from 290 to 40 wide, x 160 to 200, to make room for the length box at 200.
    // The length's label sits one row higher, beside the channel, and is centred over its box:
    // both have their middle at x 245.
    EXPECT_EQ (editor->getDescriptionLabel().getBounds(), juce::Rectangle<int> (160, 100, 40, 20));
    EXPECT_EQ (editor->getNoteLengthBox().getBounds(), juce::Rectangle<int> (200, 100, 90, 20));
    EXPECT_EQ (editor->getNoteLengthLabel().getBounds(), juce::Rectangle<int> (195, 70, 100, 20));
    EXPECT_EQ (editor->getNoteLengthLabel().getText(), "Note Length (ms)");
    saveTestImage (renderOnBackground (*editor), "midi-output-note-with-length");

    // Only the type changes here, so the name must come from the number 60 that the tree still
    // holds.
    set (IDs::MessageType, MidiOutputDevice::noteOff);
    EXPECT_FALSE (editor->getNoteLengthBox().isVisible());
    EXPECT_EQ (description(), "C3");
}

TEST_F (MIDIOutputComponentTest, PitchBendAndProgramChangeHideTheNumberRowAndKeepTheChannel)
{
    // Goes through the chooser instead of the tree, so that the write from widget to tree is
    // covered as well as the layout.
    for (int type : { MidiOutputDevice::pitchBend, MidiOutputDevice::programChange })
    {
        SCOPED_TRACE (type);
        chooseType (type);
        EXPECT_EQ ((int) midi[IDs::MessageType], type);

        EXPECT_FALSE (editor->getNumberBox().isVisible());
        EXPECT_FALSE (editor->getNumberLabel().isVisible());
        EXPECT_FALSE (descriptionShown());
        EXPECT_FALSE (warningShown());
        EXPECT_TRUE (editor->getChannelBox().isVisible());

        // Brings the number row back before the next type, so that the second round again starts
        // from a visible row and really tests the hiding.
        chooseType (MidiOutputDevice::controlChange);
        EXPECT_TRUE (editor->getNumberBox().isVisible());
        EXPECT_TRUE (editor->getNumberLabel().isVisible());
        EXPECT_EQ (editor->getNumberLabel().getText(), "CC Number");
    }
}

TEST_F (MIDIOutputComponentTest, EntriesOutsideTheRangesAreRefusedWithTheirOwnSentences)
{
    set (IDs::MessageType, MidiOutputDevice::controlChange);
    // The stored values are remembered as they are, so the refusals are checked against them and
    // not against assumed defaults.
    const auto channel = (int) midi[IDs::Channel];
    const auto number = (int) midi[IDs::MIDINumber];

    // Hands the text straight to the box's edit handler, which needs no keyboard focus. 17 and 0
    // lie just outside either end of the range.
    editor->getChannelBox().textEdited ("17");
    EXPECT_EQ (takeCalloutMessage(), "MIDI channel values must be between 1 and 16");
    editor->getChannelBox().textEdited ("0");
    EXPECT_EQ (takeCalloutMessage(), "MIDI channel values must be between 1 and 16");
    EXPECT_EQ ((int) midi[IDs::Channel], channel);

    editor->getNumberBox().textEdited ("128");
    EXPECT_EQ (takeCalloutMessage(), "MIDI control change values must be between 0 and 127");
    EXPECT_EQ ((int) midi[IDs::MIDINumber], number);

    // The same box now refuses with another sentence, because the wording follows the message
    // type.
    set (IDs::MessageType, MidiOutputDevice::noteOn);
    editor->getNumberBox().textEdited ("-1");
    EXPECT_EQ (takeCalloutMessage(), "MIDI note values must be between 0 and 127");
    EXPECT_EQ ((int) midi[IDs::MIDINumber], number);

    set (IDs::MessageType, MidiOutputDevice::noteWithLength);
    editor->getNoteLengthBox().textEdited ("100001");
    EXPECT_EQ (takeCalloutMessage(), "Values must be between 0 and 100000");
    EXPECT_EQ ((int) midi[IDs::NoteLength], 1000);

    // Entries in range go in without a word.
    editor->getChannelBox().textEdited ("16");
    editor->getNumberBox().textEdited ("127");
    editor->getNoteLengthBox().textEdited ("100000");
    // One empty result covers all three entries, which are the upper limits themselves. It also
    // relies on each earlier message having been used up when it was taken.
    EXPECT_EQ (takeCalloutMessage(), "");
    EXPECT_EQ ((int) midi[IDs::Channel], 16);
    EXPECT_EQ ((int) midi[IDs::MIDINumber], 127);
    EXPECT_EQ ((int) midi[IDs::NoteLength], 100000);
    EXPECT_EQ (description(), "G8");
}

TEST_F (MIDIOutputComponentTest, EditsAreUndoStepsThatTheLayoutFollowsButAPortChoiceIsNot)
{
    set (IDs::MessageType, MidiOutputDevice::controlChange);
    set (IDs::MIDINumber, 7);
    undo()->clearUndoHistory();

    // The port: chosen in the list, stored by name, and no undo step.
    auto& portChooser = editor->getPortChooser();
    // The items are read once the list has been opened. The menu is then dismissed, since the
    // choice itself is made by index below.
    portChooser.showPopup();
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();
    EXPECT_EQ (portChooser.getNumItems(), 2);
    EXPECT_EQ (portChooser.getItemText (0), "Synth A");
    EXPECT_EQ (portChooser.getItemText (1), "Korvel");
    portChooser.setSelectedItemIndex (0, juce::sendNotificationSync);
    pumpMessages();
    EXPECT_EQ (midi[IDs::MidiOutputPort].toString(), "Synth A");
    EXPECT_FALSE (undo()->canUndo());

    // The type comes last on purpose: every edit stays in place after its redo, and pitch bend
    // hides the number box that the edit before it uses.
    const struct
    {
        const char* what;
        std::function<void()> edit;
        juce::Identifier property;
        int before, after;
    } edits[] = {
        { "channel", [&] { editor->getChannelBox().textEdited ("9"); }, IDs::Channel, 1, 9 },
        { "number", [&] { editor->getNumberBox().textEdited ("16"); }, IDs::MIDINumber, 7, 16 },
        { "type", [&] { chooseType (MidiOutputDevice::pitchBend); }, IDs::MessageType, MidiOutputDevice::controlChange,
          MidiOutputDevice::pitchBend },
    };

    // Makes the channel's "before" value certain, again without an undo step.
    midi.setProperty (IDs::Channel, 1, nullptr);

    for (const auto& e : edits)
    {
        SCOPED_TRACE (e.what);
        // The undo manager gathers changes into one transaction until a new one begins. Without
        // this, undoing the number would take the channel back as well.
        undo()->beginNewTransaction();
        e.edit();
        EXPECT_EQ ((int) midi[e.property], e.after);
        ASSERT_TRUE (undo()->canUndo());
        undo()->undo();
        pumpMessages();
        EXPECT_EQ ((int) midi[e.property], e.before);
        // The redo leaves the edit standing, so after the loop the history holds channel, number
        // and type as three separate steps.
        undo()->redo();
        pumpMessages();
        EXPECT_EQ ((int) midi[e.property], e.after);
    }

    // Undoing the type brings the number row and the controller's name back.
    EXPECT_FALSE (editor->getNumberBox().isVisible());
    // Takes back the type alone. The number stays at 16 from its own step, which is why the name
    // below is that of controller 16.
    undo()->undo();
    pumpMessages();
    EXPECT_TRUE (editor->getNumberBox().isVisible());
    EXPECT_EQ (editor->getMessageTypeChooser().getSelectedId(), MidiOutputDevice::controlChange + 1);
    EXPECT_EQ (description(), "General Purpose Slider 1");

    // The note length too, once it is shown.
    set (IDs::MessageType, MidiOutputDevice::noteWithLength);
    undo()->beginNewTransaction();
    editor->getNoteLengthBox().textEdited ("250");
    EXPECT_EQ ((int) midi[IDs::NoteLength], 250);
    undo()->undo();
    EXPECT_EQ ((int) midi[IDs::NoteLength], 1000);
    pumpMessages();
    EXPECT_EQ (editor->getNoteLengthBox().label.getText(), "1000");
    EXPECT_EQ (midi[IDs::MidiOutputPort].toString(), "Synth A") << "no undo reaches the port";
}

TEST_F (MIDIOutputComponentTest, ShowingAndRebindingOutputsLeavesTheProjectAsItWas)
{
    // One output on a port that is not plugged in, of a type the chooser would write back, and one of each kind.
    set (IDs::MessageType, MidiOutputDevice::noteOn);
    midi.setProperty (IDs::MidiOutputPort, "Unplugged Synth", nullptr);
    auto other = addOutput (IDs::MIDIOUTPUT);
    other.setProperty (IDs::MessageType, MidiOutputDevice::programChange, nullptr);
    pumpMessages();
    undo()->clearUndoHistory();

    // The whole project is compared as XML, so a write to any property by merely showing an output
    // would be noticed.
    const auto before = projectXml();

    // The second round starts after the first editor has been destroyed, so traces left by its
    // destruction would count too.
    for (int round = 0; round < 2; ++round)
    {
        auto fresh = std::make_unique<MIDIOutputComponent> (*engine);
        show (*fresh);
        fresh->setOutputTree (midi);
        pumpMessages();
        // The stored name is shown although no such port is plugged in. Falling back to an
        // existing port would change the project.
        EXPECT_EQ (fresh->getPortChooser().getText(), "Unplugged Synth");
        EXPECT_TRUE (fresh->getPortChooser().isPortMissing());
        // Rebinding moves the chooser from one type to another. If that counted as a choice, it
        // would be written into a tree.
        fresh->setOutputTree (other);
        pumpMessages();
        EXPECT_EQ (fresh->getMessageTypeChooser().getText(), "Program Change");
        fresh->setOutputTree (midi);
        fresh->setOutputTree (midi);
        // Lets the port chooser's refresh interval pass while the missing port is bound, as the
        // stored name must survive that too.
        advance (MidiOutputComboBox::refreshIntervalMs);
        pumpMessages();
        fresh.reset();
        pumpMessages();
    }

    EXPECT_EQ (projectXml(), before);
    EXPECT_FALSE (undo()->canUndo());

    // The editor follows a change made elsewhere, as by another editor.
    other.setProperty (IDs::MessageType, MidiOutputDevice::controlChange, nullptr);
    other.setProperty (IDs::MIDINumber, 10, nullptr);
    editor->setOutputTree (other);
    // Changed after binding, so the name for 12 can only come from following the tree. No messages
    // are pumped: the label must be right at once.
    other.setProperty (IDs::MIDINumber, 12, nullptr);
    EXPECT_EQ (description(), "Effect Control 1 (coarse)");
    EXPECT_FALSE (warningShown());
}
