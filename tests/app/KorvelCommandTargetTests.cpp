/*
 * Checks how the main component answers the application's commands and builds its menus, from
 * registration and key mappings to the windows, files and alerts that choosing an entry leads to.
 * Each test runs against a started application with its main component shown and set as the
 * command manager's first target. Menus are flattened into comparable lines, so a test can state a
 * whole menu as a table of texts and ids. State such as the recent files, the settings and the
 * undo history belongs to the application, so tests clear or set what they depend on first. File
 * work runs away from the message thread, so tests that touch the disk wait for it or pump the
 * message loop before they look at the result.
 */
#include "app/ApplicationTest.h"
#include "app/KorvelComponent.h"
#include "devices/DeviceManager.h"
#include "model/UndoController.h"
#include "service/firmware/OndoGloveFirmwareUpdater.h"
#include "service/healthcheck/GloveHealthcheckComponent.h"
#include "support/FakeSensorLinkLibrary.h"
#include "support/FileWorkWaits.h"
#include "support/MessageLoop.h"
#include "support/ScriptedAlerts.h"
#include "support/TemporaryFolder.h"
#include "support/TestGlove.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/scene/ArrangementManagerComponent.h"
#include "ui/scene/MappingOverviewComponent.h"

#include <utility>

#include <sys/stat.h>

namespace
{
/** One line of a menu as the user sees it. */
struct Line
{
    juce::String text; // "---" for a separator, "[Title]" for a section header, "> Name" for a submenu
    // Stays 0 for separators, headers and submenus, so only a selectable entry is compared by its
    // id.
    int id = 0;
    bool operator== (const Line& other) const { return text == other.text && id == other.id; }
};

// Lets a failed comparison print the line readably, with the id in hex like the command tables
// below. The stream is put back to decimal so that later numbers in the same message are not
// printed in hex. The recent file id 61440 appears here as 0xf000.
std::ostream& operator<< (std::ostream& out, const Line& line)
{
    return out << "{\"" << line.text << "\", 0x" << std::hex << line.id << std::dec << "}";
}

// Flattens one level of a menu in display order. The kinds are tested before the plain entry,
// which alone keeps its id: a header "Ondo Gloves" becomes { "[Ondo Gloves]", 0 }, while Save
// becomes { "Save", 0x2001 }.
std::vector<Line> linesOf (const juce::PopupMenu& menu)
{
    std::vector<Line> lines;

    // The iterator does not descend into submenus by default, so a submenu gives one "> Name" line
    // and its entries must be read through findSubMenu.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            lines.push_back ({ "---", 0 });
        else if (item.isSectionHeader)
            lines.push_back ({ "[" + item.text + "]", 0 });
        else if (item.subMenu != nullptr)
            lines.push_back ({ "> " + item.text, 0 });
        else
            lines.push_back ({ item.text, item.itemID });
    }

    return lines;
}

// Returns the first submenu with exactly this name, or nullptr. The pointer refers to a menu owned
// by the one passed in, so callers keep that menu in a local variable for as long as they use the
// result; passing a temporary would leave it dangling.
const juce::PopupMenu* findSubMenu (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr && it.getItem().text == name)
            return it.getItem().subMenu.get();

    return nullptr;
}

// Fixture that puts the main component at the head of the command chain, so that invoking a
// command reaches it without depending on which component has the keyboard focus.
class CommandTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        component = startShowingMainComponent();
        // A fatal failure here keeps the test body from running, so the bodies can use the
        // component without checking it again.
        ASSERT_NE (component, nullptr);
        component->getCommandManager().setFirstCommandTarget (component);
    }

    // The manager holds the target as a plain pointer, so it is cleared while the component can
    // still exist, before the base class takes the application down. The check for app covers a
    // start that failed.
    void TearDown() override
    {
        if (app != nullptr)
            app->getCommandManager().setFirstCommandTarget (nullptr);

        ApplicationTest::TearDown();
    }

    // Asks the component directly, so the flags are those of this moment and not the ones stored
    // when the command was registered. That is why a test can call it again after each change of
    // state.
    juce::ApplicationCommandInfo info (juce::CommandID id)
    {
        juce::ApplicationCommandInfo result (id);
        component->getCommandInfo (id, result);
        return result;
    }

    bool isActive (juce::CommandID id) { return (info (id).flags & juce::ApplicationCommandInfo::isDisabled) == 0; }
    bool isTicked (juce::CommandID id) { return (info (id).flags & juce::ApplicationCommandInfo::isTicked) != 0; }

    // Not owned. It belongs to the main window, so it must not be used once a project load has
    // replaced that window.
    KorvelComponent* component = nullptr;
};
} // namespace

// Compares the full list of ids in order, then samples texts and keys both from the component and
// from the manager's key mappings.
TEST_F (CommandTest, TheCommandsRegisterInOrderWithTheirTextsAndKeys)
{
    juce::Array<juce::CommandID> ids;
    component->getAllCommands (ids);

    const juce::Array<juce::CommandID> expected {
        0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2020, 0x2021, 0x2022, 0x1003,
        0x1004, 0x1005, 0x1008, 0x1009, 0x1006, 0x2009, 0x200a, 0x200b, 0x200c, 0x2012, 0x200d, 0x201b, 0x201c,
        0x200e, 0x200f, 0x2010, 0x2011, 0x2013, 0x2014, 0x2015, 0x2016, 0x201d, 0x201e, 0x201f, 0x2017, 0x2018,
        0x2019, 0x201a, 0x2025, 0x2024, 0x2023, 0x2026, 0x2027, 0x2028, 0x2029, 0x202a, 0x202b, 0x202c, 0x202f
    };
    EXPECT_EQ (ids, expected);
    EXPECT_EQ (ids.size(), 52);

    // Registered with the application's manager, with quit from the application itself.
    auto& manager = app->getCommandManager();
    // The 52 commands of the component plus quit.
    EXPECT_EQ (manager.getNumCommands(), 53);

    for (auto id : expected)
    {
        const auto* registered = manager.getCommandForID (id);
        // Fatal, because the lines after it read through the pointer. The id is printed in hex to
        // match the table.
        ASSERT_NE (registered, nullptr) << std::hex << id;
        EXPECT_EQ (registered->categoryName, "Category 1");
        EXPECT_TRUE (registered->shortName.isNotEmpty());
    }

    struct Case
    {
        juce::CommandID id;
        const char* shortName;
        const char* description;
        // A default KeyPress is not valid, which marks a command that must have no shortcut.
        juce::KeyPress key;
    };

    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;

    for (const auto& c : {
             Case { 0x1003, "Cut", "Cut", { 'x', ctrl, 0 } },
             Case { 0x1006, "Select All", "Select All", { 'a', ctrl, 0 } },
             Case { 0x1008, "Undo", "Undo last action", { 'z', ctrl, 0 } },
             Case { 0x1009, "Redo", "Redo last action", { 'z', ctrl | shift, 0 } },
             Case { 0x2001, "Save", "Save the current project", { 's', ctrl, 0 } },
             Case { 0x2002, "Save As...", "Save the current project", { 's', ctrl | shift, 0 } },
             Case { 0x2009, "MIDI Mapping Overview", "An Overview of All Mapping Outputs", { 'm', ctrl | shift, 0 } },
             Case { 0x200c, "Global Mute", "Toggle global mute", { 'm', alt, 0 } },
             Case { 0x2010, "Import Preset", "Import Preset...", {} },
             Case { 0x2012, "Perform Mode", "Toggle peform mode", { 'p', alt, 0 } },
             Case { 0x2013, "New Scene", "New Scene", { 's', shift, 0 } },
             Case { 0x2017, "Preferences", "Load the preferences panel", { ',', ctrl, 0 } },
             Case { 0x201b, "Arrangement Manager", "Manage arrangement level settings", { 'a', alt, 0 } },
             Case { 0x201f, "Join the Ondo Discord server ", "Join the Ondo Discord conversation", {} },
             Case { 0x202f, "Show EULA", "Show EULA", {} },
         })
    {
        SCOPED_TRACE (c.shortName);
        const auto i = info (c.id);
        EXPECT_EQ (i.shortName, c.shortName);
        EXPECT_EQ (i.description, c.description);
        EXPECT_EQ (i.categoryName, "Category 1");

        if (c.key.isValid())
        {
            // The shortcut is checked in both directions: the command names exactly one key, and
            // that key leads back to the command. Ctrl+Z must give 0x1008 and Ctrl+Shift+Z 0x1009,
            // so two commands sharing a key would show up here.
            ASSERT_EQ (i.defaultKeypresses.size(), 1);
            EXPECT_EQ (i.defaultKeypresses[0], c.key);
            EXPECT_EQ (manager.getKeyMappings()->findCommandForKeyPress (c.key), c.id);
        }
        else
        {
            EXPECT_TRUE (i.defaultKeypresses.isEmpty());
        }
    }

    // Quit is the framework's, answered by the application object.
    const auto* quit = manager.getCommandForID (juce::StandardApplicationCommandIDs::quit);
    ASSERT_NE (quit, nullptr);
    EXPECT_EQ (quit->shortName, "Quit");
    EXPECT_EQ (manager.getKeyMappings()->findCommandForKeyPress ({ 'q', ctrl, 0 }),
               juce::StandardApplicationCommandIDs::quit);
    // Filled in by the lookup below, so its starting id does not matter. The lookup begins at the
    // component, whose list has no quit, and must end at the application.
    juce::ApplicationCommandInfo quitInfo (0);
    EXPECT_EQ (manager.getTargetForCommand (juce::StandardApplicationCommandIDs::quit, quitInfo),
               static_cast<juce::ApplicationCommandTarget*> (app.get()));

    // An id the target does not know leaves the info alone.
    juce::ApplicationCommandInfo unknown (0x2030);
    component->getCommandInfo (0x2030, unknown);
    EXPECT_TRUE (unknown.shortName.isEmpty());
}

// Follows one change through the project: it enables save and undo, undoing it enables redo, and
// the toggles afterwards must leave that redo in place.
TEST_F (CommandTest, SaveUndoRedoAndTheTicksFollowTheProject)
{
    auto root = app->getProjectTree();
    auto* undo = UndoController::getUndoManager (app->getProject().getEngine());
    ASSERT_NE (undo, nullptr);
    // Drops whatever starting the application recorded, so that undo is known to be inactive
    // before the first edit.
    undo->clearUndoHistory();

    EXPECT_FALSE (isActive (CommandIDs::save));
    EXPECT_TRUE (isActive (CommandIDs::saveAs));
    EXPECT_FALSE (isActive (CommandIDs::undo));
    EXPECT_FALSE (isActive (CommandIDs::redo));
    EXPECT_FALSE (isTicked (CommandIDs::globalMute));
    EXPECT_FALSE (isTicked (CommandIDs::performMode));

    // Ctrl+S on a saved project does nothing.
    auto& manager = app->getCommandManager();
    // A disabled command is not performed, and invokeDirectly then returns false. The second
    // argument asks for a synchronous call, so in the calls below the effect can be checked on the
    // next line.
    EXPECT_FALSE (manager.invokeDirectly (CommandIDs::save, false));

    // Starts a transaction of its own, so the single undo below takes back this property change
    // and nothing else.
    undo->beginNewTransaction();
    // Going through the undo manager is what makes the change undoable; the toggles further down
    // must not do so.
    root.setProperty (IDs::PerformMode, true, undo);
    EXPECT_TRUE (isActive (CommandIDs::save));
    EXPECT_TRUE (isActive (CommandIDs::undo));
    EXPECT_TRUE (isTicked (CommandIDs::performMode));

    EXPECT_TRUE (manager.invokeDirectly (CommandIDs::undo, false));
    EXPECT_FALSE (isTicked (CommandIDs::performMode));
    EXPECT_FALSE (isActive (CommandIDs::undo));
    EXPECT_TRUE (isActive (CommandIDs::redo));

    // The toggles flip the root's switches without entering the undo history.
    EXPECT_TRUE (manager.invokeDirectly (CommandIDs::globalMute, false));
    EXPECT_TRUE (isTicked (CommandIDs::globalMute));
    EXPECT_TRUE (manager.invokeDirectly (CommandIDs::globalMute, false));
    EXPECT_FALSE (isTicked (CommandIDs::globalMute));
    // A new undoable action would have discarded the redo left by the undo above, so redo still
    // being active shows that neither toggle entered the history.
    EXPECT_TRUE (isActive (CommandIDs::redo));
}

TEST_F (CommandTest, DisplaySizesAreNamedByTheirPercentageAndOnlyTheCurrentOneIsTicked)
{
    struct Case
    {
        juce::CommandID id;
        const char* shortName;
        const char* description;
    };

    // Ordered by size, not by id: 0x2025 comes first and 0x2023 third. The same array serves as
    // the expected order of the submenu, so reordering it changes what the test demands.
    const Case sizes[] = {
        { 0x2025, "30% Smaller", "Display Smaller by 30%" }, { 0x2024, "20% Smaller", "Display Smaller by 20%" },
        { 0x2023, "10% Smaller", "Display Smaller by 10%" }, { 0x2026, "Normal Size", "Normal Size Display" },
        { 0x2027, "10% Bigger", "Display Bigger by 10%" },   { 0x2028, "20% Bigger", "Display Bigger by 20%" },
        { 0x2029, "30% Bigger", "Display Bigger by 30%" },
    };

    for (const auto& c : sizes)
    {
        EXPECT_EQ (info (c.id).shortName, c.shortName);
        EXPECT_EQ (info (c.id).description, c.description);
        // Comparing the tick with the condition checks both sides in one line: Normal Size must be
        // ticked and the six others must not.
        EXPECT_EQ (isTicked (c.id), c.id == 0x2026) << c.shortName;
    }

    // The submenu lists them from smallest to biggest.
    const auto help = component->getMenuForIndex (4, "Help");
    const auto* displaySize = findSubMenu (help, "Display Size");
    ASSERT_NE (displaySize, nullptr);
    std::vector<Line> expected;

    for (const auto& c : sizes)
        expected.push_back ({ c.shortName, c.id });

    EXPECT_EQ (linesOf (*displaySize), expected);

    // Choosing a size applies it, and the tick moves with it.
    ASSERT_TRUE (app->getCommandManager().invokeDirectly (0x2025, false));
    // 30% smaller is a scale of 0.7. The minimum size is in unscaled units: 1771 by 1057 times 0.7
    // comes to about 1240 by 740.
    EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 0.7f);
    EXPECT_EQ (app->getMainWindow()->getConstrainer()->getMinimumWidth(), 1771);
    EXPECT_EQ (app->getMainWindow()->getConstrainer()->getMinimumHeight(), 1057);

    for (const auto& c : sizes)
        EXPECT_EQ (isTicked (c.id), c.id == 0x2025) << c.shortName;
}

// Compares each menu as a whole, so an added, missing or moved entry or separator fails the test.
// Devices, at index 3, has a test of its own because its entries depend on the settings.
TEST_F (CommandTest, TheMenusListTheirEntriesInOrder)
{
    const std::vector<Line> file {
        { "New Project", 0x2000 },   { "Save", 0x2001 },     { "Save As...", 0x2002 },
        { "Open", 0x2003 },          { "> Open Recent", 0 }, { "---", 0 },
        { "> Auto Save", 0 },        { "---", 0 },           { "Load Preset", 0x200e },
        { "Import Preset", 0x2010 }, { "---", 0 },           { "Quit", 0x1001 },
    };
    const std::vector<Line> edit {
        { "Undo", 0x1008 },
        { "Redo", 0x1009 },
        { "---", 0 },
        { "Cut", 0x1003 },
        { "Copy", 0x1004 },
        { "Paste", 0x1005 },
        { "---", 0 },
        { "New Scene", 0x2013 },
        { "New Mapping Input", 0x2014 },
        { "New Mapping Output", 0x2015 },
        { "---", 0 },
        { "Arrangement Manager", 0x201b },
        { "---", 0 },
        { "OSC Destinations", 0x201c },
        { "---", 0 },
        { "Global Mute", 0x200c },
        { "Perform Mode", 0x2012 },
    };
    const std::vector<Line> tools {
        { "MIDI Mapping Overview", 0x2009 }, { "---", 0 }, { "Wi-Fi Network Analyser", 0x2016 },
        { "Show Device Log", 0x202a },       { "---", 0 }, { "Preferences", 0x2017 },
    };
    const std::vector<Line> help {
        { "About", 0x200d },
        { "Show Welcome Window", 0x202c },
        { "Show EULA", 0x202f },
        { "---", 0 },
        { "Give Feedback", 0x201e },
        { "---", 0 },
        { "Documentation", 0x201d },
        { "---", 0 },
        { "Join the Ondo Discord server ", 0x201f },
        { "---", 0 },
        { "> Display Size", 0 },
        { "---", 0 },
        { "Check For Updates", 0x2011 },
    };

    EXPECT_EQ (linesOf (component->getMenuForIndex (0, "File")), file);
    EXPECT_EQ (linesOf (component->getMenuForIndex (1, "Edit")), edit);
    EXPECT_EQ (linesOf (component->getMenuForIndex (2, "Tools")), tools);
    EXPECT_EQ (linesOf (component->getMenuForIndex (4, "Help")), help);
    // An index past the last menu gives an empty menu.
    EXPECT_TRUE (linesOf (component->getMenuForIndex (5, "")).empty());

    // Entries carry the command's state: Save greyed while saved. The folder's size is that of the count the last
    // opening started.
    waitForFileWork();
    // Built again after the wait, so that it can show the count that the earlier File menu
    // started. It is kept in a variable because autoSave below points into it.
    const auto fileMenu = component->getMenuForIndex (0, "File");

    for (juce::PopupMenu::MenuItemIterator it (fileMenu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.itemID == CommandIDs::save)
        {
            EXPECT_FALSE (item.isEnabled);
        }

        // Command items take their key caption from the manager's mappings when shown.
        if (item.itemID != 0)
        {
            EXPECT_EQ (item.commandManager, &app->getCommandManager()) << item.text;
        }
    }

    // The auto-save submenu heads its commands with the folder's size.
    const auto* autoSave = findSubMenu (fileMenu, "Auto Save");
    ASSERT_NE (autoSave, nullptr);
    const auto autoSaveLines = linesOf (*autoSave);
    // Fatal, since the lines below index into the vector.
    ASSERT_EQ (autoSaveLines.size(), 3u);
    // The square brackets come from linesOf, which marks a header that way; the header itself
    // reads "Size: ... bytes". The number between depends on the folder's contents, so only the
    // two ends are compared.
    EXPECT_TRUE (autoSaveLines[0].text.startsWith ("[Size: ")) << autoSaveLines[0].text;
    EXPECT_TRUE (autoSaveLines[0].text.endsWith (" bytes]")) << autoSaveLines[0].text;
    EXPECT_EQ (autoSaveLines[1], (Line { "Open Auto Save Folder...", 0x2018 }));
    EXPECT_EQ (autoSaveLines[2], (Line { "Empty Auto Save Folder...", 0x2019 }));
}

// Goes through combinations of stored code and key. Only an exact, case-sensitive match adds the
// developer entries, and a code and key that are both absent do not count as a match.
TEST_F (CommandTest, TheDeveloperSectionOpensOnlyForTheExactStoredCode)
{
    const std::vector<Line> locked {
        { "Save Device", 0x2004 },
        { "Load Device", 0x2005 },
        { "---", 0 },
        { "[Ondo Gloves]", 0 },
        { "Ondo Glove Network Setup", 0x2007 },
    };
    // Built from the locked list, so the two menus can differ only by the header and entry
    // appended at the end.
    auto unlocked = locked;
    unlocked.push_back ({ "[Ondo Gloves (Developer)]", 0 });
    unlocked.push_back ({ "Ondo Glove Firmware Update", 0x2008 });

    struct Case
    {
        const char* name;
        const char* code; // nullptr: no code stored
        const char* key;  // nullptr: no key stored
        bool opens;
    };

    auto& settings = app->getSettings();

    for (auto c : {
             Case { "no code, no key", nullptr, nullptr, false },
             Case { "no code, empty key", nullptr, "", false },
             Case { "no code, any key", nullptr, "open sesame", false },
             Case { "empty code and key", "", "", false },
             Case { "key missing", "Stage-Left-42", nullptr, false },
             Case { "key empty", "Stage-Left-42", "", false },
             Case { "one character differs", "Stage-Left-42", "Stage-Left-43", false },
             Case { "letter case differs", "Stage-Left-42", "stage-left-42", false },
             Case { "key equals code", "Stage-Left-42", "Stage-Left-42", true },
         })
    {
        SCOPED_TRACE (c.name);
        auto& file = settings.getPropertiesFile();
        // Both values are removed first, so a nullptr in the table really means nothing stored and
        // not a value left over from the case before.
        file.removeValue (IDs::DeveloperAccessCode.toString());
        file.removeValue (IDs::DeveloperKey.toString());

        if (c.code != nullptr)
            file.setValue (IDs::DeveloperAccessCode.toString(), c.code);

        if (c.key != nullptr)
            file.setValue (IDs::DeveloperKey.toString(), c.key);

        // The menu is made anew for every case, so this also shows that a changed setting takes
        // effect without restarting the application.
        EXPECT_EQ (linesOf (component->getMenuForIndex (3, "Devices")), c.opens ? unlocked : locked);
    }
}

// An entry's id is 61440 plus the file's index in the whole recent list, counting files that are
// not shown, so a hidden file leaves a gap in the ids.
TEST_F (CommandTest, OpenRecentListsTheFilesThatExistUnderTheirIndexInTheList)
{
    testing_support::TemporaryFolder folder;
    const auto newest = folder.get().getChildFile ("Newest.korvel");
    const auto gone = folder.get().getChildFile ("Gone.korvel");
    const auto oldest = folder.get().getChildFile ("Oldest.korvel");

    for (const auto& f : { newest, gone, oldest })
        ASSERT_TRUE (f.replaceWithText ("<KORVEL/>"));

    auto& recent = app->getRecentFiles();
    recent.clear();

    // Adding puts a file at the front, so they are added oldest first. The list then reads newest,
    // gone, oldest at indices 0, 1 and 2, which gives the ids 61440, 61441 and 61442.
    for (const auto& f : { oldest, gone, newest })
        recent.addFile (f);

    ASSERT_TRUE (gone.deleteFile());

    // Whether the files are there is looked at off the message thread as the menu is made: the menu shows what the
    // look found once it has answered.
    const std::vector<Line> expected { { newest.getFullPathName(), 61440 }, { oldest.getFullPathName(), 61442 } };
    std::vector<Line> shown;
    // Makes the menu afresh on each poll, as a menu already built does not change when the look
    // answers. The lines are kept outside the lambda so that a timeout can print the last ones
    // seen.
    const auto menuShows = [&]
    {
        const auto fileMenu = component->getMenuForIndex (0, "File");
        const auto* openRecent = findSubMenu (fileMenu, "Open Recent");
        shown = openRecent != nullptr ? linesOf (*openRecent) : std::vector<Line>();
        return shown == expected;
    };
    EXPECT_TRUE (testing_support::runMessageLoopUntil (menuShows, 30000)) << ::testing::PrintToString (shown);

    EXPECT_EQ (component->getRecentProjectForItem (61440), newest);
    EXPECT_EQ (component->getRecentProjectForItem (61441), gone); // not shown; if chosen, its open says it is gone
    EXPECT_EQ (component->getRecentProjectForItem (61442), oldest);
    // Ids just outside the list give an empty File: 61443 would be index 3 of three files, and
    // 61439 lies below the first id.
    EXPECT_EQ (component->getRecentProjectForItem (61443), juce::File());
    EXPECT_EQ (component->getRecentProjectForItem (61439), juce::File());

    // An empty list still shows the submenu.
    recent.clear();
    const auto fileMenuWithoutRecent = component->getMenuForIndex (0, "File");
    const auto* empty = findSubMenu (fileMenuWithoutRecent, "Open Recent");
    ASSERT_NE (empty, nullptr);
    EXPECT_TRUE (linesOf (*empty).empty());
}

// The figures: Open Recent offered a project deleted after the start, once, and choosing it did nothing, with
// no word.
TEST_F (CommandTest, ARecentProjectDeletedSinceTheMenuWasMadeIsSaidToBeGoneWhenChosen)
{
    testing_support::TemporaryFolder folder;
    const auto show = folder.get().getChildFile ("Show.korvel");
    // A valid project, so the file's absence is the only reason left for refusing to open it.
    ASSERT_TRUE (show.replaceWithText (Project::createEmptyProjectTree().toXmlString()));

    auto& recent = app->getRecentFiles();
    recent.clear();
    recent.addFile (show);

    // Returns copies of the lines, because the menu and its submenu are gone when the lambda
    // returns.
    const auto shown = [this]
    {
        const auto fileMenu = component->getMenuForIndex (0, "File");
        const auto* openRecent = findSubMenu (fileMenu, "Open Recent");
        return openRecent != nullptr ? linesOf (*openRecent) : std::vector<Line>();
    };

    // Deleted once the menu had found it: the menu shows it once more, and its look then finds it gone.
    ASSERT_EQ (shown(), (std::vector<Line> { { show.getFullPathName(), 61440 } }));
    // Lets the look started by that menu finish while the file is still there. If the file were
    // deleted earlier, that look could already find it gone and the next menu would not list it.
    waitForFileWork();
    ASSERT_TRUE (show.deleteFile());
    ASSERT_EQ (shown(), (std::vector<Line> { { show.getFullPathName(), 61440 } }));
    waitForFileWork();

    // In place before the choice, so that the alert raised by the failed open is recorded here.
    ScriptedAlerts alerts { *app->getEngine() };
    auto* oldWindow = app->getMainWindow();
    component->menuItemSelected (61440, 0);
    waitForFileWork();

    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Project Not Found");
    EXPECT_EQ (alerts.shown[0].message,
               "Korvel could not open \"" + show.getFullPathName() + "\": there is no file at that path.");
    EXPECT_EQ (app->getMainWindow(), oldWindow);
    // The missing file is no longer offered, while the window compared above is still the one that
    // was open.
    EXPECT_TRUE (shown().empty());
}

// Tries the ways a choice must not load anything before the one that must, so that each refusal
// can be checked against the same old window.
TEST_F (CommandTest, ChoosingARecentProjectOpensItInANewWindow)
{
    testing_support::TemporaryFolder folder;
    const auto show = folder.get().getChildFile ("Show.korvel");
    auto tree = Project::createEmptyProjectTree();
    // Marks the file's contents: a new project starts with perform mode off, so finding it on
    // after the load shows that the tree came from this file.
    tree.setProperty (IDs::PerformMode, true, nullptr);
    ASSERT_TRUE (show.replaceWithText (tree.toXmlString()));

    auto& recent = app->getRecentFiles();
    recent.clear();
    recent.addFile (show);

    // The load replaces the window and its component, the target set for this test with them.
    app->getCommandManager().setFirstCommandTarget (nullptr);
    auto* oldWindow = app->getMainWindow();
    component->menuItemSelected (61440, 1); // another menu's item with that id is no recent file
    // Gives a load started by mistake the chance to replace the window before the comparison.
    testing_support::pumpMessages();
    EXPECT_EQ (app->getMainWindow(), oldWindow);

    // A file that is no longer a project is refused, and the project stays open; so is one that is now a named pipe,
    // whose open waited for a writer for good.
    const auto broken = folder.get().getChildFile ("Broken.korvel");
    ASSERT_TRUE (broken.replaceWithText ("not a project"));
    const auto pipe = folder.get().getChildFile ("Pipe.korvel");
    // The test only creates the pipe and never opens it for writing, so an open that waited for a
    // writer would not return.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    for (const auto& [file, why] :
         { std::pair { broken, "it holds no element" }, std::pair { pipe, "it is not a regular file (a named pipe)" } })
    {
        // Each added file goes to the front of the list, so 61440 means the broken file in the
        // first pass and the pipe in the second.
        recent.addFile (file);
        // A fresh recorder for each pass, so that exactly one alert is expected both times.
        ScriptedAlerts alerts { *app->getEngine() };
        component->menuItemSelected (61440, 0);
        waitForFileWork();
        ASSERT_EQ (alerts.shown.size(), 1u);
        EXPECT_EQ (alerts.shown[0].title, "Project Load Error");
        EXPECT_EQ (alerts.shown[0].message,
                   "Korvel could not open \"" + file.getFullPathName() + "\": " + juce::String (why) + ".");
        EXPECT_EQ (app->getMainWindow(), oldWindow);
    }

    // Three files are in the list by now, with the pipe first. Clearing it puts the valid project
    // back at index 0, and so under 61440.
    recent.clear();
    recent.addFile (show);

    component->menuItemSelected (61440, 0);
    waitForFileWork();

    // From here on everything is reached through the application, since the component went with
    // the old window.
    ASSERT_NE (app->getMainWindow(), nullptr);
    EXPECT_NE (app->getMainWindow()->getMainComponent(), nullptr);
    EXPECT_TRUE ((bool) app->getProjectTree().getProperty (IDs::PerformMode));
    EXPECT_EQ (app->getProject().getFile(), show);
    EXPECT_EQ (app->getMainWindow()->getName(), "[Show.korvel]");
}

// Checks the title as well as the type of the content, as a window could carry the right name and
// hold the wrong component.
TEST_F (CommandTest, TheArrangementManagerTheMidiMappingOverviewAndTheFirmwareUpdateOpenInToolWindows)
{
    FakeSensorLinkLibrary library; // the firmware wizard's port scanner leaves the machine's ports alone

    const struct
    {
        juce::CommandID id;
        const char* title;
        std::function<bool (juce::Component*)> isRightContent;
    } cases[] = {
        { CommandIDs::arrangementManager, "Arrangement Manager",
          [] (juce::Component* c) { return dynamic_cast<ArrangementManagerComponent*> (c) != nullptr; } },
        { CommandIDs::midiMappingOverview, "MIDI Mapping Overview",
          [] (juce::Component* c) { return dynamic_cast<MappingOverviewComponent*> (c) != nullptr; } },
        { CommandIDs::gloveFirmwareUpdate, "Ondo Glove Firmware Update",
          [] (juce::Component* c) { return dynamic_cast<OndoGloveFirmwareUpdater*> (c) != nullptr; } },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (app->getCommandManager().invokeDirectly (c.id, false)) << c.title;
        const auto& windows = UserInterface::serviceOf<DialogWindowManager> (*app->getEngine())->getWindows();
        ASSERT_FALSE (windows.isEmpty());
        // The newest window is the last in the list, so each pass looks at the one its own command
        // has just opened.
        auto* window = windows.getLast().getComponent();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), c.title);
        EXPECT_TRUE (c.isRightContent (window->getContentComponent())) << c.title;
    }

    UserInterface::serviceOf<DialogWindowManager> (*app->getEngine())->hideAllWindows();

    // Gone before the played library is.
    EXPECT_TRUE (testing_support::runMessageLoopUntil (
        [this]
        {
            // An entry turns null when its window is deleted, so the wait is over when the list is
            // empty or holds only null entries. Leaving earlier could let the wizard outlive the
            // library declared at the top of the test.
            for (auto& window : UserInterface::serviceOf<DialogWindowManager> (*app->getEngine())->getWindows())
                if (window != nullptr)
                    return false;

            return true;
        }));
}

TEST_F (CommandTest, AGlovesHealthCheckOpensInItsToolWindowAndClosesWhenTheGloveIsRemoved)
{
    // The kinds are registered first, so that the device manager can make a glove from the type
    // name on the next line.
    TestGlove::registerKinds (engine().devices());
    auto device = engine().devices().addNewDevice (TestGlove::type2025.toString(), 0);
    auto* glove = dynamic_cast<Glove*> (device.get());
    ASSERT_NE (glove, nullptr);
    auto* ui = glove->getDeviceManager().getUserInterface();
    ASSERT_NE (ui, nullptr);

    // What the glove's inspector asks for once the glove may be checked.
    ui->openHealthCheck (*glove);

    const auto& windows = UserInterface::serviceOf<DialogWindowManager> (*app->getEngine())->getWindows();
    ASSERT_FALSE (windows.isEmpty());
    // Turns null when the window is deleted, which lets the end of the test ask whether it closed
    // without touching a dead object.
    juce::Component::SafePointer<juce::DialogWindow> window (windows.getLast().getComponent());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Glove Health Check");
    auto* check = dynamic_cast<GloveHealthcheckComponent*> (window->getContentComponent());
    ASSERT_NE (check, nullptr);
    // Compares addresses, so the check must be for this very glove and not for another of the same
    // type.
    EXPECT_EQ (&check->getGlove(), glove);

    engine().devices().removeDeviceWithUniqueId (glove->getUniqueId());
    // Gives up the test's own hold on the device. The raw glove pointer must not be used after
    // this.
    device.reset();
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return window == nullptr; }));
}

// Each folder's file work has a worker of its own: a save waits for its own folder's disk alone, and neither it nor
// the look at the recent files is made on the message thread.
TEST_F (CommandTest, ASaveAndTheRecentFilesLookWaitForTheirOwnFoldersWorkerAloneAndNeverHoldTheWindow)
{
    // Declared before the held work, so that the work is released before its folder goes if the
    // test ends early.
    testing_support::TemporaryFolder heldFolder, freeFolder;
    // Keeps the worker of the held folder busy until it is destroyed. It sits in a unique_ptr so
    // that the test can let go at a chosen moment by assigning nullptr.
    auto held =
        std::make_unique<testing_support::HeldFolderWork> (heldFolder.get(), engine().getUnsavedWork().getFileWork());
    auto& project = app->getProject();
    // Adds a scene so that the project has something to save; with nothing unsaved the save
    // command is disabled and could not be invoked.
    const auto edit = [this]
    {
        engine().arrangements().getArrangement().addScene ("Verse");
        testing_support::pumpMessages();
    };

    // A save into another folder is written while the held one waits.
    const auto free = freeFolder.getChildFile ("Show.korvel");
    project.setFile (free);
    edit();
    EXPECT_TRUE (app->getCommandManager().invokeDirectly (CommandIDs::save, false));
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return project.isSaved(); }, 30000))
        << "the save waited for another folder's worker";
    EXPECT_TRUE (free.existsAsFile());

    // A save into the held folder waits for it, and the window answers meanwhile.
    const auto waiting = heldFolder.getChildFile ("Held.korvel");
    project.setFile (waiting);
    edit();
    // Returns true once the save has been accepted, although nothing is written yet. The checks
    // below tell the two apart: the message thread still answers, but the file is missing and the
    // project is still unsaved.
    EXPECT_TRUE (app->getCommandManager().invokeDirectly (CommandIDs::save, false));
    EXPECT_TRUE (testing_support::messageThreadAnswers());
    EXPECT_FALSE (waiting.exists()) << "written without its folder's worker";
    EXPECT_FALSE (project.isSaved());

    // A recent file there shows once its worker has looked, not before.
    const auto recent = heldFolder.getChildFile ("Recent.korvel");
    ASSERT_TRUE (recent.replaceWithText ("<KORVEL/>"));
    // Replaces the whole list with this one path, so that a file left in it by the first save
    // cannot show up in the empty menu expected below.
    app->getRecentFiles().restoreFromString (recent.getFullPathName());
    const auto shown = [this]
    {
        const auto fileMenu = component->getMenuForIndex (0, "File");
        const auto* openRecent = findSubMenu (fileMenu, "Open Recent");
        return openRecent != nullptr ? linesOf (*openRecent) : std::vector<Line>();
    };
    EXPECT_TRUE (shown().empty()) << "looked at without its folder's worker";

    // Releases the worker, after which the waiting save and the look at the recent file can both
    // go ahead.
    held = nullptr;
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return project.isSaved(); }, 30000));
    EXPECT_TRUE (waiting.existsAsFile());
    // The saved project stands in front of the restored entry, so it takes 61440 and the recent
    // file moves to 61441.
    const std::vector<Line> expected { { waiting.getFullPathName(), 61440 }, { recent.getFullPathName(), 61441 } };
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return shown() == expected; }, 30000));
}
