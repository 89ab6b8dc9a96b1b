/*
 * Drives the mapping output inspector with made-up clicks, drops, key presses and typed text, and
 * reads the outcome from the mappingOutput tree, the undo history, the recorded alerts and the
 * settings panel. The tree is the shared state: controls write to it, and the list, the buttons
 * and the settings are expected to follow it, also when a test changes it directly. A test opens
 * the inspector, clears the undo history where undo matters, acts, and lets pending messages run
 * before it looks. Calls that pass nullptr as the undo manager are set-up and leave no undo step.
 */
#include "model/MappingOutput.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/OutputIDs.h"
#include "support/Oscdump.h"
#include "ui/mapping/MIDIOutputComponent.h"
#include "ui/mapping/OutputInspectorTest.h"
#include "ui/scene/SceneEditorIDs.h"

using namespace testing_support;

namespace
{
/** Counts the announcements of one property on a tree. */
struct AnnouncementCounter : juce::ValueTree::Listener
{
    // Listens on the member copy, not on the parameter. A JUCE ValueTree keeps its listeners in
    // the handle object itself, so a registration on the parameter would end with the constructor.
    AnnouncementCounter (juce::ValueTree t, juce::Identifier p) : tree (t), property (p) { tree.addListener (this); }
    // Has to go through the same handle that was registered, before the members are destroyed.
    ~AnnouncementCounter() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override
    {
        // A ValueTree listener also hears changes in the children of its tree, so the tree is
        // compared as well as the property. Without that, the same property announced on an output
        // below it would be counted too.
        if (changed == tree && id == property)
            ++count;
    }

    juce::ValueTree tree;
    juce::Identifier property;
    int count = 0;
};

class MappingOutputInspectorTest : public OutputInspectorTest
{
protected:
    // Serves both as the place of the double-click and as the drag source, which is what the
    // output list checks to recognise a dragged kind.
    juce::ListBox& kindList() { return inspector->getKindPanel().getListBox(); }

    void doubleClickKind (int row)
    {
        // The row goes straight to the list model, so the position inside the mouse event does not
        // decide which kind is added.
        inspector->getKindPanel().getModel().listBoxItemDoubleClicked (row, mouseEventOn (kindList()));
        settle();
        pumpMessages();
    }

    juce::DragAndDropTarget::SourceDetails dragOf (const juce::var& description, juce::Component* source)
    {
        // The empty last member puts the drop at the origin. No test here varies the drop
        // position, because a dropped kind is expected at the end of the list.
        return { description, source, {} };
    }

    // The types in child order, so that one comparison covers the number, the kinds and the order
    // of the outputs.
    juce::StringArray childTypes()
    {
        juce::StringArray types;

        for (const auto& child : mappingOutput)
            types.add (child.getType().toString());

        return types;
    }
};
} // namespace

TEST_F (MappingOutputInspectorTest, OffersFiveKindsBesideTheOutputsAndSettingsAtTheirWidths)
{
    openInspector();
    auto& model = inspector->getKindPanel().getModel();
    // Stops the test on a wrong count. The row numbers used for double-clicks and drops in the
    // other tests follow this order, with MIDI as 0 and Global Mute as 4.
    ASSERT_EQ (model.getNumRows(), 5);
    EXPECT_EQ (model.getNames(),
               juce::StringArray ({ "MIDI", "OSC", "Scene Switch", "Device Feedback", "Global Mute" }));

    const auto& panels = inspector->getPanelList();
    // Must stop the test on failure, because the loop below indexes three panels.
    ASSERT_EQ (panels.size(), 3u);
    const std::pair<const char*, int> expected[] = { { "Output Type", 200 }, { "Outputs", 280 }, { "Settings", 360 } };
    // Panels start 8 pixels in and stand 8 apart: x is 8 for the first, 8 + 200 + 8 = 216 for the
    // second and 216 + 280 + 8 = 504 for the third.
    int x = 8;

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (panels[i]->getPanelTitle(), expected[i].first);
        EXPECT_EQ (panels[i]->getWidth(), expected[i].second) << expected[i].first;
        EXPECT_EQ (panels[i]->getX(), x) << expected[i].first;
        EXPECT_TRUE (panels[i]->isVisible());
        x += expected[i].second + 8;
    }

    // The header reads, left to right: "Send Value", the value box (50 wide), "Initialiser", "Exit Message".
    const auto sendX = inspector->getSendValueButton().getRight();
    // Only the width of the box and the gaps are fixed. The button widths are left open, so a
    // change of font or text does not break the check.
    EXPECT_EQ (inspector->getValueBox().getWidth(), 50);
    EXPECT_EQ (inspector->getValueBox().getX() - sendX, 4);
    EXPECT_EQ (inspector->getInitialiserButton().getX() - inspector->getValueBox().getRight(), 16);
    EXPECT_EQ (inspector->getExitMessageButton().getX() - inspector->getInitialiserButton().getRight(), 4);
    EXPECT_LE (inspector->getExitMessageButton().getBottom(), 38);
    EXPECT_EQ (inspector->getIcon().getIconName(), "output_circle_24px");

    // Empty: "Drop outputs here" and an empty settings panel.
    EXPECT_EQ (settingsPanel().getCurrentEditor(), nullptr);
    EXPECT_FALSE (settingsPanel().getHeading().isVisible());
    saveTestImage (renderOnBackground (*inspector), "mapping-output-inspector-empty");
}

TEST_F (MappingOutputInspectorTest, DoubleClickOrDropAppendsTheKindAndSelectsItWithoutAnUndoStep)
{
    // Pairs the kind's row in the list with the type of the child it has to create. A reordering
    // of the kinds must be repeated here.
    const std::pair<int, const char*> kinds[] = {
        { 0, "MIDIOUTPUT" },           { 1, "OSCOUTPUT" },        { 2, "SCENESWITCHOUTPUT" },
        { 3, "DEVICEFEEDBACKOUTPUT" }, { 4, "GLOBALMUTEOUTPUT" },
    };

    openInspector();
    // Set through the undo manager and then cleared from its history: the name must survive the
    // additions, and canUndo() below can be true only if an addition recorded something.
    mappingOutput.setProperty (IDs::Name, "Kept", undo());
    undo()->clearUndoHistory();
    // Runs on through both passes, so the drops append behind the double-clicked outputs. The
    // first drop makes the count 6 and must land at index 5.
    int expectedCount = 0;

    for (const bool byDrop : { false, true })
    {
        for (auto [kind, type] : kinds)
        {
            SCOPED_TRACE (juce::String (byDrop ? "drop " : "double-click ") + type);

            if (byDrop)
            {
                // A dragged kind is described by its bare row number, and the list box as source
                // is what tells it from a number dragged out of another list.
                const auto drag = dragOf (kind, &kindList());
                // JUCE asks this before it delivers a drop, so the test keeps the same order.
                ASSERT_TRUE (list().isInterestedInDragSource (drag));
                list().itemDropped (drag);
                settle();
                pumpMessages();
            }
            else
            {
                doubleClickKind (kind);
            }

            ++expectedCount;
            ASSERT_EQ (mappingOutput.getNumChildren(), expectedCount);
            const auto added = mappingOutput.getChild (expectedCount - 1);
            // Checking the last child, not just any child, proves that the output was appended.
            EXPECT_EQ (added.getType().toString(), type);
            EXPECT_EQ (list().getSelectedIndex(), expectedCount - 1);
            EXPECT_EQ (list().getNumRows(), expectedCount);
            EXPECT_FALSE (undo()->canUndo());
        }
    }

    // The model filled the new MIDI output with its defaults, and the settings show it.
    EXPECT_TRUE (mappingOutput.getChild (0).hasProperty (IDs::MessageType));
    // The last drop left row 9 selected, so the MIDI output has to be chosen again before its
    // settings can be checked.
    clickRow (0);
    EXPECT_EQ (settingsPanel().getHeading().getText(), "MIDI Message");
    EXPECT_EQ (settingsPanel().getCurrentEditor(), settingsPanel().getEditor<MIDIOutputComponent>());
    EXPECT_EQ (mappingOutput[IDs::Name].toString(), "Kept");
}

TEST_F (MappingOutputInspectorTest, OnlyKindsFromAnOutputTypeListAreAccepted)
{
    openInspector();
    juce::ListBox otherList;
    juce::Component someComponent;
    // An array, as a drag from elsewhere may carry. It must be turned down for its form, even when
    // the source is the kind list.
    const juce::var deviceInput (juce::Array<juce::var> { "DeviceInput", 12345, 1, "Button1", -1 });

    const struct
    {
        // Names the case in the failure trace.
        const char* what;
        juce::var description;
        juce::Component* source;
        // Used twice: as the expected answer to the drag query, and to decide whether the drop may
        // add a child.
        bool accepted;
    } drags[] = {
        { "a kind from the kind list", 1, &kindList(), true },
        { "a dragged device input", deviceInput, &someComponent, false },
        { "a device input from the kind list's place", deviceInput, &kindList(), false },
        { "a row number of another list", 0, &otherList, false },
        { "a number without a source", 0, nullptr, false },
        { "a kind index past the kinds", 7, &kindList(), false },
        { "a negative index", -1, &kindList(), false },
        { "a text", "0", &kindList(), false },
        { "a scene from the scene list", juce::Array<juce::var> { "Scene", 0 }, &someComponent, false },
    };

    // The refused entries differ from the accepted one in source, range or type. The text "0", for
    // example, would convert to the valid index 0, so the type of the description has to be
    // checked and not only its value.
    for (const auto& drag : drags)
    {
        SCOPED_TRACE (drag.what);
        const auto details = dragOf (drag.description, drag.source);
        EXPECT_EQ (list().isInterestedInDragSource (details), drag.accepted);
        // Counted afresh for each drag, because the accepted first entry leaves one output in the
        // tree for the rest of the loop.
        const auto before = mappingOutput.getNumChildren();
        // Called for refused drags as well: the drop has to repeat the check and must not rely on
        // the query before it.
        list().itemDropped (details);
        settle();
        EXPECT_EQ (mappingOutput.getNumChildren(), before + (drag.accepted ? 1 : 0));
    }

    // Kind index 1 is the OSC output, and nothing else may have come in.
    EXPECT_EQ (childTypes(), juce::StringArray ({ "OSCOUTPUT" }));
}

TEST_F (MappingOutputInspectorTest, ASceneSwitchIsRefusedOnAnInitialiserOrExitMessage)
{
    openInspector();

    // One flag at a time, so that either of them alone is shown to be enough for the refusal.
    for (const auto& flag : { IDs::Initialiser, IDs::ExitMessage })
    {
        SCOPED_TRACE (flag.toString());
        // Emptied per pass, so that the count of one below belongs to this flag.
        alerts.shown.clear();
        mappingOutput.setProperty (flag, true, nullptr);
        // Looks the row up by type, which keeps this test independent of the order of the kinds.
        doubleClickKind (OutputKinds::indexOf (IDs::SCENESWITCHOUTPUT));
        EXPECT_EQ (mappingOutput.getNumChildren(), 0);
        ASSERT_EQ (alerts.shown.size(), 1u);
        // Compared letter by letter. This warning, given when a scene switch is added, is
        // capitalised differently from the one given when a flag is turned on.
        EXPECT_EQ (alerts.shown[0].title, "Scene Switches Can't Be Initialisers or Exit Messages");
        EXPECT_EQ (alerts.shown[0].message,
                   "The mapping output you are trying to add this scene switch to is either an initialiser or an exit "
                   "message.");
        EXPECT_EQ (alerts.shown[0].icon, AlertSpec::Icon::none);
        EXPECT_EQ (alerts.shown[0].buttons.size(), 1u);
        // Cleared again before the next flag is tried, otherwise the second pass would run with
        // both set.
        mappingOutput.setProperty (flag, false, nullptr);
    }

    // Other kinds go on; without the flags a scene switch does too.
    mappingOutput.setProperty (IDs::Initialiser, true, nullptr);
    doubleClickKind (OutputKinds::indexOf (IDs::MIDIOUTPUT));
    mappingOutput.setProperty (IDs::Initialiser, false, nullptr);
    doubleClickKind (OutputKinds::indexOf (IDs::SCENESWITCHOUTPUT));
    // The MIDI output was added while the flag was on, the scene switch only after it was off.
    EXPECT_EQ (childTypes(), juce::StringArray ({ "MIDIOUTPUT", "SCENESWITCHOUTPUT" }));
    // Still the one alert from the last pass of the loop: neither of the two additions may warn.
    EXPECT_EQ (alerts.shown.size(), 1u);
}

TEST_F (MappingOutputInspectorTest, InitialiserAndExitMessageAreUndoableAndRefusedWithASceneSwitch)
{
    const struct
    {
        juce::Identifier property;
        // A pointer to the getter and not to a button, because the button can only be looked up
        // once the inspector is open.
        juce::TextButton& (MappingOutputInspectorComponent::*button)();
    } flags[] = {
        { IDs::Initialiser, &MappingOutputInspectorComponent::getInitialiserButton },
        { IDs::ExitMessage, &MappingOutputInspectorComponent::getExitMessageButton },
    };

    for (const auto& flag : flags)
    {
        SCOPED_TRACE (flag.property.toString());
        // The first pass leaves a scene switch behind, which would make the inspector refuse the
        // second flag at once.
        mappingOutput.removeAllChildren (nullptr);
        settle();
        openInspector();
        undo()->clearUndoHistory();
        // Fetched after openInspector(), so that it belongs to the inspector of this pass.
        auto& button = (inspector.get()->*flag.button)();

        // triggerClick() only posts the click. Without the message pump the property would be read
        // before the button has acted.
        button.triggerClick();
        pumpMessages();
        EXPECT_TRUE ((bool) mappingOutput[flag.property]);
        EXPECT_TRUE (button.getToggleState());

        // No pump is needed after an undo: tree listeners are called at once, and the button is
        // expected to follow the property through them.
        undo()->undo();
        EXPECT_FALSE ((bool) mappingOutput[flag.property]);
        EXPECT_FALSE (button.getToggleState());

        // With a scene switch, turning on is refused with the model's warning and leaves nothing to undo.
        addOutput (IDs::SCENESWITCHOUTPUT);
        // Cleared after the scene switch is in, so that canUndo() below speaks for the refused
        // click alone.
        undo()->clearUndoHistory();
        alerts.shown.clear();
        button.triggerClick();
        pumpMessages();
        EXPECT_FALSE ((bool) mappingOutput[flag.property]);
        EXPECT_FALSE (button.getToggleState());
        ASSERT_EQ (alerts.shown.size(), 1u);
        EXPECT_EQ (alerts.shown[0].title, "Scene Switches can't be Initialisers or Exit Messages");
        EXPECT_FALSE (undo()->canUndo());

        // Turning off always works, and undoes.
        mappingOutput.setProperty (flag.property, true, nullptr);
        // Written to the tree directly, which goes past the refusal. This gives the otherwise
        // refused pair of a set flag and a scene switch, and the button must still show it and be
        // able to turn it off.
        EXPECT_TRUE (button.getToggleState());
        button.triggerClick();
        pumpMessages();
        EXPECT_FALSE ((bool) mappingOutput[flag.property]);
        undo()->undo();
        EXPECT_TRUE ((bool) mappingOutput[flag.property]);
        // Leaves the tree without the flag, so that the next pass tests the other one by itself.
        mappingOutput.setProperty (flag.property, false, nullptr);
    }
}

TEST_F (MappingOutputInspectorTest, TheValueBoxTakesAnyNumberUndoablyAndSendValueAnnouncesIt)
{
    openInspector();
    undo()->clearUndoHistory();
    auto& box = inspector->getValueBox();
    EXPECT_EQ ((double) box.value.getValue(), (double) mappingOutput[IDs::OutputValue]);

    // Values on both sides of a usual controller range, to show that the box sets no limits here.
    for (const auto& [typed, stored] : { std::pair { "-300", -300.0 }, std::pair { "1000.5", 1000.5 } })
    {
        box.textEdited (typed);
        EXPECT_DOUBLE_EQ ((double) mappingOutput[IDs::OutputValue], stored) << typed;
        // Closes the transaction after each entry. Otherwise both entries would form one step, and
        // the undo below would go past -300 to the value before it.
        undo()->beginNewTransaction();
    }

    // Neither entry may have opened a callout. Taking the message also clears the way for the
    // check at the end of the test.
    EXPECT_TRUE (takeCalloutMessage().isEmpty());
    undo()->undo();
    EXPECT_DOUBLE_EQ ((double) mappingOutput[IDs::OutputValue], -300.0);

    // Counts announcements rather than reading a value, since a button press is an event and may
    // leave the property looking the same.
    AnnouncementCounter sends (mappingOutput, IDs::SendMessageButtonPressed);
    inspector->getSendValueButton().triggerClick();
    pumpMessages();
    EXPECT_EQ (sends.count, 1);
    // Sending a value must not turn on the neighbouring header button's flag.
    EXPECT_FALSE ((bool) mappingOutput[IDs::Initialiser]);

    // A lone point is no number: the value sent stays the one shown, and the box says why.
    box.textEdited (".");
    // Here -300 is the value that the undo above brought back.
    EXPECT_EQ ((double) mappingOutput[IDs::OutputValue], -300.0);
    EXPECT_EQ (box.label.getText(), "-300.00");
    EXPECT_EQ (takeCalloutMessage(), "\".\" is not a number, so the box keeps -300.00");
}

TEST_F (MappingOutputInspectorTest, TheListIsAsHighAsItsRowsAndStacksThemFromTheTop)
{
    openInspector();
    auto& panel = inspector->getOutputListPanel();
    // The lower bound for the height of the list: with few rows it still fills the visible area,
    // so a drop below the last row reaches it.
    const auto contentHeight = panel.getContentArea().getHeight();

    // An output is added at the end of each pass, so the first pass sees an empty list and seven
    // rows exist after the loop.
    for (int n = 0; n <= 6; ++n)
    {
        SCOPED_TRACE (n);
        EXPECT_EQ (list().getNumRows(), n);
        // A row takes 45 pixels and the margins 40. With a minimum of 100 one row gives 85 and
        // stays at 100, while two rows give 130. With 300, five rows (265) still fit and six need
        // 310.
        EXPECT_EQ (list().getPreferredHeight (100), std::max (100, 45 * n + 40));
        EXPECT_EQ (list().getPreferredHeight (300), std::max (300, 45 * n + 40));
        EXPECT_EQ (list().getHeight(), std::max (contentHeight, 45 * n + 40));
        EXPECT_EQ (list().getWidth(), 280);
        EXPECT_EQ (panel.getViewport().getBounds(), panel.getContentArea());

        for (int i = 0; i < n; ++i)
            EXPECT_EQ (list().getRow (i)->getBounds(), juce::Rectangle<int> (20, 20 + 45 * i, 280 - 60, 35)) << i;

        // Comes last because the checks above are about exactly n rows.
        addOsc ("/o" + juce::String (n));
    }

    // The sixth row chosen is scrolled to the top of the view, as far as the list reaches; the first is
    // at the top already.
    clickRow (5);
    // Row 5 starts at 20 + 45 * 5 = 245, in a list of seven rows that is 45 * 7 + 40 = 355 high.
    const auto rowY = list().getRow (5)->getY();
    // The row has to start below the visible part, or the click would prove nothing about
    // scrolling.
    ASSERT_GE (rowY, panel.getViewport().getHeight());
    // The view cannot go further than the end of the list, so the position is the smaller of 245
    // and 355 less the height of the view.
    EXPECT_EQ (panel.getViewport().getViewPositionY(),
               std::min (rowY, list().getHeight() - panel.getViewport().getHeight()));
    EXPECT_GT (panel.getViewport().getViewPositionY(), 0);
    clickRow (0);
    EXPECT_EQ (panel.getViewport().getViewPositionY(), 0);
    saveTestImage (renderOnBackground (*inspector), "mapping-output-inspector-outputs");
}

TEST_F (MappingOutputInspectorTest, OpeningShowsTheFirstOutputAndIndexMinusOneEmptiesTheSettings)
{
    // Added before opening, since this test is about the output chosen when the inspector first
    // appears.
    addOsc ("/first");
    addOutput (IDs::MIDIOUTPUT);
    openInspector();
    EXPECT_EQ (list().getSelectedIndex(), 0);
    EXPECT_EQ (shownInSettings(), "/first");

    list().selectOutput (mappingOutput.getChild (1));
    pumpMessages();
    EXPECT_EQ (shownInSettings(), "MIDI Message");
    // The command number is an output index. With two outputs, 0 and 1 are valid and 2 is the
    // first one past the end.
    inspector->handleCommandMessage (2); // past the outputs: nothing changes
    EXPECT_EQ (shownInSettings(), "MIDI Message");
    // Any other number past the range is ignored, but -1 has a meaning of its own: show no output.
    inspector->handleCommandMessage (-1);
    EXPECT_EQ (shownInSettings(), "(none)");
    EXPECT_FALSE (settingsPanel().getHeading().isVisible());

    // A row on the canvas announces Select on its output: the list chooses it.
    mappingOutput.getChild (1).sendPropertyChangeMessage (IDs::Select);
    pumpMessages();
    EXPECT_EQ (list().getSelectedIndex(), 1);
    EXPECT_EQ (shownInSettings(), "MIDI Message");
}

TEST_F (MappingOutputInspectorTest, DeleteRemovesTheSelectedOutputAndMovesTheSelectionOn)
{
    // Three outputs, so that a middle row, a last row and a remaining one can be told apart.
    for (auto address : { "/a", "/b", "/c" })
        addOsc (address);

    openInspector();

    // Modified keys and other keys are left alone; with nothing selected the key is swallowed.
    list().mouseDown (mouseEventOn (list(), { 5.0f, 5.0f }));
    pumpMessages();
    EXPECT_EQ (list().getSelectedIndex(), -1);
    // True means that the key was consumed, although nothing was there to delete. The count below
    // shows that the tree stayed whole.
    EXPECT_TRUE (pressKey (juce::KeyPress::deleteKey));
    EXPECT_EQ (mappingOutput.getNumChildren(), 3);

    clickRow (1);
    // The key has to be refused, not just ignored, so that a parent may still use the combination.
    for (auto mods :
         { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
        EXPECT_FALSE (pressKey (juce::KeyPress::deleteKey, mods));
    EXPECT_FALSE (pressKey ('x'));
    EXPECT_EQ (mappingOutput.getNumChildren(), 3);

    // A middle row: the next output is chosen and shown.
    EXPECT_TRUE (pressKey (juce::KeyPress::backspaceKey));
    EXPECT_EQ (mappingOutput.getNumChildren(), 2);
    // "/c" has moved up from index 2 to 1, so the selected index stays the same while the output
    // behind it is another one.
    EXPECT_EQ (mappingOutput.getChild (1)[IDs::AddressPattern].toString(), "/c");
    EXPECT_EQ (list().getSelectedIndex(), 1);
    EXPECT_EQ (shownInSettings(), "/c");

    // The last row: nothing is chosen and the settings are emptied by the posted -1.
    EXPECT_TRUE (pressKey (juce::KeyPress::deleteKey));
    EXPECT_EQ (list().getSelectedIndex(), -1);
    EXPECT_EQ (shownInSettings(), "(none)");
    EXPECT_EQ (list().getNumRows(), 1);
    // Deleting with the key is not undoable, as adding is not.
    EXPECT_FALSE (undo()->canUndo());
}

// After outputs are inserted in the middle, reordered or restored by undo, row k
// stands for child k: pressing Delete on it removes that child, whether the row
// was chosen before the change (the selection follows its output) or after.
TEST_F (MappingOutputInspectorTest, DeletingRowKDeletesChildKAfterInsertsReordersAndUndo)
{
    const juce::StringArray initial { "/a", "/b", "/c", "/d" };

    const struct
    {
        const char* name;
        // Gets the test's own undo manager, so that a sequence can undo its own steps.
        std::function<void (juce::ValueTree&, juce::UndoManager&)> change;
        bool removesAnOutput = false; // the chosen one, when it is row 1, goes and the choice moves on
    } sequences[] = {
        { "insert in the middle",
          [] (juce::ValueTree& mo, juce::UndoManager& um)
          {
              juce::ValueTree node (IDs::OSCOUTPUT);
              node.setProperty (IDs::AddressPattern, "/new", nullptr);
              // Gives /a, /new, /b, /c, /d: rows 1 to 3 of the old order move down by one.
              mo.addChild (node, 1, &um);
          } },
        { "reorder", [] (juce::ValueTree& mo, juce::UndoManager& um) { mo.moveChild (0, 3, &um); } },
        { "reorder back and forth",
          [] (juce::ValueTree& mo, juce::UndoManager& um)
          {
              // /d goes to the front, giving /d, /a, /b, /c. The second move then swaps the two in
              // the middle: /d, /b, /a, /c.
              mo.moveChild (3, 0, &um);
              um.beginNewTransaction();
              mo.moveChild (1, 2, &um);
          } },
        { "undo of a removal puts it back in the middle",
          [] (juce::ValueTree& mo, juce::UndoManager& um)
          {
              // Takes "/b" out and puts it back, so the order ends as it began. Only the selection
              // can differ afterwards.
              mo.removeChild (1, &um);
              um.undo();
          },
          true },
        { "undo of a reorder",
          [] (juce::ValueTree& mo, juce::UndoManager& um)
          {
              mo.moveChild (2, 0, &um);
              um.undo();
          } },
        { "insert, reorder, then undo both",
          [] (juce::ValueTree& mo, juce::UndoManager& um)
          {
              juce::ValueTree node (IDs::OSCOUTPUT);
              node.setProperty (IDs::AddressPattern, "/new", nullptr);
              mo.addChild (node, 2, &um);
              // Keeps the insert and the move in separate steps, so that it takes the two undo
              // calls below to reverse them.
              um.beginNewTransaction();
              mo.moveChild (4, 0, &um);
              um.beginNewTransaction();
              um.undo();
              um.undo();
              // After both undos the order is /a, /b, /c, /d again, and this makes it /a, the
              // global mute, /b, /c, /d. The row in the middle now has another type than its
              // neighbours.
              mo.addChild (juce::ValueTree (IDs::GLOBALMUTEOUTPUT), 1, &um);
          } },
    };

    // Six sequences, two moments of choosing and four rows make 48 cases, and each starts from a
    // rebuilt list.
    for (const auto& sequence : sequences)
    {
        for (const bool chooseFirst : { false, true })
        {
            for (int k = 0; k < 4; ++k)
            {
                SCOPED_TRACE (juce::String (sequence.name) + (chooseFirst ? ", chosen before" : ", chosen after") +
                              ", row " + juce::String (k));
                mappingOutput.removeAllChildren (nullptr);

                for (const auto& address : initial)
                    addOsc (address);

                openInspector();
                // Removes what earlier cases recorded, so that an undo inside the sequence can
                // reach only its own steps.
                undo()->clearUndoHistory();
                // A ValueTree is a handle to a shared node, so it keeps pointing at the same
                // output while its index changes.
                juce::ValueTree chosen;

                if (chooseFirst)
                {
                    clickRow (k);
                    chosen = mappingOutput.getChild (k);
                }

                sequence.change (mappingOutput, *undo());
                // The rows are compared only after pending updates have run, since the list may
                // still be rebuilding them.
                settle();
                pumpMessages();

                // Every row stands for the child at its index.
                ASSERT_EQ (list().getNumRows(), mappingOutput.getNumChildren());
                // Compares node identity, not contents: two outputs with equal properties would
                // still be told apart.
                for (int i = 0; i < list().getNumRows(); ++i)
                    ASSERT_EQ (list().getRow (i)->getOutputTree(), mappingOutput.getChild (i)) << "row " << i;

                if (chooseFirst)
                {
                    // The choice follows its output, unless that output went away meanwhile.
                    if (sequence.removesAnOutput && list().getSelectedIndex() != mappingOutput.indexOf (chosen))
                        chosen = mappingOutput.getChild (list().getSelectedIndex());
                    else
                        EXPECT_EQ (list().getSelectedIndex(), mappingOutput.indexOf (chosen));
                }
                else
                {
                    // Row k is taken from the changed list here, so it may stand for another
                    // output than row k did at the start.
                    clickRow (k);
                    chosen = mappingOutput.getChild (k);
                }

                // What Delete removes is the output outlined and shown in the settings.
                const auto row = list().getSelectedIndex();
                ASSERT_NE (list().getRow (row), nullptr);
                ASSERT_EQ (list().getRow (row)->getOutputTree(), chosen);
                // An OSC output is recognised by its address. The global mute, which one sequence
                // puts at row 1, shows nothing in the settings.
                const auto shown = chosen.getType() == IDs::OSCOUTPUT ? chosen[IDs::AddressPattern].toString()
                                                                      : juce::String ("(none)");
                EXPECT_EQ (shownInSettings(), shown);
                const auto before = mappingOutput.getNumChildren();
                EXPECT_TRUE (pressKey (juce::KeyPress::deleteKey));
                EXPECT_EQ (mappingOutput.getNumChildren(), before - 1);
                // The count alone would also fit the removal of a neighbour. A missing parent
                // proves that the chosen output itself is gone.
                EXPECT_FALSE (chosen.getParent().isValid()) << "another output was deleted";
                EXPECT_EQ (mappingOutput.indexOf (chosen), -1);
            }
        }
    }
}

// What the value box shows is what the output sends, to the box's two decimals: liblo's oscdump hears it.
TEST_F (MappingOutputInspectorTest, TheValueBoxSendsTheNumberItShows)
{
    Oscdump dump;
    // Stops here without the tool, because the comparisons below need a real receiver.
    ASSERT_TRUE (dump.ready) << "liblo's oscdump is needed (scripts/setup installs liblo-tools)";
    // Points the output at the port the receiver listens on, before the inspector opens and
    // anything can be sent.
    addOsc ("/v").setProperty (IDs::SendPort, dump.port, nullptr);
    openInspector();
    auto& box = inspector->getValueBox();

    const struct
    {
        const char* typed;
        const char* shown;
        // Compared exactly, because the stored number must be the rounded one and not the typed
        // one with more digits.
        double stored;
        const char* sent; // as oscdump prints a float32
    } cases[] = {
        { "12.345", "12.35", 12.35, "/v f 12.350000" }, { "0.125", "0.13", 0.13, "/v f 0.130000" },
        { "-7.005", "-7.01", -7.01, "/v f -7.010000" }, { "1.004", "1.00", 1.0, "/v f 1.000000" },
        { "64", "64.00", 64.0, "/v f 64.000000" },
    };

    // Halves are rounded away from zero: 0.125 becomes 0.13 and -7.005 becomes -7.01. With 1.004
    // the rest is dropped, and 64 only gains its two decimals in the display.
    for (const auto& c : cases)
    {
        box.textEdited (c.typed);
        EXPECT_EQ (box.label.getText(), c.shown) << c.typed;
        EXPECT_EQ ((double) mappingOutput[IDs::OutputValue], c.stored) << c.typed;

        // The click is posted, so messages have to run before the receiver can have heard
        // anything.
        inspector->getSendValueButton().triggerClick();
        settle();
        EXPECT_EQ (dump.nextMessage(), c.sent) << c.typed;
    }
}
