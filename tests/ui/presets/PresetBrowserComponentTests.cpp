/*
 * Runs the preset browser against preset files written to temporary library folders and checks
 * what it lists, sorts, filters, deletes, imports and loads. A test normally writes its files
 * first and then opens the browser, because rows appear only after the file work that reads the
 * libraries has finished. The helpers reach the component through `current`, a plain pointer that
 * still works when a dialog window has taken ownership from `browser`. Alerts, file choosers and
 * popup menus are answered from the test, and messages are pumped after a click or filter change
 * before its result is read.
 */
#include "core/UnsavedWork.h"
#include "devices/DeviceIDs.h"
#include "devices/GloveTypeChooser.h"
#include "model/ProjectFiles.h"
#include "platform/InstalledResources.h"
#include "presets/PresetIDs.h"
#include "support/ArrangementManagerTest.h"
#include "support/ComponentImages.h"
#include "support/FileWorkWaits.h"
#include "support/ImmutableFile.h"
#include "support/MessageLoop.h"
#include "support/ScriptedFileChoosers.h"
#include "support/TemporaryFolder.h"
#include "support/TemporaryUserFolders.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/look/ThemeColours.h"
#include "ui/presets/PresetBrowserComponent.h"
#include "ui/sidebar/SidebarMenus.h"

#include <gtest/gtest.h>

namespace
{
/** Answers the glove question at once with the 2025 glove. */
struct BrowserGloveAnswer final : GloveTypeChooser
{
    explicit BrowserGloveAnswer (Engine& engine) : handed (engine, this) {}

    void chooseGloveType (std::function<void (juce::String)> onChosen) override
    {
        // The answer is given inside the call, before chooseGloveType returns, so a load that asks
        // for the glove goes on without waiting for a dialog.
        onChosen (IDs::OndoGloveV2Device.toString());
    }

    testing_support::HandedPart<GloveTypeChooser> handed;
};

class PresetBrowserTest : public ArrangementManagerTest
{
protected:
    void handToEngine (Engine::Handed& engineMade) override
    {
        ArrangementManagerTest::handToEngine (engineMade);
        // The engine is given a pointer to the fixture's own member, so a test can change
        // `choosers.answerWith` right up to the click that opens a chooser.
        engineMade.provide<FileChoosers> (&choosers);
    }

    void SetUp() override
    {
        ArrangementManagerTest::SetUp();
        // The redirect is static state that outlives this fixture. It is set before a test asks
        // for a preset folder, and TearDown undoes it with an empty file so that later tests do
        // not look into a folder that has been removed.
        InstalledResources::redirectBaseFolder (share.get());

        // The device filter shows the kinds' names; the kinds stay ones this engine cannot make.
        manager().registerDeviceKind ({ IDs::MidiInterfaceDevice, "MIDI Interface", {} });
        manager().registerDeviceKind ({ IDs::OscInterfaceDevice, "OSC Interface", {} });
        bindArrangementsWithScenes ({ 1 });
        settle();
    }

    void TearDown() override
    {
        // The hook that the delete test installs captures the fixture and writes to `menus`, so it
        // is taken out before those members are destroyed.
        SidebarMenus::install ({});
        // The browser was built on the engine, so it is destroyed, and messages still queued are
        // run, before the base class tears its own parts down. When a test has released the
        // browser into a window, this reset has nothing to do.
        browser.reset();
        testing_support::pumpMessages();
        InstalledResources::redirectBaseFolder ({});
        ArrangementManagerTest::TearDown();
    }

    void writePreset (const juce::File& file, const juce::String& name, const juce::String& creator,
                      const juce::String& tags = {}, const char* deviceType = nullptr)
    {
        juce::ValueTree tree (IDs::PRESET, { { IDs::Name, name }, { IDs::Creator, creator } });
        // A ValueTree is a handle to shared data, so the Preset and `tree` work on the same node.
        // The device and scene lists fetched by name below are not created in this helper: they
        // are there because a Preset was built on the tree first. Without that step the appended
        // children would have no list to go into.
        Preset preset (*engine, tree);
        preset.setTags (tags);

        if (deviceType != nullptr)
            tree.getChildWithName (IDs::DEVICELIST)
                .appendChild (juce::ValueTree (IDs::DEVICE, { { IDs::DeviceType, deviceType } }), nullptr);

        // The scene takes the preset's name as its title, which is how the double-click test
        // recognises the loaded scene in the arrangement.
        juce::ValueTree scene (IDs::SCENE, { { IDs::Title, name } });
        tree.getChildWithName (IDs::SCENELIST).appendChild (scene, nullptr);
        // ASSERT_TRUE returns only from the function it stands in. After a failed write the
        // calling test is marked as failed but still runs on.
        ASSERT_TRUE (writeValueTreeToXmlFile (tree, file));
    }

    /** Core "Zeta" (OSC interface), then the user's "alpha 10" and "alpha 9" in that order of files. */
    void writeLibrary()
    {
        // The values are chosen so that orders and filters can be told apart: "alpha 10" lies in
        // the earlier file but sorts after "alpha 9", " Ana " has spaces to trim, one creator is
        // empty and one preset has no device.
        writePreset (Preset::getCorePresetsFolder().getChildFile ("Zeta.preset"), "Zeta", "Bo", "drums",
                     "OscInterfaceDevice");
        writePreset (Preset::getUserPresetsFolder().getChildFile ("a.preset"), "alpha 10", " Ana ", "pads");
        writePreset (Preset::getUserPresetsFolder().getChildFile ("b.preset"), "alpha 9", "", "pads, keys",
                     "MidiInterfaceDevice");
    }

    PresetBrowserComponent& open()
    {
        // Constructing the component is enough to start the reading of the libraries, so finishing
        // the file work below leaves the rows in place when open() returns.
        browser = std::make_unique<PresetBrowserComponent> (*engine);
        current = browser.get();
        finishFiles();
        return *browser;
    }

    /** Runs the file work started (the libraries' reads, an import) until it and its answers are done. */
    void finishFiles() { EXPECT_TRUE (testing_support::finishFileWork (engine->getUnsavedWork().getFileWork())); }

    juce::StringArray shownNames() const
    {
        juce::StringArray names;

        // The names keep the order of the component's shown list, so an index in the result is
        // also a table row, which rowOf() relies on.
        for (const auto& preset : current->getShownPresets())
            names.add (preset->getName());

        return names;
    }

    static juce::StringArray itemsOf (juce::ComboBox& box)
    {
        juce::StringArray items;

        for (int i = 0; i < box.getNumItems(); ++i)
            items.add (box.getItemText (i));

        return items;
    }

    // A name that is not shown gives -1, so callers use it only for presets that the current
    // filters let through.
    int rowOf (const juce::String& name) const { return shownNames().indexOf (name); }

    juce::MouseEvent clickOn (int row, juce::ModifierKeys mods)
    {
        // The point is the centre of the row's Name cell, measured from the table's own corner to
        // suit the table being the event's component. The event is built by hand because the tests
        // call the table model directly and no real mouse input takes place.
        const auto position = current->getTable().getCellPosition (1, row, true).getCentre().toFloat();
        auto* target = &current->getTable();
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 position,
                 mods,
                 1.0f,
                 0.0f,
                 0.0f,
                 0.0f,
                 0.0f,
                 target,
                 target,
                 juce::Time::getCurrentTime(),
                 position,
                 juce::Time::getCurrentTime(),
                 1,
                 false };
    }

    void rightClickRow (int row)
    {
        current->getTable().getModel()->cellClicked (
            row, 1, clickOn (row, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    }

    TemporaryUserFolders userFolders;
    testing_support::TemporaryFolder share, elsewhere;
    ScriptedFileChoosers choosers;
    // Owns the component until a test releases it into a dialog window. `current` then still
    // points to it but does not keep it alive.
    std::unique_ptr<PresetBrowserComponent> browser;
    PresetBrowserComponent* current = nullptr;
    // Each entry holds the item texts of one popup menu, in the order in which the menus were
    // opened.
    std::vector<juce::StringArray> menus;
};
} // namespace

TEST_F (PresetBrowserTest, AnEmptyLibraryShowsAnEmptyTableWithSixColumnsAndOnlyTheAllItems)
{
    auto& b = open();
    EXPECT_EQ (b.getWidth(), 1070);
    EXPECT_EQ (b.getHeight(), 400);
    EXPECT_EQ (b.getTable().getModel()->getNumRows(), 0);
    EXPECT_EQ (itemsOf (b.getCreatorFilterBox()), juce::StringArray ({ "All Creators" }));
    EXPECT_EQ (itemsOf (b.getDeviceFilterBox()), juce::StringArray ({ "All Devices" }));
    EXPECT_EQ (b.getCreatorFilterBox().getText(), "All Creators");

    struct Column
    {
        int id;
        const char* title;
        int width;
    };

    // The widths add up to 750, which is 20 less than the table's 770. The painting test samples
    // its background colours in that remainder.
    const Column expected[] = { { 1, "Name", 120 },         { 2, "Creator", 120 }, { 3, "Device(s)", 130 },
                                { 4, "Requirements", 150 }, { 5, "Tags", 150 },    { 6, "Group", 80 } };
    auto& header = b.getTable().getHeader();
    ASSERT_EQ (header.getNumColumns (true), 6);

    for (const auto& column : expected)
    {
        EXPECT_EQ (header.getColumnName (column.id), column.title);
        EXPECT_EQ (header.getColumnWidth (column.id), column.width) << column.title;
        // The ids run from 1 and the visible positions from 0, so an unmoved column stands at its
        // id less one.
        EXPECT_EQ (header.getIndexOfColumnId (column.id, true), column.id - 1);
    }

    EXPECT_EQ (header.getSortColumnId(), 1);
    EXPECT_TRUE (header.isSortedForwards());

    // Strip of 25 within 16 + 10 of the top; buttons from the right, boxes from the left; table 770 to the right.
    EXPECT_EQ (b.getLoadButton().getBounds(), juce::Rectangle<int> (954, 26, 100, 25));
    // From the right edge: 1070 - 16 - 100 = 954 for Load, then 954 - 10 - 100 = 844 for Import.
    EXPECT_EQ (b.getImportButton().getBounds(), juce::Rectangle<int> (844, 26, 100, 25));
    EXPECT_EQ (b.getDeviceFilterBox().getBounds(), juce::Rectangle<int> (16, 26, 150, 25));
    EXPECT_EQ (b.getCreatorFilterBox().getBounds(), juce::Rectangle<int> (176, 26, 150, 25));
    // The search field takes what the boxes and buttons leave: it starts at 176 + 150 + 10 = 336
    // and ends at 834, 10 short of Import.
    EXPECT_EQ (b.getSearchComponent().getBounds(), juce::Rectangle<int> (336, 26, 498, 25));
    // The table starts at 1070 - 16 - 770 = 284 and at 26 + 25 + 10 = 61 from the top, and its
    // height is 400 - 16 - 61 = 323. The summary fills the 258 left between the margin at 16 and
    // the gap before the table.
    EXPECT_EQ (b.getTable().getBounds(), juce::Rectangle<int> (284, 61, 770, 323));
    EXPECT_EQ (b.getSummary().getBounds(), juce::Rectangle<int> (16, 61, 258, 323));
    EXPECT_EQ (b.getLoadButton().getButtonText(), "Load this preset");
    EXPECT_TRUE (b.getLoadButton().getToggleState());
    EXPECT_EQ (b.getImportButton().getButtonText(), "Import preset");

    // No preset selected: Load says so.
    b.getLoadButton().triggerClick();
    // triggerClick() posts the click as a message, so the alert cannot exist until the queue has
    // run.
    testing_support::pumpMessages();
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "No Preset Selected");
    EXPECT_EQ (alerts.shown[0].message, "Please select a preset to load");
}

TEST_F (PresetBrowserTest, PresetsAreSortedByNameAndAFilterChangeRestoresLibraryOrder)
{
    writeLibrary();
    auto& b = open();

    // Library order is core first; the header's first sort then orders names naturally, ignoring case.
    ASSERT_EQ (b.getAllPresets().size(), 3u);
    EXPECT_EQ (b.getAllPresets()[0]->getName(), "Zeta");
    EXPECT_EQ (shownNames(), juce::StringArray ({ "alpha 9", "alpha 10", "Zeta" }));

    // The creators are sorted, not listed in library order, which would put Bo first. The empty
    // creator of "alpha 9" gets a blank item of its own, so "Ana" is at index 2.
    EXPECT_EQ (itemsOf (b.getCreatorFilterBox()), juce::StringArray ({ "All Creators", "", "Ana", "Bo" }));
    EXPECT_EQ (itemsOf (b.getDeviceFilterBox()),
               juce::StringArray ({ "All Devices", "MIDI Interface", "OSC Interface" }));

    b.getTable().getHeader().setSortColumnId (6, false); // Group, backwards: user presets first
    testing_support::pumpMessages();
    // Only the last row is checked, because the two user presets have the same group and the test
    // leaves their order open.
    EXPECT_EQ (shownNames()[2], "Zeta");

    b.getCreatorFilterBox().setSelectedItemIndex (2); // "Ana" matches the trimmed " Ana "
    testing_support::pumpMessages();
    EXPECT_EQ (shownNames(), juce::StringArray ({ "alpha 10" }));

    // Id 1 is the "All Creators" item. Ids and indexes differ here: setSelectedItemIndex() counts
    // from 0.
    b.getCreatorFilterBox().setSelectedId (1);
    testing_support::pumpMessages();
    const auto libraryOrder = shownNames();
    ASSERT_EQ (libraryOrder.size(), 3);
    // The backwards sort by group had put Zeta last. Finding it first shows that the filter change
    // rebuilt the rows in library order and did not sort them again.
    EXPECT_EQ (libraryOrder[0], "Zeta");

    b.getDeviceFilterBox().setSelectedItemIndex (1);
    testing_support::pumpMessages();
    EXPECT_EQ (shownNames(), juce::StringArray ({ "alpha 9" }));
    b.getDeviceFilterBox().setSelectedId (1);

    // Search words ignore case and also find the group's text.
    b.getSearchComponent().getSearchEditor().setText ("USER pads", true);
    testing_support::pumpMessages();
    // Both user presets carry the tag "pads" and belong to the user group. Zeta, a core preset
    // tagged "drums", has neither word.
    EXPECT_EQ (shownNames().size(), 2);
    EXPECT_FALSE (shownNames().contains ("Zeta"));

    b.getSearchComponent().getSearchEditor().setText ("keys", true);
    testing_support::pumpMessages();
    EXPECT_EQ (shownNames(), juce::StringArray ({ "alpha 9" }));

    // Selecting a row shows it in the summary; a deselection keeps it.
    b.getTable().selectRow (0);
    EXPECT_EQ (b.getSummary().getTitleText(), "alpha 9");
    b.getTable().deselectAllRows();
    EXPECT_EQ (b.getSelectedPreset()->getName(), "alpha 9");

    // Clearing the search brings Zeta back into the table, without which rowOf() would find no row
    // to select.
    b.getSearchComponent().getSearchEditor().setText ({}, true);
    testing_support::pumpMessages();
    b.getTable().selectRow (rowOf ("Zeta"));
    testing_support::saveTestImage (testing_support::renderComponent (b), "preset-browser");
}

TEST_F (PresetBrowserTest, OnlyUserPresetsHaveADeleteMenuAndDeletingAsksFirst)
{
    writeLibrary();
    auto& b = open();
    SidebarMenus::install (
        [this] (const juce::PopupMenu& menu)
        {
            juce::StringArray items;

            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                items.add (it.getItem().text);

            menus.push_back (items);
            // Returning the item's id counts as choosing Delete, so a right click on a user preset
            // leads straight to the question without a menu on screen.
            return PresetTableListBoxModel::deleteItem;
        });

    // The hook records every menu it is given, so an empty `menus` means that none was opened for
    // the core preset.
    rightClickRow (rowOf ("Zeta"));
    EXPECT_TRUE (menus.empty());

    const auto file = Preset::getUserPresetsFolder().getChildFile ("a.preset");
    rightClickRow (rowOf ("alpha 10"));
    ASSERT_EQ (menus.size(), 1u);
    EXPECT_EQ (menus[0], juce::StringArray ({ "Delete" }));
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Delete Preset?");
    EXPECT_EQ (alerts.shown[0].message, "This will permanently delete the preset, are you sure?");
    ASSERT_TRUE (alerts.answer ("Cancel"));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (b.getAllPresets().size(), 3u);

    // A file that cannot be deleted keeps its preset in the list, and the user hears of it.
    {
        // The file is held only within this block, so the deletion after it can succeed. Where the
        // file cannot be made undeletable, isActive() is false and the failure case is left out.
        testing_support::ImmutableFile stuck (file);

        if (stuck.isActive())
        {
            rightClickRow (rowOf ("alpha 10"));
            ASSERT_TRUE (alerts.answer ("OK"));
            EXPECT_EQ (alerts.shown.back().title, "Delete Failed");
            EXPECT_TRUE (alerts.shown.back().message.contains (file.getFullPathName()));
            ASSERT_TRUE (alerts.answer (0));
            EXPECT_TRUE (file.existsAsFile());
            EXPECT_TRUE (shownNames().contains ("alpha 10"));
            EXPECT_EQ (b.getAllPresets().size(), 3u);
        }
    }

    rightClickRow (rowOf ("alpha 10"));
    ASSERT_TRUE (alerts.answer ("OK"));
    EXPECT_FALSE (file.exists());
    // The remaining rows are in library order, core first. The sort by name would have put "alpha
    // 9" before "Zeta".
    EXPECT_EQ (shownNames(), juce::StringArray ({ "Zeta", "alpha 9" }));
    EXPECT_EQ (b.getAllPresets().size(), 2u);
}

TEST_F (PresetBrowserTest, ImportingCopiesIntoTheUserLibraryAndAFileAlreadyThereCopiesNothing)
{
    writeLibrary();
    auto& b = open();

    const auto inLibrary = Preset::getUserPresetsFolder().getChildFile ("a.preset");
    const auto modified = inLibrary.getLastModificationTime();
    choosers.answerWith = inLibrary;
    b.getImportButton().triggerClick();
    finishFiles();
    EXPECT_EQ (choosers.asked.back().title, "Please select a file to open...");
    EXPECT_EQ (choosers.asked.back().wildcard, "*.preset");
    // An unchanged time shows that the file was not written over with itself, although the import
    // still reports success.
    EXPECT_EQ (inLibrary.getLastModificationTime(), modified);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Success");
    EXPECT_EQ (alerts.shown[0].message, "Preset installed successfully");

    // This file lies outside the library and brings a creator that no other preset has, so the
    // check on "Cy" shows that the filter box was refilled after the import.
    const auto brought = elsewhere.getChildFile ("Brought.preset");
    writePreset (brought, "Brought", "Cy");
    choosers.answerWith = brought;
    b.getImportButton().triggerClick();
    finishFiles();
    EXPECT_TRUE (Preset::getUserPresetsFolder().getChildFile ("Brought.preset").existsAsFile());
    EXPECT_TRUE (shownNames().contains ("Brought"));
    EXPECT_TRUE (itemsOf (b.getCreatorFilterBox()).contains ("Cy"));
    EXPECT_EQ (alerts.shown.back().message, "Preset installed successfully");

    // A preset of that name is replaced only when the user agrees.
    while (alerts.getNumOpen() > 0)
        alerts.answer (0);

    // The name inside the file changes while the file name stays the same, so the question is
    // raised by the file name. "Brought again" would appear in the table if the copy went ahead.
    writePreset (brought, "Brought again", "Cy");
    b.getImportButton().triggerClick();
    finishFiles();
    EXPECT_EQ (alerts.shown.back().title, "Replace Preset?");
    ASSERT_TRUE (alerts.answer ("Cancel"));
    // Running the file work once more after Cancel gives a copy started by mistake the time to
    // show up before the check.
    finishFiles();
    EXPECT_FALSE (shownNames().contains ("Brought again"));

    const auto missing = elsewhere.getChildFile ("Missing.preset");
    choosers.answerWith = missing;
    b.getImportButton().triggerClick();
    finishFiles();
    EXPECT_EQ (alerts.shown.back().title, "Error");
    EXPECT_EQ (alerts.shown.back().message, "Preset could not be installed. Korvel could not open \"" +
                                                missing.getFullPathName() + "\": there is no file at that path.");
}

TEST_F (PresetBrowserTest, ADoubleClickLoadsThePresetIntoTheArrangementAndClosesTheWindow)
{
    BrowserGloveAnswer glove { *engine };
    writeLibrary();
    // open() is not used here because the component has to be in its window before the rows are
    // read.
    browser = std::make_unique<PresetBrowserComponent> (*engine);
    auto* content = current = browser.get();
    auto* window =
        UserInterface::serviceOf<DialogWindowManager> (*engine)->openDialogWindow ("Presets", browser.release());
    ASSERT_NE (window, nullptr);
    // A SafePointer turns null when its component is deleted, which is how the test learns that
    // the window has closed.
    juce::Component::SafePointer<juce::DialogWindow> shown (window);
    finishFiles();

    ASSERT_EQ (content->getShownPresets()[1]->getName(), "alpha 10");
    const auto event = clickOn (1, {});
    content->getTable().getModel()->cellDoubleClicked (1, 1, event);
    // The load closes the window that holds the browser, so the checks after this read only the
    // arrangement and no longer touch `content` or `current`.
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return shown == nullptr; }));

    juce::StringArray titles;

    for (const auto& scene : arrangementNode())
        titles.add (scene[IDs::Title].toString());

    EXPECT_TRUE (titles.contains ("alpha 10")) << titles.joinIntoString (", ");
}

TEST_F (PresetBrowserTest, RowsArePaintedInTheThemesColoursWithTheCellTextInsetByFive)
{
    writeLibrary();
    auto& b = open();
    b.getTable().selectRow (0);
    const auto image = testing_support::renderComponent (b.getTable());
    // Row positions are taken relative to the table, the component that was rendered, so they can
    // be used directly as image coordinates.
    const auto selected = b.getTable().getRowPosition (0, true), other = b.getTable().getRowPosition (1, true);

    // Past the six columns (750 wide) each row shows only its background.
    EXPECT_EQ (image.getPixelAt (760, selected.getCentreY()), getThemedColour (28, 35));
    // x = 760 lies between the end of the columns at 750 and the table's edge at 770, where no
    // cell text can colour the pixel.
    EXPECT_EQ (image.getPixelAt (760, other.getCentreY()), getThemedColour (26, 34));

    const auto text = getThemedColour (41, 20);
    const auto nameCell = b.getTable().getCellPosition (1, 1, true);
    // Row 1 is not selected. Its first 5 pixels hold none in the text colour, while the rest of
    // the cell holds at least one, so the text starts after the inset.
    EXPECT_EQ (testing_support::countPixels (image, nameCell.withWidth (5), text), 0);
    EXPECT_GT (testing_support::countPixels (image, nameCell.withTrimmedLeft (5), text), 0);
}

TEST_F (PresetBrowserTest, AFileWithBytesThatAreNotTextIsToldOfAtTheFirstOpeningOnly)
{
    writeLibrary();
    const auto odd = Preset::getUserPresetsFolder().getChildFile ("Cafe.preset");
    // The byte E9 would open a sequence of three bytes in UTF-8, but a quotation mark follows it,
    // so the file is not valid UTF-8.
    const std::string text = "<PRESET Name=\"Caf\xe9\" Creator=\"Ana\"/>";
    // The bytes are written raw, because the XML writer that writePreset() uses would encode the
    // name as valid text.
    ASSERT_TRUE (odd.replaceWithData (text.data(), text.size()));

    for (int opening = 1; opening <= 3; ++opening)
    {
        // The old browser goes first. The assignment in open() would otherwise construct the new
        // one while the old one still existed.
        browser.reset();
        open();
        advance (1);
        // Three presets from writeLibrary() and the odd file: the bad byte does not keep a preset
        // out of the list.
        EXPECT_EQ (current->getShownPresets().size(), 4u) << opening;
        // `alerts.shown` is not cleared between the rounds, so a count of one in all three means
        // that only the first opening told of the file.
        EXPECT_EQ (std::count_if (alerts.shown.begin(), alerts.shown.end(),
                                  [] (const AlertSpec& a) { return a.title == "File Not Read Whole"; }),
                   1)
            << opening;
    }
}

TEST_F (PresetBrowserTest, TheListComesOnceTheLibrariesAreReadAndAWindowClosedMeanwhileTakesNothing)
{
    writeLibrary();
    auto& work = engine->getUnsavedWork().getFileWork();

    {
        // As a library whose disk does not answer: the window opens, empty, and fills once it answers.
        testing_support::HeldFolderWork held (Preset::getUserPresetsFolder(), work);
        // open() cannot be used while the folder is held, since it waits for the very reading that
        // is being kept back.
        browser = std::make_unique<PresetBrowserComponent> (*engine);
        current = browser.get();
        EXPECT_TRUE (testing_support::messageThreadAnswers());
        EXPECT_TRUE (current->getShownPresets().empty());
        held.release();
        finishFiles();
        EXPECT_EQ (current->getShownPresets().size(), 3u);
        EXPECT_TRUE (itemsOf (current->getCreatorFilterBox()).contains ("Bo"));
    }

    testing_support::HeldFolderWork held (Preset::getUserPresetsFolder(), work);
    // The refresh starts a new read that cannot finish yet, and the browser is destroyed while
    // that read is outstanding. Its answer then arrives with no component to fill, which must do
    // no harm.
    current->refreshPresetList();
    browser.reset();
    current = nullptr;
    held.release();
    finishFiles(); // the list read for the closed window goes nowhere
}
