/*
 * Drives an OSC output editor through its own widgets and compares the outcome with the output's
 * ValueTree, the undo history and, at the end, with what liblo's oscdump receives. The fixture
 * adds one OSC output, binds the editor to it and empties the undo history, so canUndo() tells
 * about the test's own edits. Two stores are involved: the output's properties, and the
 * application's destination list, whose entries an output refers to by UniqueId rather than by
 * name. Clicks are posted as messages, so a test has to call pumpMessages() before it checks their
 * effect.
 */
#include "outputs/OscDestinationManager.h"
#include "outputs/OscOutputDevice.h"
#include "support/Oscdump.h"
#include "ui/ApplicationCommands.h"
#include "ui/mapping/OSCOutputComponent.h"
#include "ui/mapping/OscDestinationListComponent.h"
#include "ui/mapping/OutputEditorTest.h"

using namespace testing_support;

namespace
{
class OSCOutputComponentTest : public OutputEditorTest
{
protected:
    void SetUp() override
    {
        OutputEditorTest::SetUp();
        // A ValueTree copy shares its data with the original, so this handle sees destinations
        // added through the manager, and removing a child from it changes the engine's own list.
        destinations = engine->oscDestinations().destinations;
        osc = addOutput (IDs::OSCOUTPUT);
        editor = std::make_unique<OSCOutputComponent> (*engine);
        show (*editor);
        editor->setOutputTree (osc);
        pumpMessages();
        // Adding and binding the output may have left steps behind. Cleared after the pump, so
        // that late messages cannot put any back.
        undo()->clearUndoHistory();
    }

    void TearDown() override
    {
        // A test may have installed a callback that captures its local variables by reference.
        // Those are gone by now, so it is replaced before anything else can invoke it.
        ApplicationCommands::install ({});
        juce::PopupMenu::dismissAllActiveMenus();
        // The editor was built on the engine, so it goes before the base fixture tears down.
        editor.reset();
        OutputEditorTest::TearDown();
    }

    /** A destination of the application's list, as the destinations window makes it. */
    juce::ValueTree addDestination (const juce::String& name, int port = 9000)
    {
        auto destination = engine->oscDestinations().addNewDestination();
        // Written with a null undo manager, here and for the port, so preparing a destination adds
        // no undo step that a test could mistake for one of the editor's.
        destination.setProperty (IDs::Name, name, nullptr);
        destination.setProperty (IDs::Port, port, nullptr);
        return destination;
    }

    /** Opens the destination menu and picks the item with that id, as a person does; 0 dismisses it. */
    void chooseDestinationItem (int itemId)
    {
        auto& chooser = editor->getDestinationChooser();
        // Opening the popup is what brings the items up to date with the destination list. The
        // menu itself is closed again at once, and the choice is then made on the chooser by id.
        chooser.showPopup();
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages();

        // An id of 0 would clear a ComboBox's selection, which is not what dismissing a menu does,
        // so nothing is selected then. The synchronous notification runs the chooser's listeners
        // before the call returns.
        if (itemId != 0)
            chooser.setSelectedId (itemId, juce::sendNotificationSync);

        pumpMessages();
    }

    // Joins text and id, as in "Lights#1", because two destinations may share a name and then
    // differ by id alone.
    juce::StringArray destinationItems()
    {
        juce::StringArray items;
        auto& chooser = editor->getDestinationChooser();

        for (int i = 0; i < chooser.getNumItems(); ++i)
            items.add (chooser.getItemText (i) + "#" + juce::String (chooser.getItemId (i)));

        return items;
    }

    // Item ids match the stored OscOutputType: 1 is the manual address and port, 2 a named
    // destination.
    void chooseType (int itemId)
    {
        editor->getDestinationTypeChooser().setSelectedId (itemId, juce::sendNotificationSync);
        pumpMessages();
    }

    // True when the four parts are visible together. False means that at least one is hidden, not
    // that they all are, so tests that expect a hidden group also ask its parts one by one.
    bool manualRowsShown()
    {
        return editor->getIPAddressBox().isVisible() && editor->getPortBox().isVisible() &&
               editor->getIPAddressLabel().isVisible() && editor->getPortLabel().isVisible();
    }

    bool destinationRowShown()
    {
        return editor->getDestinationChooser().isVisible() && editor->getEditButton().isVisible() &&
               editor->getDestinationLabel().isVisible();
    }

    /** Types into a text box's editor and leaves it, as a person editing in place does. */
    static void typeInto (juce::Label& label, const juce::String& text)
    {
        label.showEditor();
        // A fatal assertion needs a function returning void and leaves only this helper. After a
        // failure the test goes on with nothing typed.
        ASSERT_NE (label.getCurrentTextEditor(), nullptr);
        label.getCurrentTextEditor()->setText (text);
        // False means the text is not discarded: leaving the editor commits it to the label, which
        // is what triggers validation and the write to the tree.
        label.hideEditor (false);
    }

    juce::ValueTree destinations, osc;
    std::unique_ptr<OSCOutputComponent> editor;
};
} // namespace

TEST_F (OSCOutputComponentTest, BeforeBindingItShowsDisplayDefaultsAndWritesNothing)
{
    OSCOutputComponent fresh (*engine);
    fresh.setBounds (0, 0, 450, 130);
    pumpMessages();
    // These texts differ from those of a newly added output, which has "/address" and port 9000,
    // so an editor that bound itself to some output would be noticed here.
    EXPECT_EQ (fresh.getAddressBox().getText(), "/message/1");
    EXPECT_EQ (fresh.getIPAddressBox().label.getText(), "127.0.0.1");
    EXPECT_EQ (fresh.getPortBox().label.getText(), "9050");
    EXPECT_EQ (fresh.getValueTypeButton().getButtonText(), "Float");
    EXPECT_EQ (fresh.getIPAddressBox().label.getStyle(), "TextBoxStyleOutlined");
    EXPECT_EQ (fresh.getAddressBox().getStyle(), "TextBoxStyleOutlined");

    // No node: neither the manual rows nor the destination row.
    EXPECT_FALSE (fresh.getIPAddressBox().isVisible());
    EXPECT_FALSE (fresh.getDestinationChooser().isVisible());
}

TEST_F (OSCOutputComponentTest, ManualTypeShowsAddressAndPortInTheGrid)
{
    ASSERT_EQ ((int) osc[IDs::OscOutputType], 1);
    EXPECT_EQ (editor->getAddressBox().getText(), "/address");
    EXPECT_EQ (editor->getIPAddressBox().label.getText(), "127.0.0.1");
    EXPECT_EQ (editor->getPortBox().label.getText(), "9000");
    EXPECT_EQ (editor->getDestinationTypeChooser().getText(), "Manual IP / Port");

    EXPECT_TRUE (manualRowsShown());
    EXPECT_FALSE (editor->getDestinationChooser().isVisible());
    EXPECT_FALSE (editor->getEditButton().isVisible());
    EXPECT_FALSE (editor->getDestinationLabel().isVisible());

    // Rows are 20 high and start 30 apart, at y 10, 40, 70 and 100. Labels end at x 100 and the
    // fields start at 110, which leaves a gap of 10.
    EXPECT_EQ (editor->getAddressBox().getBounds(), juce::Rectangle<int> (110, 10, 220, 20));
    EXPECT_EQ (editor->getDestinationTypeChooser().getBounds(), juce::Rectangle<int> (110, 40, 150, 20));
    EXPECT_EQ (editor->getIPAddressBox().getBounds(), juce::Rectangle<int> (110, 70, 150, 20));
    EXPECT_EQ (editor->getIPAddressLabel().getBounds(), juce::Rectangle<int> (0, 70, 100, 20));
    EXPECT_EQ (editor->getPortBox().getBounds(), juce::Rectangle<int> (110, 100, 50, 20));
    EXPECT_EQ (editor->getPortLabel().getBounds(), juce::Rectangle<int> (0, 100, 100, 20));
    EXPECT_EQ (editor->getValueTypeButton().getBounds(), juce::Rectangle<int> (270, 40, 60, 20));
    // Placed from the right edge: in a width of 450 it starts at 360 and, being 80 wide, ends 10
    // short of the edge.
    EXPECT_EQ (editor->getIgnoreValueButton().getBounds(), juce::Rectangle<int> (450 - 90, 100, 80, 20));

    saveTestImage (renderOnBackground (*editor), "osc-output-manual");
}

TEST_F (OSCOutputComponentTest, DestinationTypeShowsTheChooserWithThePencilAndUndoSwitchesBack)
{
    auto rack = addDestination ("Synth rack");
    osc.setProperty (IDs::OscDestination, rack[IDs::UniqueId], nullptr);
    editor->setOutputTree (osc);
    // The type switch below has to be the sole step in the history, so that one undo() leads back
    // to the manual type.
    undo()->clearUndoHistory();

    chooseType (2);
    EXPECT_EQ ((int) osc[IDs::OscOutputType], 2);
    EXPECT_FALSE (editor->getIPAddressBox().isVisible());
    EXPECT_FALSE (editor->getPortBox().isVisible());
    EXPECT_TRUE (destinationRowShown());
    EXPECT_EQ (editor->getDestinationChooser().getText(), "Synth rack");
    // The same rectangle as the manual IP address box, so the two groups must not be visible
    // together. The pencil follows after a gap of 10: 110 + 150 + 10 = 270.
    EXPECT_EQ (editor->getDestinationChooser().getBounds(), juce::Rectangle<int> (110, 70, 150, 20));
    EXPECT_EQ (editor->getEditButton().getBounds(), juce::Rectangle<int> (270, 70, 13, 20));
    saveTestImage (renderOnBackground (*editor), "osc-output-destination");

    ASSERT_TRUE (undo()->canUndo());
    undo()->undo();
    pumpMessages();
    EXPECT_EQ ((int) osc[IDs::OscOutputType], 1);
    EXPECT_TRUE (manualRowsShown());
    EXPECT_FALSE (editor->getDestinationChooser().isVisible());
    EXPECT_EQ (editor->getDestinationTypeChooser().getText(), "Manual IP / Port");

    // A type no chooser item names shows neither group.
    osc.setProperty (IDs::OscOutputType, 5, nullptr);
    EXPECT_FALSE (editor->getIPAddressBox().isVisible());
    EXPECT_FALSE (editor->getDestinationChooser().isVisible());
}

TEST_F (OSCOutputComponentTest, TheDestinationMenuListsTheCurrentNamedDestinationsAndAChoiceIsNoUndoStep)
{
    osc.setProperty (IDs::OscOutputType, 2, nullptr);
    auto lights = addDestination ("Lights");
    addDestination ({}); // unnamed: no item
    auto secondRack = addDestination ("Rack");
    addDestination ("Rack");
    undo()->clearUndoHistory();

    chooseDestinationItem (0);
    // An item's id is its position in the whole list plus one, and unnamed entries still count.
    // Lights at index 0 gets 1, the unnamed entry uses up 2 without an item, and the two Racks at
    // 2 and 3 get 3 and 4.
    EXPECT_EQ (destinationItems(), juce::StringArray ({ "Lights#1", "Rack#3", "Rack#4" }));
    EXPECT_TRUE (osc[IDs::OscDestination].toString().isEmpty()) << "a dismissed menu chooses nothing";

    chooseDestinationItem (3);
    // Id 3 leads back to index 2, the first of the two Racks. Comparing the UniqueId proves which
    // one was taken, as the shown text is the same for both.
    EXPECT_EQ (osc[IDs::OscDestination].toString(), secondRack[IDs::UniqueId].toString());
    EXPECT_EQ (editor->getDestinationChooser().getText(), "Rack");
    EXPECT_FALSE (undo()->canUndo());

    // Edits in the destinations window show the next time the menu opens.
    lights.setProperty (IDs::Name, "Stage lights", nullptr);
    destinations.removeChild (secondRack, nullptr);
    chooseDestinationItem (0);
    // With the first Rack gone, the other moves from index 3 to 2 and its item id from 4 to 3.
    // Item ids hold for one opening of the menu and must not be stored.
    EXPECT_EQ (destinationItems(), juce::StringArray ({ "Stage lights#1", "Rack#3" }));
    EXPECT_EQ (editor->getDestinationChooser().getText(), "Rack") << "a dismissed menu keeps the shown name";

    chooseDestinationItem (1);
    EXPECT_EQ (osc[IDs::OscDestination].toString(), lights[IDs::UniqueId].toString());
    EXPECT_FALSE (undo()->canUndo());
}

TEST_F (OSCOutputComponentTest, ADeletedDestinationShowsAsMissingAndTheOutputKeepsItsId)
{
    auto rack = addDestination ("Synth rack");
    const auto id = rack[IDs::UniqueId].toString();
    osc.setProperty (IDs::OscOutputType, 2, nullptr);
    osc.setProperty (IDs::OscDestination, id, nullptr);
    editor->setOutputTree (osc);
    EXPECT_EQ (editor->getDestinationChooser().getText(), "Synth rack");

    // Deleted in the destinations window.
    OscDestinationListComponent destinationsWindow (*engine);
    pumpMessages(); // the table lays its rows out
    auto* remove = dynamic_cast<juce::Button*> (
        destinationsWindow.getTable().getCellComponent (OscDestinationListComponent::deleteColumn, 0));
    ASSERT_NE (remove, nullptr);
    remove->triggerClick();
    pumpMessages();
    ASSERT_TRUE (alerts.answer ("OK"));
    ASSERT_EQ (destinations.getNumChildren(), 0);

    // Taken after the deletion, so the comparison below covers just the rebinding: showing the
    // missing text must not clear or replace the stored id.
    const auto before = projectXml();
    editor->setOutputTree (osc);
    pumpMessages();
    EXPECT_EQ (editor->getDestinationChooser().getText(), "Missing OSC Destination");
    EXPECT_EQ (osc[IDs::OscDestination].toString(), id);
    EXPECT_EQ (projectXml(), before);

    // Until another is chosen.
    addDestination ("Laptop");
    // The list was empty before Laptop was added, so it sits at index 0 and has item id 1.
    chooseDestinationItem (1);
    EXPECT_EQ (editor->getDestinationChooser().getText(), "Laptop");
    EXPECT_NE (osc[IDs::OscDestination].toString(), id);
}

TEST_F (OSCOutputComponentTest, ShowingOutputsNeverWritesThemEvenWhenNamesRepeat)
{
    // Two destinations of one name; the output uses the second, and the chooser still holds an earlier menu.
    addDestination ("Rack");
    auto second = addDestination ("Rack");
    osc.setProperty (IDs::OscOutputType, 2, nullptr);
    // Opening the menu fills the chooser with two items called "Rack". From here on, finding the
    // selection by its text would hit the first one, and writing that back would silently change
    // the output's destination.
    chooseDestinationItem (2);
    ASSERT_EQ (osc[IDs::OscDestination].toString(), second[IDs::UniqueId].toString());

    auto other = addOutput (IDs::OSCOUTPUT);
    // Value type and ignore switch are set unlike those of the first output, so each rebinding
    // flips the widgets. A widget that announced such a flip as a user's edit would alter one of
    // the trees.
    other.setProperty (IDs::SendValueType, 1, nullptr);
    other.setProperty (IDs::IgnoreReceivedValue, true, nullptr);
    pumpMessages();
    undo()->clearUndoHistory();
    const auto before = projectXml();

    // The second round starts from an editor that has already shown both outputs, which the first
    // does not.
    for (int round = 0; round < 2; ++round)
    {
        editor->setOutputTree (other);
        pumpMessages();
        EXPECT_EQ (editor->getDestinationChooser().getText(), "") << "no destination, none shown";
        EXPECT_EQ (editor->getValueTypeButton().getButtonText(), "Int");
        EXPECT_TRUE (editor->getIgnoreValueButton().getToggleState());
        editor->setOutputTree (osc);
        // Binding the tree that is already bound must be as harmless as a change of tree.
        editor->setOutputTree (osc);
        pumpMessages();
        EXPECT_EQ (editor->getDestinationChooser().getText(), "Rack");
        EXPECT_EQ (editor->getValueTypeButton().getButtonText(), "Float");

        // A second editor on the same output, built, shown and destroyed while the first stays
        // open. The pump after its destruction delivers whatever it may have posted, before the
        // project is compared.
        auto fresh = std::make_unique<OSCOutputComponent> (*engine);
        show (*fresh);
        fresh->setOutputTree (osc);
        pumpMessages();
        fresh.reset();
        pumpMessages();
    }

    EXPECT_EQ (osc[IDs::OscDestination].toString(), second[IDs::UniqueId].toString());
    EXPECT_EQ (projectXml(), before);
    EXPECT_FALSE (undo()->canUndo());
}

TEST_F (OSCOutputComponentTest, AddressPortAndSwitchEditsAreUndoStepsAndTheValueTypeReadsIntWhileOn)
{
    // Each row holds a name for the trace, the edit as a person makes it, the property it should
    // change and the value expected there.
    const struct
    {
        const char* what;
        std::function<void()> edit;
        juce::Identifier property;
        juce::var after;
    } edits[] = {
        { "address", [&] { typeInto (editor->getAddressBox(), "/glove/fist $ 2"); }, IDs::AddressPattern,
          "/glove/fist $ 2" },
        { "ip", [&] { typeInto (editor->getIPAddressBox().label, "10.0.0.7"); }, IDs::IPAddress, "10.0.0.7" },
        { "port", [&] { editor->getPortBox().textEdited ("57120"); }, IDs::SendPort, 57120 },
        { "ignore", [&] { editor->getIgnoreValueButton().triggerClick(); }, IDs::IgnoreReceivedValue, true },
        { "value type", [&] { editor->getValueTypeButton().triggerClick(); }, IDs::SendValueType, true },
    };

    for (const auto& e : edits)
    {
        SCOPED_TRACE (e.what);
        const auto before = osc[e.property];
        // UndoManager adds actions to the current transaction until a new one begins. Without
        // this, undo() could take back the previous row's edit too.
        undo()->beginNewTransaction();
        e.edit();
        pumpMessages();
        EXPECT_EQ (osc[e.property], e.after);
        ASSERT_TRUE (undo()->canUndo());
        undo()->undo();
        pumpMessages();
        EXPECT_EQ (osc[e.property], before);
        // The redo leaves the edit in place, so after the loop the output holds the five new
        // values and the history ends with the value type.
        undo()->redo();
        pumpMessages();
        EXPECT_EQ (osc[e.property], e.after);
    }

    EXPECT_EQ (editor->getAddressBox().getText(), "/glove/fist $ 2");
    EXPECT_EQ (editor->getValueTypeButton().getButtonText(), "Int");
    // Takes back the last row alone, the value type, so the button returns to Float.
    undo()->undo();
    pumpMessages();
    EXPECT_FALSE ((bool) osc[IDs::SendValueType]);
    EXPECT_EQ (editor->getValueTypeButton().getButtonText(), "Float");

    // An address changed elsewhere (another editor, an undo) shows at once.
    osc.setProperty (IDs::AddressPattern, "/elsewhere", nullptr);
    EXPECT_EQ (editor->getAddressBox().getText(), "/elsewhere");
}

TEST_F (OSCOutputComponentTest, BadAddressesAndPortsOutsideTheUdpRangeAreRefused)
{
    // Three parts instead of four. The refused text must leave the stored address alone.
    typeInto (editor->getIPAddressBox().label, "127.0.0");
    EXPECT_EQ (takeCalloutMessage(), "Must be a valid IP address");
    EXPECT_EQ (osc[IDs::IPAddress].toString(), "127.0.0.1");

    // The values just below and just above the range, then one far outside it.
    for (auto* refused : { "1023", "65536", "99999" })
    {
        editor->getPortBox().textEdited (refused);
        EXPECT_EQ (takeCalloutMessage(), "Values must be between 1024 and 65535") << refused;
        EXPECT_EQ ((int) osc[IDs::SendPort], 9000) << refused;
    }

    // The upper limit itself is allowed. The empty message also shows that the earlier callouts
    // were taken and no new one appeared.
    editor->getPortBox().textEdited ("65535");
    EXPECT_EQ (takeCalloutMessage(), "");
    EXPECT_EQ ((int) osc[IDs::SendPort], 65535);
}

TEST_F (OSCOutputComponentTest, ThePencilOpensTheDestinationsWindowThroughTheApplicationsCommand)
{
    juce::Array<juce::CommandID> invoked;
    // Installed before the click, as the command is sent while the posted click is delivered.
    ApplicationCommands::install ([&] (juce::CommandID id) { invoked.add (id); });
    osc.setProperty (IDs::OscOutputType, 2, nullptr);

    editor->getEditButton().triggerClick();
    pumpMessages();
    ASSERT_EQ (invoked.size(), 1);
    EXPECT_EQ (invoked[0], 0x201c);
    EXPECT_FALSE (undo()->canUndo());
}

TEST_F (OSCOutputComponentTest, WhatIsTypedHereIsWhereTheOutputSends)
{
    Oscdump dump;
    ASSERT_TRUE (dump.ready) << "liblo's oscdump is needed (scripts/setup installs liblo-tools)";

    // Manual: the address and port typed, the value as a float.
    typeInto (editor->getAddressBox(), "/glove/fist");
    // The port has to lie within the box's range of 1024 to 65535. The callout check tells a
    // refused port apart from a message that was lost.
    editor->getPortBox().textEdited (juce::String (dump.port));
    ASSERT_EQ (takeCalloutMessage(), "") << "oscdump's port " << dump.port << " is refused";
    mappingOutput.setProperty (IDs::OutputValue, 0.5, nullptr);
    // Notifies the tree's listeners of this property without changing a value, which is how the
    // send button's press is imitated. The value 0.5 must be set beforehand, as it is what gets
    // sent.
    mappingOutput.sendPropertyChangeMessage (IDs::SendMessageButtonPressed);
    settle();
    EXPECT_EQ (dump.nextMessage(), "/glove/fist f 0.500000");

    // As an integer, without the value.
    editor->getValueTypeButton().triggerClick();
    typeInto (editor->getAddressBox(), "/scene 3");
    editor->getIgnoreValueButton().triggerClick();
    pumpMessages();
    mappingOutput.sendPropertyChangeMessage (IDs::SendMessageButtonPressed);
    settle();
    // With the received value ignored, 0.5 is left out and the 3 typed after the address is the
    // sole argument, sent as an integer because the type is Int.
    EXPECT_EQ (dump.nextMessage(), "/scene i 3");

    // A named destination chosen here; its port as a stored list may hold it, above what the window lets a
    // person type.
    editor->getIgnoreValueButton().triggerClick();
    editor->getValueTypeButton().triggerClick();
    typeInto (editor->getAddressBox(), "/named");
    // A decoy in first place: a choice that ended up on the wrong entry would send to port 9, and
    // no message would reach the dump.
    addDestination ("Nowhere", 9);
    addDestination ("Dump", dump.port);
    // The output's own port is changed from the dump's, so that the message has to arrive by way
    // of the chosen destination.
    editor->getPortBox().textEdited ("9000");
    chooseType (2);
    chooseDestinationItem (2);
    mappingOutput.sendPropertyChangeMessage (IDs::SendMessageButtonPressed);
    settle();
    EXPECT_EQ (dump.nextMessage(), "/named f 0.500000");
}
