/*
 * Works the destinations table through its cells and checks both the ValueTree list behind it and
 * the copy kept in the application's settings. An edit goes from a cell into the list and on to
 * the settings, without an undo step. Deletion first asks through an alert, which the test answers
 * by button name. Cells are looked up again by column and row at each use, since the table creates
 * and replaces them as rows come and go, and messages must be pumped before a new row's cells can
 * be found.
 */
#include "outputs/OscDestinationManager.h"
#include "ui/look/IPAddressLabel.h"
#include "ui/look/Labels.h"
#include "ui/look/NumberBox.h"
#include "ui/mapping/OscDestinationListComponent.h"
#include "ui/mapping/OutputEditorTest.h"

using namespace testing_support;

namespace
{
class OscDestinationListTest : public OutputEditorTest
{
protected:
    void SetUp() override
    {
        OutputEditorTest::SetUp();
        // Shares its data with the engine's list, so it shows what the component writes without
        // being fetched again.
        list = engine->oscDestinations().destinations;
        component = std::make_unique<OscDestinationListComponent> (*engine);
        window.setSize (450, 400);
        window.addAndMakeVisible (*component);
        // The table creates its cells while laying out, so none can be relied on before this.
        pumpMessages();
    }

    void TearDown() override
    {
        // Built on the engine, so it is destroyed before the base fixture tears down.
        component.reset();
        OutputEditorTest::TearDown();
    }

    // Gives null when the table has no component there and also when the component is of another
    // type. Tests that are about the cells' presence assert this before using them.
    template <typename CellType>
    CellType* cell (OscDestinationListComponent::ColumnIds column, int row)
    {
        return dynamic_cast<CellType*> (component->getTable().getCellComponent (column, row));
    }

    PanelLabel* nameCell (int row) { return cell<PanelLabel> (OscDestinationListComponent::nameColumn, row); }
    IPAddressLabel<PanelLabel>* ipCell (int row)
    {
        return cell<IPAddressLabel<PanelLabel>> (OscDestinationListComponent::ipAddressColumn, row);
    }
    IntegerNumberBox* portCell (int row)
    {
        return cell<IntegerNumberBox> (OscDestinationListComponent::portColumn, row);
    }
    juce::Button* deleteCell (int row) { return cell<juce::Button> (OscDestinationListComponent::deleteColumn, row); }

    void clickAdd()
    {
        // triggerClick() posts the click. After the pump the destination is in the list and its
        // row in the table.
        component->getAddButton().triggerClick();
        pumpMessages();
    }

    /** Types into a label's editor and leaves it, as a person editing in place does. */
    static void typeInto (juce::Label& label, const juce::String& text)
    {
        label.showEditor();
        ASSERT_NE (label.getCurrentTextEditor(), nullptr);
        label.getCurrentTextEditor()->setText (text);
        // False keeps the typed text, so the label commits it as if the person had clicked
        // elsewhere.
        label.hideEditor (false);
    }

    juce::ValueTree list;
    std::unique_ptr<OscDestinationListComponent> component;
};
} // namespace

TEST_F (OscDestinationListTest, TheWindowHasItsSizeTableAndButtonWhereTheyBelong)
{
    EXPECT_EQ (component->getBounds(), juce::Rectangle<int> (0, 0, 450, 400));
    // The table leaves 16 on either side, 39 above and 46 below: 450 - 32 = 418 and 400 - 39 - 46
    // = 315. The button's bottom edge, 364 + 20 = 384, is 16 above the window's.
    EXPECT_EQ (component->getTable().getBounds(), juce::Rectangle<int> (16, 39, 418, 315));
    EXPECT_EQ (component->getAddButton().getBounds(), juce::Rectangle<int> (21, 364, 20, 20));

    auto& header = component->getTable().getHeader();
    ASSERT_EQ (header.getNumColumns (true), 4);

    // Listed in display order, which is not id order: the delete column has id 4 but stands first,
    // with an empty title.
    const struct
    {
        int id;
        const char* title;
        int width;
    } columns[] = { { 4, "", 20 }, { 1, "Destination Name", 200 }, { 2, "IP Address", 80 }, { 3, "Port", 60 } };

    for (int i = 0; i < 4; ++i)
    {
        const auto& c = columns[i];
        SCOPED_TRACE (c.title);
        EXPECT_EQ (header.getColumnIdOfIndex (i, true), c.id);
        EXPECT_EQ (header.getColumnName (c.id), c.title);
        EXPECT_EQ (header.getColumnWidth (c.id), c.width);
        EXPECT_TRUE (header.isColumnVisible (c.id));
    }

    // An id of 0 means that no column is sorted by, so rows keep the order of the list and a row
    // number equals a child index.
    EXPECT_EQ (header.getSortColumnId(), 0);

    // A smaller window keeps the margins; a tiny one squeezes without negative sizes.
    component->setSize (300, 200);
    EXPECT_EQ (component->getTable().getBounds(), juce::Rectangle<int> (16, 39, 268, 115));
    EXPECT_EQ (component->getAddButton().getBounds(), juce::Rectangle<int> (21, 164, 20, 20));
    // Smaller than the margins: 20 - 32 and 40 - 85 would be negative, so both sizes stop at 0.
    // Only 40 - 32 = 8 remain between the top and bottom margins, which puts the table's top at 16
    // + 8 = 24 instead of 39.
    component->setSize (20, 40);
    EXPECT_EQ (component->getTable().getBounds(), juce::Rectangle<int> (16, 24, 0, 0));
    component->setSize (450, 400);
}

TEST_F (OscDestinationListTest, AnEmptyListShowsNoRowsAndTheAddButtonAddsADefaultDestination)
{
    ASSERT_EQ (list.getNumChildren(), 0);
    EXPECT_EQ (component->getNumRows(), 0);
    EXPECT_EQ (component->getTable().getNumRows(), 0);

    clickAdd();
    clickAdd();
    ASSERT_EQ (list.getNumChildren(), 2);
    EXPECT_EQ (component->getTable().getNumRows(), 2);

    ASSERT_NE (nameCell (1), nullptr);
    EXPECT_EQ (nameCell (1)->getText(), "Destination");
    ASSERT_NE (ipCell (1), nullptr);
    EXPECT_EQ (ipCell (1)->label.getText(), "127.0.0.1");
    ASSERT_NE (portCell (1), nullptr);
    EXPECT_EQ (portCell (1)->label.getText(), "9000");
    ASSERT_NE (deleteCell (1), nullptr);
    EXPECT_EQ (deleteCell (1)->getTitle(), "Delete OSC Destination");
    // Row 2 is one past the end. Asking for a plain Component rules out a type mismatch, so null
    // here means that there is no cell.
    EXPECT_EQ (cell<juce::Component> (OscDestinationListComponent::nameColumn, 2), nullptr);

    // Stored at once, and no undo step.
    EXPECT_EQ (settings->getXmlValue (IDs::OscDestinationList).getNumChildren(), 2);
    EXPECT_FALSE (undo()->canUndo());

    saveTestImage (renderComponent (*component), "osc-destinations");
}

TEST_F (OscDestinationListTest, CellsEditTheDestinationInPlaceAndRefuseBadAddressesAndPorts)
{
    clickAdd();
    auto destination = list.getChild (0);

    typeInto (*nameCell (0), "Synth rack");
    EXPECT_EQ (destination[IDs::Name].toString(), "Synth rack");

    // The last part exceeds 255, so the address is refused and the default stays.
    typeInto (ipCell (0)->label, "192.168.1.300");
    EXPECT_EQ (takeCalloutMessage(), "Must be a valid IP address");
    EXPECT_EQ (destination[IDs::IPAddress].toString(), "127.0.0.1");
    typeInto (ipCell (0)->label, "127.0.0.2");
    EXPECT_EQ (takeCalloutMessage(), "");
    EXPECT_EQ (destination[IDs::IPAddress].toString(), "127.0.0.2");

    // The same range as an OSC output's own port: every port above the system's.
    for (auto* refused : { "1023", "65536", "99999" })
    {
        portCell (0)->textEdited (refused);
        EXPECT_EQ (takeCalloutMessage(), "Values must be between 1024 and 65535") << refused;
        EXPECT_EQ ((int) destination[IDs::Port], 9000) << refused;
    }

    // Both limits count as valid. The order matters too: 1024 comes last and is the port expected
    // in the settings further down.
    for (auto taken : { 65535, 57120, 1024 })
    {
        portCell (0)->textEdited (juce::String (taken));
        EXPECT_EQ ((int) destination[IDs::Port], taken);
    }

    // A change made elsewhere shows in the bound cells; a name may be empty or repeat another.
    destination.setProperty (IDs::Name, {}, nullptr);
    EXPECT_EQ (nameCell (0)->getText(), "");
    clickAdd();
    typeInto (*nameCell (1), "");
    EXPECT_EQ (list.getChild (1)[IDs::Name].toString(), "");

    // Read while the component is still open: edits must reach the settings as they are made, not
    // when the window closes.
    const auto stored = settings->getXmlValue (IDs::OscDestinationList);
    EXPECT_EQ (stored.getChild (0)[IDs::IPAddress].toString(), "127.0.0.2");
    EXPECT_EQ ((int) stored.getChild (0)[IDs::Port], 1024);
    EXPECT_FALSE (undo()->canUndo());
}

TEST_F (OscDestinationListTest, DeletingAsksFirstAndCancelKeepsTheDestination)
{
    clickAdd();
    clickAdd();
    typeInto (*nameCell (0), "Keep me");
    typeInto (*nameCell (1), "Remove me");

    deleteCell (1)->triggerClick();
    pumpMessages();
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Delete OSC Destination");
    EXPECT_EQ (alerts.shown[0].message, "Are you sure you want to delete this OSC destination?");
    EXPECT_EQ (alerts.shown[0].icon, AlertSpec::Icon::none);
    ASSERT_TRUE (alerts.answer ("Cancel"));
    EXPECT_EQ (list.getNumChildren(), 2);

    // Two questions for the same row: the second answer finds it gone and does nothing.
    deleteCell (1)->triggerClick();
    deleteCell (1)->triggerClick();
    pumpMessages();
    ASSERT_TRUE (alerts.answer ("OK"));
    ASSERT_EQ (list.getNumChildren(), 1);
    EXPECT_EQ (component->getTable().getNumRows(), 1);
    EXPECT_EQ (nameCell (0)->getText(), "Keep me");
    ASSERT_TRUE (alerts.answer ("OK"));
    EXPECT_EQ (list.getNumChildren(), 1);

    // An answer that comes after the window closed still deletes.
    deleteCell (0)->triggerClick();
    pumpMessages();
    // The question outlives the component that asked it, so the code that handles the answer must
    // not depend on the component still existing.
    component.reset();
    ASSERT_TRUE (alerts.answer ("OK"));
    EXPECT_EQ (list.getNumChildren(), 0);
    EXPECT_EQ (settings->getXmlValue (IDs::OscDestinationList).getNumChildren(), 0);
}

TEST_F (OscDestinationListTest, DestinationsEditedHereComeBackAfterARestart)
{
    clickAdd();
    clickAdd();
    typeInto (*nameCell (0), "Lighting desk");
    typeInto (ipCell (0)->label, "127.0.0.5");
    portCell (0)->textEdited ("7700");
    typeInto (*nameCell (1), "Visuals");
    const auto firstId = list.getChild (0)[IDs::UniqueId].toString();

    // The settings are written out when the application quits and read again when it starts.
    component.reset();
    // Destroyed before its successor is made. A plain assignment would construct the new settings
    // first, and they would read the store before the old ones had written it.
    settings.reset();
    settings = std::make_unique<ApplicationSettings> (clock);
    provideToEngine<ApplicationSettings> (*settings);
    // The engine's own manager still has its list in memory. A newly built one has to load it, and
    // must come after the new settings were handed to the engine.
    OscDestinationManager restarted (*engine);

    ASSERT_EQ (restarted.destinations.getNumChildren(), 2);
    const auto first = restarted.destinations.getChild (0);
    EXPECT_EQ (first[IDs::Name].toString(), "Lighting desk");
    EXPECT_EQ (first[IDs::IPAddress].toString(), "127.0.0.5");
    EXPECT_EQ ((int) first[IDs::Port], 7700);
    EXPECT_EQ (first[IDs::UniqueId].toString(), firstId);
    EXPECT_EQ (restarted.destinations.getChild (1)[IDs::Name].toString(), "Visuals");
}

TEST_F (OscDestinationListTest, AStoredPortBelowTheTypedRangeShowsAndStaysAsStored)
{
    // Settings from elsewhere may hold a port the cells refuse to take typed, such as a web server's 80.
    auto destination = engine->oscDestinations().addNewDestination();
    // Set on the tree directly, since the cell would refuse 80.
    destination.setProperty (IDs::Port, 80, nullptr);
    const auto stored = settings->getXmlValue (IDs::OscDestinationList).toXmlString();

    // Replaces the component from SetUp, which was opened before this destination existed, so that
    // the port is read while a window is being opened.
    component = std::make_unique<OscDestinationListComponent> (*engine);
    window.addAndMakeVisible (*component);
    pumpMessages();
    ASSERT_NE (portCell (0), nullptr);
    EXPECT_EQ (portCell (0)->label.getText(), "80");

    // Opening and closing the window writes nothing.
    component.reset();
    pumpMessages();
    EXPECT_EQ ((int) destination[IDs::Port], 80);
    // The whole stored XML is compared, so a rewrite of some other property would show as well.
    EXPECT_EQ (settings->getXmlValue (IDs::OscDestinationList).toXmlString(), stored);

    // Typed, the same number is refused and the stored one kept; one in range replaces it.
    component = std::make_unique<OscDestinationListComponent> (*engine);
    window.addAndMakeVisible (*component);
    pumpMessages();
    portCell (0)->textEdited ("80");
    EXPECT_EQ (takeCalloutMessage(), "Values must be between 1024 and 65535");
    EXPECT_EQ ((int) destination[IDs::Port], 80);
    // The range applies to what is typed, not to what is stored. After the refusal the cell goes
    // on showing the stored 80, although that lies outside the range itself.
    EXPECT_EQ (portCell (0)->label.getText(), "80");
    portCell (0)->textEdited ("7700");
    EXPECT_EQ ((int) destination[IDs::Port], 7700);
}
