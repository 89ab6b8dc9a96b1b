// Every entry of the main window's menus and every button of its toolbar,
// clicked once on the built program with real mouse events, on an X server of
// the test's own: each opens what it should (a tool window, a question, the
// framework's file chooser, a web page in the "browser", a tile) or changes
// what it should, and afterwards the program still runs and has written no
// error. Each opened window is photographed into menus/ beside this program.

#include "OwnXServer.h"
#include "PortDouble.h"
#include "ProgramUser.h"
#include "support/MockNetworkManager.h"
#include "support/NestedXml.h"
#include "support/PeerProcess.h"
#include "support/ScopedSmallDisk.h"
#include "support/VersionService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Point = juce::Point<int>;
using SteadyClock = std::chrono::steady_clock;

/** The layout of one popup menu, top to bottom: 'i' an item, 's' a separator, 'h' a section header. */
struct MenuLayout
{
    int titleX; // the centre of its name in the menu bar
    const char* rows;
};

// As the menus are built: File, Edit, Tools, Devices (with the developer section), Help.
const MenuLayout menuLayouts[] = {
    { 20, "iiiiisisiisi" }, { 61, "iisiiisiiisisisii" }, { 107, "isiisi" },
    { 165, "iishihi" },     { 220, "iiisisisisisi" },
};

enum Menu
{
    fileMenu,
    editMenu,
    toolsMenu,
    devicesMenu,
    helpMenu
};

/** Where a row's centre lies below the top of its popup menu, as the look-and-feel sizes rows. */
int rowCentre (const char* rows, int row)
{
    constexpr int border = 2, item = 16, separator = 10, header = 24;
    int y = border;

    for (int i = 0; i < row; ++i)
        y += rows[i] == 's' ? separator : rows[i] == 'h' ? header : item;

    return y + (rows[row] == 's' ? separator : rows[row] == 'h' ? header : item) / 2;
}

/** Points of the main window's toolbar, from the window's top left corner (the toolbar's row is 28 to 54). */
const Point newMappingInputButton { 668, 41 }, newMappingOutputButton { 699, 41 }, newPairButton { 730, 41 },
    instrumentButton { 761, 41 }, sceneNotesButton { 792, 41 }, themeToggle { 1033, 41 }, feedbackButton { 1105, 41 },
    soloIndicator { 1161, 41 }, performModeButton { 1190, 41 }, globalMuteButton { 1219, 41 },
    newVersionNotice { 933, 41 }, presetsButton { 307, 41 }, newArrangementButton { 204, 41 },
    associatedFilesButton { 230, 41 }, deleteArrangementButton { 256, 41 };

/** The file name box of the framework's file chooser, from the chooser's top left corner. */
const Point fileNameBox { 324, 438 };

/**
    The first button of the question whether to save over a project file another program changed, from the middle of
    the question's bottom edge (its text may take more lines or fewer).
*/
const Point saveOverItButton { -85, -22 };

/** The first mapping output's tile on the canvas, and its solo button. */
const Point outputTile { 980, 100 }, outputSoloButton { 1152, 100 };

/** A small square of the main window around a point, in screen coordinates. */
juce::Rectangle<int> around (Point screenPoint, int radius = 10)
{
    return juce::Rectangle<int> (screenPoint.x - radius, screenPoint.y - radius, 2 * radius, 2 * radius);
}

class MenuAndToolbar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::signal (SIGPIPE, SIG_IGN);
        const juce::String testName (::testing::UnitTest::GetInstance()->current_test_info()->name());
        shots = juce::File (KORVEL_TEST_BINARY_DIR).getChildFile ("e2e/menus").getChildFile (testName);
        shots.deleteRecursively();
        shots.createDirectory();

        const auto failure = xServer.start();
        ASSERT_TRUE (failure.empty()) << failure;
        x = xServer.session.get();

        // The "browser": every page or folder the program hands to the desktop is written down.
        opened = user.home.getChildFile ("opened.txt");
        const auto browser = user.home.getChildFile ("bin/xdg-open");
        ASSERT_TRUE (browser.replaceWithText ("#!/bin/sh\necho \"$1\" >> '" + opened.getFullPathName() + "'\n", false,
                                              false, "\n"));
        ASSERT_TRUE (browser.setExecutePermission (true));
        errorOutput = user.home.getChildFile ("stderr.txt");
    }

    void TearDown() override
    {
        korvel.reset();
        x = nullptr;
        xServer.stop();
    }

    /** The user's settings: the licence agreed, crash reports answered, the version check on this machine unless
        these name a service, and these besides. */
    void writeSettings (const juce::StringPairArray& values)
    {
        juce::XmlElement properties ("PROPERTIES");

        const auto add = [&properties] (const juce::String& name, const juce::String& value)
        {
            auto* entry = properties.createNewChildElement ("VALUE");
            entry->setAttribute ("name", name);
            entry->setAttribute ("val", value);
        };

        add ("AgreedToEULA", "1");
        add ("ConsentToCrashReports", "1");

        if (! values.containsKey ("VersionServiceAddress"))
            add ("VersionServiceAddress", ProgramUser::closedVersionService);

        for (const auto& key : values.getAllKeys())
            add (key, values[key]);

        ASSERT_TRUE (properties.writeTo (user.home.getChildFile (".config/Korvel/Korvel.settings")));
    }

    /** Starts the program on a new project, its error output kept in a file, and waits for its main window. */
    void startProgram()
    {
        auto environment = user.environment (xServer.display, midi.port());
        environment.insert (environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        korvel = std::make_unique<PeerProcess> (
            std::vector<std::string> { "/bin/sh", "-c", "exec \"$0\" 2>\"$1\"", KORVEL_PROGRAM,
                                       errorOutput.getFullPathName().toStdString() },
            environment);
        ASSERT_TRUE (korvel->isRunning());
        findMainWindow ("[Untitled Project]");
    }

    /** Starts the program with the project as its one recent file, opens it from there and makes an edit. */
    void openFromTheRecentFilesAndEdit (const juce::File& project)
    {
        juce::StringPairArray settings;
        settings.set ("RecentFiles", project.getFullPathName());
        writeSettings (settings);
        startProgram();

        if (mainWindow.id == 0)
            return;

        const auto title = "[" + project.getFileName().toStdString() + "]";
        pick (fileMenu, 4, 0, "i");
        findMainWindow (title, true);
        x->click (at (newMappingInputButton.x, newMappingInputButton.y));
        findMainWindow (title + " *");
    }

    /**
        Waits for a main window with this title and gives it the focus; a
        project loaded makes the main window anew, another is then waited for.
    */
    void findMainWindow (const std::string& title, bool replaced = false)
    {
        const auto previous = replaced ? mainWindow.id : 0;
        const auto end = SteadyClock::now() + std::chrono::seconds (30);

        while (SteadyClock::now() < end)
        {
            for (const auto& w : x->getWindows())
            {
                if (w.title == title && w.bounds.getWidth() >= 800 && w.id != previous)
                {
                    mainWindow = w;
                    x->settle (500);
                    x->focus (mainWindow);

                    // A window just made may take its first click for the focus only: that click goes to the
                    // empty info panel.
                    if (w.id != shownBefore)
                        x->click (at (180, 700));

                    shownBefore = w.id;
                    return;
                }
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        ADD_FAILURE() << "no main window titled " << title << "; windows:" << listWindows();
        shoot ("failed-main-window");
    }

    std::string listWindows()
    {
        std::string shown;

        for (const auto& w : x->getWindows())
            shown += " [" + w.title + " " + w.bounds.toString().toStdString() + "]";

        return shown;
    }

    /**
        A point of the main window, from its top left corner where the window is now (a busy program may show it in
        the screen's corner for a while before it moves it to its place), in logical units of the display scale.
    */
    Point at (int dx, int dy) const
    {
        return x->current (mainWindow).bounds.getPosition() +
               Point (juce::roundToInt ((float) dx * scale), juce::roundToInt ((float) dy * scale));
    }

    void shoot (const juce::String& name)
    {
        x->exposeAll();
        x->settle (300);
        const auto file = shots.getChildFile (juce::String (++shotNumber).paddedLeft ('0', 2) + "-" +
                                              name.replaceCharacters (" /.", "---") + ".png");
        juce::FileOutputStream out (file);

        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (x->takeScreenshot(), out);
    }

    //==============================================================================
    /** Opens a menu of the menu bar and returns its popup. */
    XSession::Window openMenu (Menu menu)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            x->focus (mainWindow);
            const auto before = x->getWindows();
            x->click (at (menuLayouts[menu].titleX, 10));

            if (auto popup = x->waitForNewWindow (before, 5000))
                return *popup;
        }

        ADD_FAILURE() << "menu " << menu << " did not open";
        shoot ("failed-menu");
        return {};
    }

    /** Clicks a row of a menu, through a submenu when a second row is given. */
    void pick (Menu menu, int row, int subRow = -1, const char* subRows = nullptr)
    {
        const auto popup = openMenu (menu);

        if (popup.id == 0)
            return;

        const auto rowPoint = [this] (const XSession::Window& window, const char* rows, int r)
        {
            return window.bounds.getPosition() +
                   Point (window.bounds.getWidth() / 2, juce::roundToInt ((float) rowCentre (rows, r) * scale));
        };

        if (subRow < 0)
        {
            clickMenuRow (popup, rowPoint (popup, menuLayouts[menu].rows, row));
            return;
        }

        const auto before = x->getWindows();
        hover (rowPoint (popup, menuLayouts[menu].rows, row));
        x->click (rowPoint (popup, menuLayouts[menu].rows, row));
        const auto submenu = x->waitForNewWindow (before, 5000);

        if (! submenu)
        {
            ADD_FAILURE() << "the submenu of row " << row << " did not open";
            shoot ("failed-submenu");
            return;
        }

        clickMenuRow (*submenu, rowPoint (*submenu, subRows, subRow));
    }

    /** Rests the pointer on a point a moment, as a hand does before it clicks a menu's row. */
    void hover (Point point)
    {
        x->moveTo (point);
        x->settle (400);
    }

    /**
        Clicks a menu's row; a menu that has only just appeared on a busy
        machine may let the click pass, so while it stays open it is clicked again.
    */
    void clickMenuRow (const XSession::Window& popup, Point row)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            hover (row);
            x->click (row);

            if (x->waitForWindowToClose (popup, 5000))
                return;
        }

        ADD_FAILURE() << "the menu stayed open";
        shoot ("failed-menu-row");
    }

    //==============================================================================
    /** Waits for a window with this title (not the main window) and returns it. */
    std::optional<XSession::Window> waitForWindowTitled (const std::string& title, int timeoutMs = 15000)
    {
        const auto end = SteadyClock::now() + std::chrono::milliseconds (timeoutMs);

        do
        {
            for (const auto& w : x->getWindows())
                if (w.title == title && w.id != mainWindow.id)
                    return w;

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        } while (SteadyClock::now() < end);

        return std::nullopt;
    }

    /** Waits for a window with this title, photographs it and clicks a point of it; the window, or nothing. */
    std::optional<XSession::Window> clickIn (const std::string& title, Point point)
    {
        const auto window = waitForWindowTitled (title);

        if (! window)
        {
            ADD_FAILURE() << "no window titled \"" << title << "\"; windows:" << listWindows();
            return window;
        }

        x->settle (300);
        shoot (title);
        x->focus (*window);
        x->click (window->bounds.getPosition() + point);
        return window;
    }

    /** A window with this title opens; it is photographed, then closed by the key given (Escape: cancel). */
    void expectWindow (const std::string& title, const std::string& closingKey = "Escape")
    {
        closeWhenOpen (title,
                       [&] (const XSession::Window& window)
                       {
                           x->focus (window);
                           x->pressKey (closingKey);
                       });
    }

    /** A window with this title opens and is closed as with its title bar's close button. */
    void expectWindowClosedByItsButton (const std::string& title)
    {
        closeWhenOpen (title, [&] (const XSession::Window& window) { x->close (window); });
    }

    /** A window that has only just appeared on a busy machine may not take the first key yet: closed until it goes. */
    void closeWhenOpen (const std::string& title, const std::function<void (const XSession::Window&)>& close)
    {
        const auto window = waitForWindowTitled (title);
        ASSERT_TRUE (window.has_value()) << "no window titled \"" << title << "\"; windows:" << listWindows();
        x->settle (300);
        shoot (title);
        bool closed = false;

        for (int attempt = 0; attempt < 3 && ! closed; ++attempt)
        {
            close (*window);
            closed = x->waitForWindowToClose (*window, 5000);
        }

        ASSERT_TRUE (closed) << "\"" << title << "\" did not close";
        x->focus (mainWindow);
    }

    /** The lines the "browser" was handed since the last call. */
    juce::StringArray newlyOpened (int expected, int timeoutMs = 60000)
    {
        const auto end = SteadyClock::now() + std::chrono::milliseconds (timeoutMs);
        juce::StringArray lines;

        do
        {
            lines = juce::StringArray::fromLines (opened.loadFileAsString().trimEnd());
            lines.removeEmptyStrings();

            if (lines.size() >= openedSeen + expected)
                break;

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        } while (SteadyClock::now() < end);

        juce::StringArray fresh;

        for (int i = openedSeen; i < lines.size(); ++i)
            fresh.add (lines[i]);

        openedSeen = lines.size();
        return fresh;
    }

    /** One web page opens in the browser; its address. */
    juce::String expectWebPage()
    {
        const auto pages = newlyOpened (1);
        EXPECT_EQ (pages.size(), 1) << "pages opened: " << pages.joinIntoString (" ");
        EXPECT_TRUE (pages[0].startsWith ("http://") || pages[0].startsWith ("https://")) << pages[0];
        return pages[0];
    }

    //==============================================================================
    /** A part of the screen as it is now. */
    juce::Image grab (juce::Rectangle<int> area)
    {
        x->settle (300);
        return x->takeScreenshot().getClippedImage (area).createCopy();
    }

    static int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;

        for (int py = 0; py < a.getHeight(); ++py)
            for (int px = 0; px < a.getWidth(); ++px)
                if (a.getPixelAt (px, py) != b.getPixelAt (px, py))
                    ++count;

        return count;
    }

    /** Waits until the area looks different from before; how many pixels changed. */
    int waitForChange (juce::Rectangle<int> area, const juce::Image& before, int timeoutMs = 10000)
    {
        const auto end = SteadyClock::now() + std::chrono::milliseconds (timeoutMs);
        int changed = 0;

        do
        {
            changed = differingPixels (before, grab (area));

            if (changed > 0)
                break;
        } while (SteadyClock::now() < end);

        return changed;
    }

    /** The scene canvas of the main window, in screen coordinates. */
    juce::Rectangle<int> canvas() const { return { at (350, 62), at (1232, 458) }; }

    //==============================================================================
    /** An output soloed lights the toolbar's solo indicator; a click on it takes every solo away again. */
    void soloTheOutputThenClearItFromTheToolbar()
    {
        const auto indicator = around (at (soloIndicator.x, soloIndicator.y));
        const auto outputSolo = around (at (outputSoloButton.x, outputSoloButton.y), 6);
        x->moveTo (at (800, 600));
        const auto dimmed = grab (indicator);
        x->click (at (outputSoloButton.x, outputSoloButton.y));
        x->moveTo (at (800, 600));
        ASSERT_GT (waitForChange (indicator, dimmed), 0) << "soloing an output did not light the indicator";
        const auto lit = grab (indicator);
        const auto soloed = grab (outputSolo);
        x->click (at (soloIndicator.x, soloIndicator.y));
        x->moveTo (at (800, 600));
        EXPECT_GT (waitForChange (indicator, lit), 0) << "the indicator stayed lit";
        EXPECT_GT (waitForChange (outputSolo, soloed), 0) << "the output kept its solo";
        expectCalm ("Global Solo");
    }

    /**
        After each entry: the program still runs and has written nothing to its
        error output but notices about the machine; the screen is photographed.
    */
    void expectCalm (const juce::String& entry)
    {
        EXPECT_FALSE (korvel->waitForExit (0)) << "the program ended after " << entry;
        const auto errors = juce::StringArray::fromLines (errorOutput.loadFileAsString().trimEnd());

        for (int i = errorLinesSeen; i < errors.size(); ++i)
            if (! isEnvironmentNotice (errors[i]))
                ADD_FAILURE() << "after " << entry << " the program wrote: " << errors[i];

        errorLinesSeen = errors.size();
        shoot ("after " + entry);
    }

    /**
        What the program rightly says about the machine rather than about an
        entry: it has no ALSA sequencer (the port is a double).
    */
    static bool isEnvironmentNotice (const juce::String& line)
    {
        return line.isEmpty() || line.contains ("there is no ALSA sequencer");
    }

    juce::File shots, opened, errorOutput;
    int shotNumber = 0, openedSeen = 0, errorLinesSeen = 0;
    unsigned long shownBefore = 0;
    float scale = 1.0f;
    std::vector<std::string> extraEnvironment; // besides the user's
    OwnXServer xServer;
    XSession* x = nullptr;
    ProgramUser user;
    PortDouble midi;
    std::unique_ptr<PeerProcess> korvel;
    XSession::Window mainWindow;
};
} // namespace

namespace
{
/** The smallest project a file may hold. */
const char* const emptyProject = "<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"0\"/>\n";

TEST_F (MenuAndToolbar, TheFileMenuSavesOpensEmptiesTheAutoSaveFolderAndQuits)
{
    const auto recent = user.home.getChildFile ("Recent.korvel");
    ASSERT_TRUE (recent.replaceWithText (emptyProject));
    ASSERT_TRUE (user.home.getChildFile ("Opened.korvel").replaceWithText (emptyProject));
    const auto autoSaved = user.home.getChildFile (".config/Korvel/AutoSave/Earlier.korvel");
    ASSERT_TRUE (autoSaved.getParentDirectory().createDirectory());
    ASSERT_TRUE (autoSaved.replaceWithText (emptyProject));

    juce::StringPairArray settings;
    settings.set ("RecentFiles", recent.getFullPathName());
    writeSettings (settings);
    startProgram();
    ASSERT_NE (mainWindow.id, 0u);

    // An edit, so that Save has something to save.
    x->click (at (newMappingInputButton.x, newMappingInputButton.y));
    findMainWindow ("[Untitled Project] *");

    // Save: the project has no file yet, so the framework's save dialog asks where; cancelled, nothing is written.
    pick (fileMenu, 1);
    expectWindow ("Please select where you would like to save the file...");
    expectCalm ("Save");

    // Save As...: saved under a name typed without extension.
    pick (fileMenu, 2);
    const auto saveDialog = clickIn ("Please select where you would like to save the file...", fileNameBox);
    ASSERT_TRUE (saveDialog.has_value());
    x->type ("Saved As");
    x->pressKey ("Return");
    ASSERT_TRUE (x->waitForWindowToClose (*saveDialog));
    // The file is written on its folder's worker; the title loses its mark once it is.
    findMainWindow ("[Saved As.korvel]");
    EXPECT_TRUE (user.home.getChildFile ("Saved As.korvel").existsAsFile());
    expectCalm ("Save As");

    // New Project after an edit: saved first ("Save" answers the question), then a new, empty project.
    x->click (at (newMappingInputButton.x, newMappingInputButton.y));
    pick (fileMenu, 0);
    expectWindow ("Save Project", "Return");
    expectWindow ("File Saved!", "Return");
    findMainWindow ("[Untitled Project] *", true);
    expectCalm ("New Project");

    // Open: the framework's open dialog, a project chosen by its name; once it is read, the new project, unsaved, is
    // asked about ("Don't Save").
    pick (fileMenu, 3);
    const auto openDialog = clickIn ("Please select a file to open...", fileNameBox);
    ASSERT_TRUE (openDialog.has_value());
    x->type ("Opened.korvel");
    x->pressKey ("Return");
    ASSERT_TRUE (x->waitForWindowToClose (*openDialog));
    const auto question = clickIn ("Load Project", Point (170, 111)); // "Don't Save"
    ASSERT_TRUE (question.has_value());
    ASSERT_TRUE (x->waitForWindowToClose (*question));
    findMainWindow ("[Opened.korvel]", true);
    expectCalm ("Open");

    // Open Recent: newest first, the projects opened and saved above, then the one the settings held.
    pick (fileMenu, 4, 2, "iii");
    findMainWindow ("[Recent.korvel]", true);
    expectCalm ("Open Recent");

    // Auto Save: the folder is shown in the file browser, then emptied after a confirmation.
    pick (fileMenu, 6, 1, "hii");
    const auto shown = newlyOpened (1);
    ASSERT_EQ (shown.size(), 1);
    EXPECT_EQ (juce::File (shown[0]), autoSaved.getParentDirectory());
    expectCalm ("Open Auto Save Folder");

    pick (fileMenu, 6, 2, "hii");
    expectWindow ("Empty Auto Save Folder", "Return");
    EXPECT_FALSE (autoSaved.exists());
    expectCalm ("Empty Auto Save Folder");

    // Load Preset and Import Preset: the open dialog, cancelled; nothing is loaded.
    pick (fileMenu, 8);
    expectWindow ("Please select a file to open...");
    expectCalm ("Load Preset");

    pick (fileMenu, 9);
    expectWindow ("Please select a file to open...");
    expectCalm ("Import Preset");

    // Quit, last: nothing unsaved, so the program ends at once and cleanly.
    pick (fileMenu, 11);
    ASSERT_TRUE (korvel->waitForExit (20000)) << "the program did not quit";
    EXPECT_EQ (korvel->getExitCode(), 0);

    for (const auto& line : juce::StringArray::fromLines (errorOutput.loadFileAsString()))
        EXPECT_TRUE (isEnvironmentNotice (line)) << line;
}
} // namespace

namespace
{
TEST_F (MenuAndToolbar, AProjectThatNeverEndsChosenInFileOpenIsRefusedOnScreenAndTheMenusAndQuitStillWork)
{
    // A named pipe chosen in File > Open held the program for good: the chooser stayed greyed, the File menu never
    // opened, and neither Quit nor SIGTERM ended it. A link to /dev/zero was read until memory ran out.
    const auto recent = user.home.getChildFile ("Recent.korvel"); // the chooser starts in its folder
    ASSERT_TRUE (recent.replaceWithText (emptyProject));
    juce::StringPairArray settings;
    settings.set ("RecentFiles", recent.getFullPathName());
    writeSettings (settings);
    const auto pipe = user.home.getChildFile ("Pipe.korvel");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto endless = user.home.getChildFile ("Endless.korvel");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (endless, true));
    startProgram();
    ASSERT_NE (mainWindow.id, 0u);

    for (const auto& [project, why] : { std::pair { pipe, "it is not a regular file (a named pipe)" },
                                        std::pair { endless, "it is not a regular file (a device)" } })
    {
        SCOPED_TRACE (project.getFileName());
        pick (fileMenu, 3);
        const auto openDialog = clickIn ("Please select a file to open...", fileNameBox);
        ASSERT_TRUE (openDialog.has_value());
        x->type (project.getFileName().toStdString());
        x->pressKey ("Return");
        ASSERT_TRUE (x->waitForWindowToClose (*openDialog));

        expectWindow ("Project Load Error", "Return");
        const auto error = errorOutput.loadFileAsString();
        EXPECT_TRUE (error.contains ("\"" + project.getFullPathName() + "\" was not opened: " + why)) << error;
        findMainWindow ("[Untitled Project]");
        EXPECT_FALSE (korvel->waitForExit (0)) << "the program ended";
        shoot ("refused " + project.getFileName());
    }

    // The File menu still opens its chooser, and Quit ends the program.
    pick (fileMenu, 3);
    expectWindow ("Please select a file to open...");
    pick (fileMenu, 11);
    ASSERT_TRUE (korvel->waitForExit (20000)) << "the program did not quit";
    EXPECT_EQ (korvel->getExitCode(), 0);
}

TEST_F (MenuAndToolbar, ASaveOntoAFullDiskSaysWhyOnScreenAndLeavesTheFileThatWasThere)
{
    // The project lives on a small disk of the test's own, which the program started from here sees too.
    testing_support::ScopedSmallDisk disk (user.home.getChildFile ("Show Disk"));

    if (! disk.isActive())
        GTEST_SKIP() << "this test run may not mount a disk of its own";

    const auto show = disk.getFolder().getChildFile ("Show.korvel");
    ASSERT_TRUE (show.replaceWithText (emptyProject));
    const auto saved = show.loadFileAsString();
    // Opened from the recent files, changed, then the disk fills up.
    openFromTheRecentFilesAndEdit (show);
    ASSERT_NE (mainWindow.id, 0u);
    ASSERT_TRUE (disk.fill());

    x->focus (mainWindow);
    x->pressKey ("ctrl+s");
    const auto refusal = waitForWindowTitled ("Not Saved: No space left on the disk");
    ASSERT_TRUE (refusal.has_value()) << "nothing was said on screen; windows:" << listWindows();
    shoot ("not-saved");

    // The project still counts as unsaved; its file and the disk are as they were.
    EXPECT_EQ (x->current (mainWindow).title, "[Show.korvel] *");
    EXPECT_EQ (show.loadFileAsString(), saved);
    EXPECT_EQ (disk.getFolder().findChildFiles (juce::File::findFiles, false).size(), 2)
        << "a temporary file was left beside the project";

    juce::StringArray errors;

    for (const auto& line : juce::StringArray::fromLines (errorOutput.loadFileAsString()))
        if (! isEnvironmentNotice (line))
            errors.add (line);

    ASSERT_EQ (errors.size(), 1) << errors.joinIntoString ("\n");
    EXPECT_TRUE (errors[0].contains (show.getFullPathName() + " could not be written (no space left on the disk)"))
        << errors[0];

    x->focus (*refusal);
    x->pressKey ("Return");
    EXPECT_TRUE (x->waitForWindowToClose (*refusal));
    EXPECT_FALSE (korvel->waitForExit (0)) << "the program ended";
}

/** The mapping inputs of a project file's first arrangement; -1 when it does not read as a project. */
int countMappingInputs (const juce::File& project)
{
    const auto saved = juce::parseXML (project);
    const auto* manager = saved != nullptr ? saved->getChildByName ("ARRANGEMENTMANAGER") : nullptr;
    const auto* arrangement = manager != nullptr ? manager->getChildByName ("ARRANGEMENT") : nullptr;

    if (arrangement == nullptr)
        return -1;

    int mappingInputs = 0;

    for (auto* scene : arrangement->getChildIterator())
        if (auto* inputs = scene->getChildByName ("MAPPINGINPUTLIST"))
            mappingInputs += inputs->getNumChildElements();

    return mappingInputs;
}

TEST_F (MenuAndToolbar, AProjectOpenedThroughASymbolicLinkIsSavedIntoTheFileItNamesAndTheLinkStays)
{
    // As a show folder holding a link into a folder that another program keeps in step elsewhere.
    const auto real = user.home.getChildFile ("Synced/Song-real.korvel");
    const auto link = user.home.getChildFile ("Show/Song.korvel");
    ASSERT_TRUE (real.getParentDirectory().createDirectory());
    ASSERT_TRUE (link.getParentDirectory().createDirectory());
    ASSERT_TRUE (real.replaceWithText (emptyProject));
    ASSERT_EQ (::symlink ("../Synced/Song-real.korvel", link.getFullPathName().toRawUTF8()), 0);

    // Opened from the recent files through the link, changed, saved with Ctrl+S.
    openFromTheRecentFilesAndEdit (link);
    ASSERT_NE (mainWindow.id, 0u);
    x->focus (mainWindow);
    x->pressKey ("ctrl+s");
    findMainWindow ("[Song.korvel]");
    expectCalm ("Save");

    // The link is still the link, and the file it names holds the edit; nothing else was left in either folder.
    EXPECT_TRUE (link.isSymbolicLink()) << "the link was replaced by a file";
    EXPECT_EQ (link.getLinkedTarget().getFullPathName(), real.getFullPathName());
    EXPECT_EQ (countMappingInputs (real), 1) << "the file the link names does not hold the edit";
    EXPECT_EQ (link.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (real.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

/** Puts another version in the file's place as a sync tool does: written beside it, then renamed over it. */
bool replaceAsAnotherProgramDoes (const juce::File& file, const juce::String& text)
{
    const auto beside = file.getSiblingFile ("." + file.getFileName() + ".synced");
    return beside.replaceWithText (text, false, false, "\n") && beside.moveFileTo (file);
}

TEST_F (MenuAndToolbar, AProjectFileAnotherProgramReplacedIsNotSavedOverUnaskedAndEachAnswerDoesWhatItSays)
{
    const auto show = user.home.getChildFile ("Shows/Show.korvel");
    const auto mine = user.home.getChildFile ("Shows/Mine.korvel");
    ASSERT_TRUE (show.getParentDirectory().createDirectory());
    ASSERT_TRUE (show.replaceWithText (emptyProject));
    const juce::String theirs ("<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"0\" Theirs=\"1\"/>\n");

    // Opened, changed here, and replaced on disk meanwhile by another copy of it.
    openFromTheRecentFilesAndEdit (show);
    ASSERT_NE (mainWindow.id, 0u);
    ASSERT_TRUE (replaceAsAnotherProgramDoes (show, theirs));

    // Ctrl+S asks; "Cancel" (Escape) writes nothing, and the edit stays unsaved.
    x->focus (mainWindow);
    x->pressKey ("ctrl+s");
    expectWindow ("Project File Changed", "Escape");
    EXPECT_EQ (show.loadFileAsString(), theirs);
    EXPECT_EQ (x->current (mainWindow).title, "[Show.korvel] *");
    expectCalm ("Cancel");

    // Return is "Save As...": the project goes where the save dialog says, and their version stays.
    x->pressKey ("ctrl+s");
    expectWindow ("Project File Changed", "Return");
    const auto saveDialog = clickIn ("Please select where you would like to save the file...", fileNameBox);
    ASSERT_TRUE (saveDialog.has_value());
    x->type ("Mine");
    x->pressKey ("Return");
    ASSERT_TRUE (x->waitForWindowToClose (*saveDialog));
    findMainWindow ("[Mine.korvel]");
    EXPECT_EQ (show.loadFileAsString(), theirs);
    EXPECT_EQ (countMappingInputs (mine), 1);
    expectCalm ("Save As...");

    // Another edit, and Mine.korvel replaced too: Quit's "Save" meets it and asks as well; "Cancel" there keeps the
    // program running with the edit.
    x->click (at (newMappingInputButton.x, newMappingInputButton.y));
    findMainWindow ("[Mine.korvel] *");
    ASSERT_TRUE (replaceAsAnotherProgramDoes (mine, theirs));
    x->pressKey ("ctrl+q");
    expectWindow ("Quit", "Return");
    expectWindow ("Project File Changed", "Escape");
    EXPECT_EQ (mine.loadFileAsString(), theirs);
    EXPECT_EQ (x->current (mainWindow).title, "[Mine.korvel] *");
    expectCalm ("Quit, Save, Cancel");

    // Quit, "Save", then "Save Over It", which only a click chooses: written over, and the program ends.
    x->pressKey ("ctrl+q");
    expectWindow ("Quit", "Return");
    const auto question = waitForWindowTitled ("Project File Changed");
    ASSERT_TRUE (question.has_value()) << "windows:" << listWindows();
    x->settle (300);
    shoot ("Project File Changed, Save Over It");
    x->focus (*question);
    x->click (question->bounds.getPosition() + Point (question->bounds.getWidth() / 2 + saveOverItButton.x,
                                                      question->bounds.getHeight() + saveOverItButton.y));
    ASSERT_TRUE (korvel->waitForExit (20000)) << "the program did not quit";
    EXPECT_EQ (korvel->getExitCode(), 0);
    EXPECT_EQ (countMappingInputs (mine), 2);
    EXPECT_EQ (show.loadFileAsString(), theirs);
}

TEST_F (MenuAndToolbar, TheFileMenuOpensAtOnceWithLinksLoopingInTheAutoSaveFolderAndSigtermEndsTheProgram)
{
    // An auto-save beside links back up into the folder itself and to the whole file system.
    const auto autoSaveFolder = user.home.getChildFile (".config/Korvel/AutoSave");
    ASSERT_TRUE (autoSaveFolder.createDirectory());
    ASSERT_TRUE (autoSaveFolder.getChildFile ("Earlier.korvel").replaceWithText (emptyProject));

    for (const auto& [name, named] : { std::pair { "up", ".." }, { "up too", ".." }, { "everything", "/" } })
        ASSERT_EQ (::symlink (named, autoSaveFolder.getChildFile (name).getFullPathName().toRawUTF8()), 0) << name;

    writeSettings ({});
    startProgram();
    ASSERT_NE (mainWindow.id, 0u);

    const auto menu = openMenu (fileMenu);
    EXPECT_NE (menu.id, 0u) << "the File menu did not open";
    shoot ("file-menu");

    // With the menu still open, as a desktop session that ends.
    ASSERT_TRUE (korvel->sendSignal (SIGTERM));
    const bool ended = korvel->waitForExit (30000);

    if (! ended)
        shoot ("failed-sigterm");

    ASSERT_TRUE (ended) << "the program did not end on SIGTERM";
    EXPECT_EQ (korvel->getExitCode(), 0) << "it ends as Quit does, not killed by signal " << korvel->getEndingSignal();

    for (const auto& line : juce::StringArray::fromLines (errorOutput.loadFileAsString()))
        EXPECT_TRUE (isEnvironmentNotice (line)) << line;

    // Every link is left as it was.
    EXPECT_TRUE (autoSaveFolder.getChildFile ("everything").isSymbolicLink());
}

TEST_F (MenuAndToolbar, SigtermOrItsTerminalClosingEndsTheProgramAsQuitDoesWithItsUnsavedWorkInTheAutoSaveFolder)
{
    const auto autoSaveFolder = user.home.getChildFile (".config/Korvel/AutoSave");

    // SIGTERM as when the desktop session ends, SIGHUP as when the terminal it was started from closes.
    for (const auto signal : { SIGTERM, SIGHUP })
    {
        autoSaveFolder.deleteRecursively();
        writeSettings ({});
        startProgram();
        ASSERT_NE (mainWindow.id, 0u);

        // An edit not saved: a new mapping input.
        x->click (at (newMappingInputButton.x, newMappingInputButton.y));
        findMainWindow ("[Untitled Project] *");

        // No question, the change kept, the program ended in order.
        ASSERT_TRUE (korvel->sendSignal (signal));
        const bool ended = korvel->waitForExit (30000);

        if (! ended)
            shoot ("failed-signal-" + juce::String (signal));

        ASSERT_TRUE (ended) << "the program did not end on signal " << signal;
        EXPECT_EQ (korvel->getExitCode(), 0) << "it ends as Quit does, not killed by signal " << signal;

        const auto autoSaves = autoSaveFolder.findChildFiles (juce::File::findFiles, false, "*.korvel");
        ASSERT_EQ (autoSaves.size(), 1) << "no auto-save of the unsaved project on signal " << signal;
        EXPECT_TRUE (autoSaves[0].getFileName().startsWith ("Untitled Project [Auto-saved on "))
            << autoSaves[0].getFileName();
        EXPECT_EQ (countMappingInputs (autoSaves[0]), 1)
            << "the new mapping input is in the auto-save on signal " << signal;

        for (const auto& line : juce::StringArray::fromLines (errorOutput.loadFileAsString()))
            EXPECT_TRUE (isEnvironmentNotice (line)) << line;
    }
}

TEST_F (MenuAndToolbar, SigtermOrSighupWhileAFileChooserIsOpenEndsTheProgramAsQuitDoes)
{
    // A logout sends SIGHUP as often as SIGTERM; the chooser of File > Open waits for its file meanwhile.
    for (const auto signal : { SIGTERM, SIGHUP })
    {
        writeSettings ({});
        startProgram();
        ASSERT_NE (mainWindow.id, 0u);
        pick (fileMenu, 3);
        ASSERT_TRUE (waitForWindowTitled ("Please select a file to open...").has_value())
            << "no file chooser; windows:" << listWindows();

        ASSERT_TRUE (korvel->sendSignal (signal));
        const bool ended = korvel->waitForExit (30000);

        if (! ended)
            shoot ("failed-signal-" + juce::String (signal));

        ASSERT_TRUE (ended) << "the program did not end on signal " << signal;
        EXPECT_EQ (korvel->getExitCode(), 0)
            << "it ends as Quit does, not killed by signal " << korvel->getEndingSignal() << " after signal " << signal;

        for (const auto& line : juce::StringArray::fromLines (errorOutput.loadFileAsString()))
            EXPECT_TRUE (isEnvironmentNotice (line)) << line;
    }
}

TEST_F (MenuAndToolbar, CtrlCWhileTheAutoSaveOfSigtermIsWrittenLeavesTheWorkAmongTheAutoSavesOfTheNextStart)
{
    const auto autoSaveFolder = user.home.getChildFile (".config/Korvel/AutoSave");
    ASSERT_TRUE (autoSaveFolder.createDirectory());
    writeSettings ({});
    startProgram();
    ASSERT_NE (mainWindow.id, 0u);

    // An edit not saved: a new mapping input.
    x->click (at (newMappingInputButton.x, newMappingInputButton.y));
    findMainWindow ("[Untitled Project] *");

    // SIGTERM, then Ctrl+C as soon as the auto-save's first file shows in the folder: while it is written.
    const int watch = ::inotify_init1 (IN_CLOEXEC);
    ASSERT_GE (watch, 0);
    ASSERT_GE (::inotify_add_watch (watch, autoSaveFolder.getFullPathName().toRawUTF8(), IN_CREATE), 0);
    ASSERT_TRUE (korvel->sendSignal (SIGTERM));
    pollfd created { watch, POLLIN, 0 };
    const bool begun = ::poll (&created, 1, 30000) == 1;
    korvel->sendSignal (SIGINT);
    ::close (watch);
    ASSERT_TRUE (begun) << "no auto-save was begun";
    ASSERT_TRUE (korvel->waitForExit (30000)) << "the program did not end";

    // The next start: the work is among the auto-saves, under the name the program gives them.
    startProgram();
    ASSERT_NE (mainWindow.id, 0u);
    const auto autoSaves = autoSaveFolder.findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (autoSaves.size(), 1) << "left: " << autoSaves.getFirst().getFileName();
    EXPECT_TRUE (autoSaves[0].getFileName().startsWith ("Untitled Project [Auto-saved on "))
        << autoSaves[0].getFileName();
    EXPECT_TRUE (autoSaves[0].getFileName().endsWith ("].korvel")) << autoSaves[0].getFileName();
    EXPECT_EQ (countMappingInputs (autoSaves[0]), 1) << "the new mapping input is in the auto-save";

    ASSERT_TRUE (korvel->sendSignal (SIGTERM));
    ASSERT_TRUE (korvel->waitForExit (30000)) << "the program did not end";
}

TEST_F (MenuAndToolbar, AFloodOfUnknownOscTypeTagsLeavesTheRemoteControlAnsweringAndSigtermEndingTheProgram)
{
    // The remote control on the user's port of its own; the program's standard output is a pipe nobody reads.
    const auto controlPort = user.controlPort;
    writeSettings ({});
    startProgram();
    ASSERT_NE (mainWindow.id, 0u);
    const auto muteButton = around (at (globalMuteButton.x, globalMuteButton.y));
    const auto unmuted = grab (muteButton);

    // OSC messages "/a" with the type tag 'x', which OSC 1.0 does not define: far more than a pipe holds as lines.
    const std::uint8_t unknownTag[] = { '/', 'a', 0, 0, ',', 'x', 0, 0 };
    juce::DatagramSocket sender;

    for (int i = 0; i < 30000; ++i)
        sender.write ("127.0.0.1", controlPort, unknownTag, (int) sizeof (unknownTag));

    // "/global/mute" with the int32 1, as OSC 1.0 lays it out: the remote control still acts on it.
    const std::uint8_t mute[] = { '/', 'g', 'l', 'o', 'b', 'a', 'l', '/', 'm', 'u', 't', 'e',
                                  0,   0,   0,   0,   ',', 'i', 0,   0,   0,   0,   0,   1 };
    int changed = 0;

    for (int attempt = 0; attempt < 3 && changed == 0; ++attempt)
    {
        sender.write ("127.0.0.1", controlPort, mute, (int) sizeof (mute));
        changed = waitForChange (muteButton, unmuted, 5000);
    }

    EXPECT_GT (changed, 0) << "the remote control did not mute after the flood";

    ASSERT_TRUE (korvel->sendSignal (SIGTERM));
    const bool ended = korvel->waitForExit (30000);

    if (! ended)
        shoot ("failed-sigterm-after-flood");

    ASSERT_TRUE (ended) << "the program did not end on SIGTERM after the flood";
    EXPECT_EQ (korvel->getExitCode(), 0);

    // What was refused is told on the error output, a line at a time, not a line for each datagram.
    int reportLines = 0;

    for (const auto& line : juce::StringArray::fromLines (errorOutput.loadFileAsString()))
    {
        if (line.contains ("OSC messages with an unknown type tag were refused since the last report"))
            ++reportLines;
        else
            EXPECT_TRUE (isEnvironmentNotice (line)) << line;
    }

    EXPECT_GE (reportLines, 1);
    EXPECT_LE (reportLines, 10);
}

TEST_F (MenuAndToolbar, RemoteControlMistakesAreToldWithoutTakingTheMenusOrTheKeys)
{
    writeSettings ({});
    startProgram();
    ASSERT_NE (mainWindow.id, 0u);

    // A desk that sends the scene as a string, stray addresses, bytes that are no OSC: mistakes of four kinds.
    const std::vector<std::vector<std::uint8_t>> mistakes {
        { '/', 's', 'c', 'e', 'n', 'e', 0, 0, ',', 's', 0, 0, '2', 0, 0, 0 },
        { '/', '1', '/', 'f', 'a', 'd', 'e', 'r', '1', 0, 0, 0, ',', 'f', 0, 0, 0x3f, 0, 0, 0 },
        { '/', 'n', 'o', 't', 'h', 'i', 'n', 'g', 0, 0, 0, 0, ',', 0, 0, 0 },
        { '/', 'g', 'l', 'o', 'b', 'a', 'l', '/', 'm', 'u', 't', 'e', 0, 0, 0, 0, ',', 'f', 0, 0, 0x3f, 0x80, 0, 0 },
        { 'n', 'o', ' ', 'o', 's', 'c' },
    };

    juce::DatagramSocket sender;

    for (int round = 0; round < 3; ++round)
        for (const auto& bytes : mistakes)
            sender.write ("127.0.0.1", user.controlPort, bytes.data(), (int) bytes.size());

    // Told, in one window at most.
    const std::string title ("Remote Control Message Ignored");
    const auto notice = waitForWindowTitled (title);
    ASSERT_TRUE (notice.has_value()) << "nothing told; windows:" << listWindows();
    x->settle (1000);
    shoot ("told");
    int notices = 0;

    for (const auto& w : x->getWindows())
        notices += w.title == title ? 1 : 0;

    EXPECT_EQ (notices, 1) << listWindows();

    // The menus and the keys are the user's: the File menu opens, and Ctrl+Q quits, pressed in the notice too.
    const auto popup = openMenu (fileMenu);
    ASSERT_NE (popup.id, 0u) << "the File menu did not open while the notice stood";
    x->pressKey ("Escape");
    EXPECT_TRUE (x->waitForWindowToClose (popup, 5000));

    x->focus (*notice);
    x->pressKey ("ctrl+q");
    const bool ended = korvel->waitForExit (30000);

    if (! ended)
        shoot ("failed-ctrl-q");

    ASSERT_TRUE (ended) << "Ctrl+Q in the notice did not quit";
    EXPECT_EQ (korvel->getExitCode(), 0);
}

TEST_F (MenuAndToolbar, TheEditAndToolsMenusEditTheSceneAndOpenTheirWindows)
{
    writeSettings ({});
    startProgram();
    ASSERT_NE (mainWindow.id, 0u);

    // A new scene shows in the scenes' list; each mapping node on the canvas; undo takes the last one away and redo
    // brings it back.
    const juce::Rectangle<int> scenesList { at (8, 332), at (342, 448) };

    for (auto [row, entry, area] :
         { std::tuple { 7, "New Scene", scenesList }, std::tuple { 8, "New Mapping Input", canvas() },
           std::tuple { 9, "New Mapping Output", canvas() }, std::tuple { 0, "Undo", canvas() },
           std::tuple { 1, "Redo", canvas() } })
    {
        const auto before = grab (area);
        pick (editMenu, row);
        EXPECT_GT (waitForChange (area, before), 0) << entry << " changed nothing";
        expectCalm (entry);
    }

    // The output selected, copied and pasted: a second output; cut: gone again.
    x->click (at (outputTile.x, outputTile.y));
    auto before = grab (canvas());
    pick (editMenu, 4);
    expectCalm ("Copy");
    pick (editMenu, 5);
    EXPECT_GT (waitForChange (canvas(), before), 0) << "Paste changed nothing on the canvas";
    expectCalm ("Paste");
    before = grab (canvas());
    pick (editMenu, 3);
    EXPECT_GT (waitForChange (canvas(), before), 0) << "Cut changed nothing on the canvas";
    expectCalm ("Cut");

    pick (editMenu, 11);
    expectWindow ("Arrangement Manager");
    expectCalm ("Arrangement Manager");

    pick (editMenu, 13);
    expectWindow ("OSC Destinations");
    expectCalm ("OSC Destinations");

    // Global mute and perform mode: the toolbar's switches follow the menu.
    for (auto [row, entry, button] :
         { std::tuple { 15, "Global Mute", globalMuteButton }, std::tuple { 16, "Perform Mode", performModeButton } })
    {
        const auto area = around (at (button.x, button.y));
        const auto off = grab (area);
        pick (editMenu, row);
        EXPECT_GT (waitForChange (area, off), 0) << entry << " did not switch the toolbar's button";
        expectCalm (entry);
    }

    pick (toolsMenu, 0);
    expectWindow ("MIDI Mapping Overview");
    expectCalm ("MIDI Mapping Overview");

    pick (toolsMenu, 5);
    expectWindow ("Preferences");
    expectCalm ("Preferences");
}

TEST_F (MenuAndToolbar, TheToolsMenuOpensTheWifiAnalyserOverNetworkManagerAndTheDeviceLog)
{
    // NetworkManager on a private bus, which the program takes for the system bus.
    MockNetworkManager networkManager;
    ASSERT_TRUE (networkManager.isReady()) << "dbus-daemon and python3-dbusmock are needed";
    extraEnvironment.push_back (std::string ("DBUS_SYSTEM_BUS_ADDRESS=") + std::getenv ("DBUS_SYSTEM_BUS_ADDRESS"));
    writeSettings ({});
    startProgram();
    ASSERT_NE (mainWindow.id, 0u);

    pick (toolsMenu, 2);
    const auto analyser = waitForWindowTitled ("Wi-Fi Network Analyser");
    ASSERT_TRUE (analyser.has_value()) << "no analyser; windows:" << listWindows();
    x->focus (*analyser);

    // The graph as it stands with no network heard; it is compared once it no longer changes.
    const auto graph = analyser->bounds.withTrimmedTop (60).withTrimmedBottom (60).reduced (20, 0);
    auto quiet = grab (graph);

    for (int i = 0; i < 20; ++i)
    {
        const auto again = grab (graph);

        if (differingPixels (quiet, again) == 0)
            break;

        quiet = again;
    }

    // A network on channel 36 of the 5 GHz band, which the analyser shows first, is drawn once it is heard.
    ASSERT_TRUE (networkManager.addAccessPoint ("Stage", 5180, 80));
    EXPECT_GT (waitForChange (graph, quiet, 30000), 0) << "the analyser drew nothing of the network";
    expectWindowClosedByItsButton ("Wi-Fi Network Analyser");
    expectCalm ("Wi-Fi Network Analyser");

    pick (toolsMenu, 3);
    expectWindowClosedByItsButton ("Device Log Window");
    expectCalm ("Show Device Log");
}

TEST_F (MenuAndToolbar, CtrlQPressedInTheDeviceLogQuits)
{
    // It did nothing there: the log's window, which keeps no other window from the user, had none of the shortcuts.
    writeSettings ({});
    startProgram();
    ASSERT_NE (mainWindow.id, 0u);

    pick (toolsMenu, 3);
    const auto log = waitForWindowTitled ("Device Log Window");
    ASSERT_TRUE (log.has_value()) << "no Device Log; windows:" << listWindows();
    x->settle (300);
    shoot ("device log");

    // A window that has only just appeared on a busy machine may not take the first key yet.
    bool ended = false;

    for (int attempt = 0; attempt < 3 && ! ended; ++attempt)
    {
        x->focus (*log);
        x->pressKey ("ctrl+q");
        ended = korvel->waitForExit (10000);
    }

    if (! ended)
        shoot ("failed-ctrl-q");

    ASSERT_TRUE (ended) << "Ctrl+Q in the Device Log did not quit";
    EXPECT_EQ (korvel->getExitCode(), 0);

    for (const auto& line : juce::StringArray::fromLines (errorOutput.loadFileAsString()))
        EXPECT_TRUE (isEnvironmentNotice (line)) << line;
}

TEST_F (MenuAndToolbar, TheDevicesAndHelpMenusAskOpenTheirWindowsAndWebPagesAndCheckForUpdates)
{
    VersionService service ("9.9.9");
    juce::StringPairArray settings;
    settings.set ("VersionServiceAddress", service.getAddress());
    settings.set ("DeveloperAccessCode", "open sesame");
    settings.set ("DeveloperKey", "open sesame");
    writeSettings (settings);
    startProgram();
    ASSERT_NE (mainWindow.id, 0u);

    // Save Device: the list of the project's devices (none), cancelled.
    pick (devicesMenu, 0);
    expectWindow ("Choose the device you wish to save the calibration for...");
    expectCalm ("Save Device");

    // Load Device: the open dialog; dismissed, nothing was asked for, so nothing is said.
    pick (devicesMenu, 1);
    expectWindow ("Please select a file to open...");
    EXPECT_FALSE (waitForWindowTitled ("Device Load Failed", 2000).has_value()) << "a cancel told as a failure";
    expectCalm ("Load Device");

    // Network setup: which glove, then the 2025 glove's setup.
    pick (devicesMenu, 4);
    ASSERT_TRUE (clickIn ("Ondo Glove Selector", Point (221, 164)).has_value()); // "Ondo Glove (2025+)"
    expectWindow ("Ondo Glove Network Setup");
    expectCalm ("Ondo Glove Network Setup");

    // The developer section, open with the key the settings hold.
    pick (devicesMenu, 6);
    expectWindow ("Ondo Glove Firmware Update");
    expectCalm ("Ondo Glove Firmware Update");

    pick (helpMenu, 0);
    expectWindow ("Korvel", "Return");
    expectCalm ("About");

    pick (helpMenu, 1);
    expectWindow ("Welcome Window");
    expectCalm ("Show Welcome Window");

    pick (helpMenu, 2);
    expectWindow ("Korvel - End User License Agreement");
    expectCalm ("Show EULA");

    // Three different pages of the maker, each opened in the browser.
    juce::StringArray pages;

    for (auto [row, entry] : { std::pair { 4, "Give Feedback" }, std::pair { 6, "Documentation" },
                               std::pair { 8, "Join the Ondo Discord" } })
    {
        pick (helpMenu, row);
        pages.add (expectWebPage());
        expectCalm (entry);
    }

    pages.removeDuplicates (false);
    EXPECT_EQ (pages.size(), 3) << pages.joinIntoString (" ");

    // The service answers a later version than this one.
    pick (helpMenu, 12);
    expectWindow ("Please Update Korvel", "Return");
    expectCalm ("Check For Updates");
}

TEST_F (MenuAndToolbar, EachDisplaySizeScalesTheWindowsAndNormalSizeRestoresThem)
{
    writeSettings ({});
    startProgram();
    ASSERT_NE (mainWindow.id, 0u);

    // The Help menu's height at normal size; at each size it is drawn that much bigger or smaller.
    const auto normalHeight = [this]
    {
        const auto popup = openMenu (helpMenu);
        x->pressKey ("Escape");
        x->waitForWindowToClose (popup);
        return popup.bounds.getHeight();
    }();

    // Smallest to biggest, as the submenu lists them, then normal size again.
    for (auto [subRow, factor] :
         { std::pair { 0, 0.7f }, std::pair { 1, 0.8f }, std::pair { 2, 0.9f }, std::pair { 4, 1.1f },
           std::pair { 5, 1.2f }, std::pair { 6, 1.3f }, std::pair { 3, 1.0f } })
    {
        const auto entry = subRow == 3 ? juce::String ("Normal Size") : juce::String (factor, 1);
        pick (helpMenu, 10, subRow, "iiiiiii");
        scale = factor;
        x->settle (500);

        const auto popup = openMenu (helpMenu);
        EXPECT_NEAR (popup.bounds.getHeight(), normalHeight * factor, 2.0f) << entry;
        x->pressKey ("Escape");
        x->waitForWindowToClose (popup);
        expectCalm (entry);
    }
}

TEST_F (MenuAndToolbar, EveryToolbarButtonDoesItsPart)
{
    // A user who allowed the version check at start-up: the service answers a later version.
    VersionService service ("9.9.9");
    juce::StringPairArray settings;
    settings.set ("VersionServiceAddress", service.getAddress());
    settings.set ("ConsentToVersionCheck", "2");
    writeSettings (settings);
    startProgram();
    ASSERT_NE (mainWindow.id, 0u);

    // A second arrangement, its associated files, and it deleted again.
    x->click (at (newArrangementButton.x, newArrangementButton.y));
    expectWindow ("New Arrangement", "Return");
    expectCalm ("New Arrangement");

    x->click (at (associatedFilesButton.x, associatedFilesButton.y));
    expectWindow ("Associated Files");
    expectCalm ("Associated Files");

    // With two arrangements the deletion asks; with one it would say that the last cannot go.
    x->click (at (deleteArrangementButton.x, deleteArrangementButton.y));
    expectWindow ("Delete Arrangement", "Return");
    expectCalm ("Delete Arrangement");

    x->click (at (presetsButton.x, presetsButton.y));
    expectWindow ("Presets");
    expectCalm ("Presets");

    for (auto [button, entry] : { std::pair { newMappingInputButton, "New Mapping Input" },
                                  std::pair { newMappingOutputButton, "New Mapping Output" },
                                  std::pair { newPairButton, "New Pre-Connected Mapping Input and Output" } })
    {
        const auto before = grab (canvas());
        x->click (at (button.x, button.y));
        EXPECT_GT (waitForChange (canvas(), before), 0) << entry << " changed nothing on the canvas";
        expectCalm (entry);

        if (button == newMappingOutputButton)
            soloTheOutputThenClearItFromTheToolbar();
    }

    // The instrument chooser, a call-out box; its first instrument goes onto the canvas.
    {
        const auto before = grab (canvas());
        const auto windows = x->getWindows();
        x->click (at (instrumentButton.x, instrumentButton.y));
        const auto chooser = x->waitForNewWindow (windows, 10000);
        ASSERT_TRUE (chooser.has_value()) << "the instrument chooser did not open";
        shoot ("instrument chooser");
        x->click (chooser->bounds.getPosition() + Point (59, 60)); // "Note Matrix"
        EXPECT_TRUE (x->waitForWindowToClose (*chooser)) << "choosing closes the chooser";
        EXPECT_GT (waitForChange (canvas(), before), 0) << "no instrument on the canvas";
        expectCalm ("Open Create Instrument Menu");
    }

    x->click (at (sceneNotesButton.x, sceneNotesButton.y));
    expectWindowClosedByItsButton ("Scene Notes");
    expectCalm ("Scene Notes");

    // The feedback button opens the same page as the Help menu's entry.
    x->click (at (feedbackButton.x, feedbackButton.y));
    const auto feedbackPage = expectWebPage();
    pick (helpMenu, 4);
    EXPECT_EQ (expectWebPage(), feedbackPage);
    expectCalm ("Feedback");

    // The service answers a later version: the notice shows and opens the product's page.
    x->click (at (newVersionNotice.x, newVersionNotice.y));
    expectWebPage();
    expectCalm ("New Version of Korvel Available");

    for (auto [button, entry] :
         { std::pair { performModeButton, "Performance Mode" }, std::pair { globalMuteButton, "Global Mute" },
           std::pair { themeToggle, "Toggle Theme" } })
    {
        // The pointer leaves the button first, so that only its state can change its look.
        const auto area = around (at (button.x, button.y));
        x->moveTo (at (800, 600));
        const auto before = grab (area);
        x->click (at (button.x, button.y));
        x->moveTo (at (800, 600));
        EXPECT_GT (waitForChange (area, before), 0) << entry << " did not change";
        expectCalm (entry);
    }
}
} // namespace

TEST_F (MenuAndToolbar, PresetsFromOthersNestedTooDeepOrGrowingAThousandfoldAreRefusedAndTheProgramRunsOn)
{
    // Loading asks for no glove type.
    juce::StringPairArray settings;
    settings.set ("DefaultGloveType", "OndoGloveV2Device");
    writeSettings (settings);

    // In the user's library: a preset nested a hundred thousand levels deep, and one whose archive of some 32 KB
    // unpacks to 32 MB.
    const auto library = user.home.getChildFile (".config/Korvel/User Presets");
    ASSERT_TRUE (library.createDirectory().wasOk());
    const auto deep = testing_support::nestedXml ("PRESET", "Name=\"Deep\"", 100000);
    ASSERT_TRUE (library.getChildFile ("Deep.preset").replaceWithData (deep.data(), deep.size()));
    ASSERT_TRUE (juce::File (KORVEL_TEST_DATA_DIR)
                     .getChildFile ("presets/hostile-expanding.preset")
                     .copyFileTo (library.getChildFile ("Expanding.preset")));

    // The program's temporary folder is the test's, to see that nothing is left in it.
    const auto temporary = user.home.getChildFile ("tmp");
    ASSERT_TRUE (temporary.createDirectory().wasOk());
    extraEnvironment.push_back ("TMPDIR=" + temporary.getFullPathName().toStdString());
    startProgram();
    ASSERT_NE (mainWindow.id, 0u);

    // The browser opens, the deep preset passed over: the expanding one is its only row.
    x->click (at (presetsButton.x, presetsButton.y));
    const auto browser = waitForWindowTitled ("Presets");
    ASSERT_TRUE (browser.has_value()) << "no preset browser; windows:" << listWindows();
    x->settle (500);
    shoot ("browser");
    EXPECT_FALSE (korvel->waitForExit (0)) << "the program ended when the browser read its library";

    const Point firstRow { 328, 100 }, loadButton { 1011, 38 };
    x->focus (*browser);
    x->click (browser->bounds.getPosition() + firstRow);
    x->settle (300);
    x->click (browser->bounds.getPosition() + loadButton);

    const auto refusal = waitForWindowTitled ("Cannot Load Preset Files");
    ASSERT_TRUE (refusal.has_value()) << "the archive was not refused; windows:" << listWindows();
    shoot ("refused");
    EXPECT_FALSE (korvel->waitForExit (0)) << "the program ended";
    // The run's own folder for installed files may stay, empty, until the next start.
    EXPECT_TRUE (temporary.findChildFiles (juce::File::findFiles, true).isEmpty())
        << "the refused preset left files behind";
    EXPECT_TRUE (temporary.findChildFiles (juce::File::findDirectories, true, "preset-*").isEmpty())
        << "the refused preset left its folder behind";
}
