// Starts and ends of the built program with what an earlier run or the system
// hands it, on an X server of the test's own: a settings file it cannot use
// whole, and requests to end it from outside while something holds up its
// quitting. Screenshots go to start-and-end/ beside this test program.

#include "OwnXServer.h"
#include "PortDouble.h"
#include "ProgramUser.h"
#include "support/NestedXml.h"
#include "support/PeerProcess.h"
#include "support/StallingFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using SteadyClock = std::chrono::steady_clock;

/** Polls a condition every few milliseconds until it holds or the time-out has passed; whether it held. */
template <typename Condition>
bool waitUntil (Condition condition, int timeoutMs)
{
    const auto end = SteadyClock::now() + std::chrono::milliseconds (timeoutMs);

    while (! condition())
    {
        if (SteadyClock::now() >= end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return true;
}

/** Whether the process has a handler of its own for the signal, as the system lists it. */
bool catches (int processId, int signal)
{
    const auto status = juce::File ("/proc/" + juce::String (processId) + "/status").loadFileAsString();

    for (const auto& line : juce::StringArray::fromLines (status))
        if (line.startsWith ("SigCgt:"))
            return ((juce::uint64) line.fromFirstOccurrenceOf (":", false, false).trim().getHexValue64() >>
                    (signal - 1)) &
                   1;

    return false;
}

class StartAndEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::signal (SIGPIPE, SIG_IGN);
        const juce::String testName (::testing::UnitTest::GetInstance()->current_test_info()->name());
        shots = juce::File (KORVEL_TEST_BINARY_DIR).getChildFile ("e2e/start-and-end").getChildFile (testName);
        shots.deleteRecursively();
        shots.createDirectory();

        const auto failure = xServer.start();
        ASSERT_TRUE (failure.empty()) << failure;
        x = xServer.session.get();
        settingsFile = user.home.getChildFile (".config/Korvel/Korvel.settings");
        errorOutput = user.home.getChildFile ("stderr.txt");
    }

    void TearDown() override
    {
        korvel.reset();
        x = nullptr;
        xServer.stop();
    }

    /**
        The settings an earlier run left: the licence agreed, both questions
        answered, the version check on this machine, and these lines besides.
    */
    std::string settingsWith (const std::string& values) const
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
               "  <VALUE name=\"AgreedToEULA\" val=\"1\"/>\n"
               "  <VALUE name=\"ConsentToCrashReports\" val=\"1\"/>\n"
               "  <VALUE name=\"ConsentToVersionCheck\" val=\"1\"/>\n"
               "  <VALUE name=\"VersionServiceAddress\" val=\"" +
               std::string (ProgramUser::closedVersionService) + "\"/>\n" + values + "</PROPERTIES>\n";
    }

    void writeSettings (const std::string& text)
    {
        ASSERT_TRUE (settingsFile.replaceWithData (text.data(), text.size()));
    }

    /** The settings file's values by name as the program left it: a value's text, or its element as XML. */
    std::map<juce::String, juce::String> storedSettings() const
    {
        std::map<juce::String, juce::String> values;

        if (const auto document = juce::parseXML (settingsFile))
            for (auto* value : document->getChildWithTagNameIterator ("VALUE"))
                values[value->getStringAttribute ("name")] =
                    value->getFirstChildElement() != nullptr
                        ? value->getFirstChildElement()->toString (juce::XmlElement::TextFormat().withoutHeader())
                        : value->getStringAttribute ("val");

        return values;
    }

    /**
        The program's error output once it holds this text, or as it is after
        the time-out: its lines are written by a thread of their own, which may
        come after the window that says the same.
    */
    juce::String errorOutputHolding (const juce::String& text, int timeoutMs = 15000) const
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        auto error = errorOutput.loadFileAsString();

        while (! error.contains (text) && juce::Time::getMillisecondCounter() < end)
        {
            juce::Thread::sleep (50);
            error = errorOutput.loadFileAsString();
        }

        return error;
    }

    /** Starts the program with these arguments, its error output kept in a file. */
    void startProgram (const std::vector<std::string>& arguments = {})
    {
        startProgramWritingTo (errorOutput, "2", arguments);
    }

    /** Starts the program with these arguments, its streams named (as the shell does: "2", "1", "1 2") going to the
     * file. */
    void startProgramWritingTo (const juce::File& output, const std::string& streams,
                                const std::vector<std::string>& arguments = {})
    {
        std::string redirections;

        for (const auto& stream : juce::StringArray::fromTokens (streams, false))
            redirections += " " + stream.toStdString() + ">\"$KORVEL_TEST_OUTPUT\"";

        std::vector<std::string> command { "/bin/sh", "-c", "exec \"$0\" \"$@\"" + redirections };

        // As a user who is not root: without the power to read or write past a file's mode.
        if (asAnyUser)
            command.insert (command.end(), { "/usr/bin/setpriv", "--inh-caps=-dac_override,-dac_read_search",
                                             "--bounding-set=-dac_override,-dac_read_search" });

        command.push_back (KORVEL_PROGRAM);
        command.insert (command.end(), arguments.begin(), arguments.end());
        auto environment = user.environment (xServer.display, midi.port());
        environment.push_back ("KORVEL_TEST_OUTPUT=" + output.getFullPathName().toStdString());

        // An entry the start adds takes the place of the user's of that name.
        for (const auto& entry : extraEnvironment)
            environment.erase (std::remove_if (environment.begin(), environment.end(),
                                               [name = entry.substr (0, entry.find ('=') + 1)] (const auto& e)
                                               { return e.rfind (name, 0) == 0; }),
                               environment.end());

        environment.insert (environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        korvel = std::make_unique<PeerProcess> (command, environment);
        ASSERT_TRUE (korvel->isRunning());
    }

    /**
        Starts the program, with the settings of an earlier run, on the
        project's text written to the file, and waits for its window, which
        may take long for a large project; nullopt when none came.
    */
    std::optional<XSession::Window> startOn (const juce::File& file, const std::string& text, int timeoutMs)
    {
        writeSettings (settingsWith (""));

        if (! file.replaceWithData (text.data(), text.size()))
            return std::nullopt;

        startProgram ({ file.getFullPathName().toStdString() });
        auto window = waitForWindow ("[" + file.getFileName().toStdString() + "]", timeoutMs);

        if (window.has_value())
            x->waitForProgramsToRest();

        return window;
    }

    /** Waits for a window with this title; nullopt when none came within the time-out. */
    std::optional<XSession::Window> waitForWindow (const std::string& title, int timeoutMs = 30000)
    {
        std::optional<XSession::Window> found;

        waitUntil (
            [&]
            {
                for (const auto& w : x->getWindows())
                    if (w.title == title)
                        found = w;

                return found.has_value();
            },
            timeoutMs);

        return found;
    }

    bool isShown (const std::string& title)
    {
        for (const auto& w : x->getWindows())
            if (w.title == title)
                return true;

        return false;
    }

    void shoot (const juce::String& name)
    {
        x->exposeAll();
        x->settle (300);
        juce::FileOutputStream out (shots.getChildFile (name + ".png"));

        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (x->takeScreenshot(), out);
    }

    /** A part of the screen as it is now. */
    juce::Image grab (juce::Rectangle<int> area)
    {
        x->exposeAll();
        x->settle (300);
        return x->takeScreenshot().getClippedImage (area).createCopy();
    }

    static int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return a.getWidth() * a.getHeight();

        int count = 0;

        for (int py = 0; py < a.getHeight(); ++py)
            for (int px = 0; px < a.getWidth(); ++px)
                count += a.getPixelAt (px, py) != b.getPixelAt (px, py) ? 1 : 0;

        return count;
    }

    /** Agrees to the licence, which the program asks for when its settings hold no agreement. */
    void agreeToTheLicence()
    {
        const auto licence = waitForWindow ("Korvel - End User License Agreement");
        ASSERT_TRUE (licence.has_value()) << "no licence agreement: " << errorOutput.loadFileAsString();
        x->waitForProgramsToRest();
        x->click (licence->bounds.getPosition() + juce::Point<int> (597, 458)); // "Agree"
        ASSERT_TRUE (x->waitForWindowToClose (*licence));
    }

    /** Answers "No Thanks" to the first-start question of this title, which comes once the notices are closed. */
    void declineQuestion (const std::string& title)
    {
        const auto question = waitForWindow (title);
        ASSERT_TRUE (question.has_value()) << "no question " << title;
        x->waitForProgramsToRest();
        x->click (question->bounds.getPosition() +
                  juce::Point<int> (question->bounds.getWidth() / 2 + 40, question->bounds.getHeight() - 23));
        ASSERT_TRUE (x->waitForWindowToClose (*question));
    }

    /** Closes the window of this title with Return (its one button, "OK"), photographed first. */
    void closeNotice (const std::string& title)
    {
        const auto notice = waitForWindow (title);
        ASSERT_TRUE (notice.has_value()) << "nothing was said on screen";
        x->waitForProgramsToRest();
        shoot (title);
        x->focus (*notice);
        x->pressKey ("Return");
        ASSERT_TRUE (x->waitForWindowToClose (*notice));
    }

    /**
        Starts the program on a settings file it cannot read: the notice
        comes first, alone, saying why the licence is asked for again (the
        file gives no agreement it can read), and the standard error shows the
        file and why; it is closed, and the licence agreed to.
    */
    void startOnUnreadSettings (const juce::String& why)
    {
        startProgram();
        ASSERT_TRUE (waitForWindow ("Settings Not Read").has_value()) << "nothing was said on screen";
        x->waitForProgramsToRest();
        EXPECT_FALSE (isShown ("Korvel - End User License Agreement")) << "the licence came before the notice";
        EXPECT_FALSE (isShown ("[Untitled Project]"));
        const auto said =
            "Korvel could not read its settings file " + settingsFile.getFullPathName() + ": " + why + ".";
        const auto error = errorOutputHolding (said);
        EXPECT_TRUE (error.contains (said)) << error;

        closeNotice ("Settings Not Read");

        if (HasFatalFailure())
            return;

        agreeToTheLicence();

        if (HasFatalFailure())
            return;

        ASSERT_TRUE (waitForWindow ("[Untitled Project]").has_value()) << "no main window";
    }

    /** Declines the first-start questions, which follow the licence with nothing said twice, and quits. */
    void quitAfterUnreadSettings()
    {
        declineQuestion ("Allow Crash Reporting?");
        EXPECT_FALSE (isShown ("Settings Not Read")) << "said twice";
        declineQuestion ("Check For Updates?");
        quitProgram();
    }

    /** The settings file's own kind and mode, as lstat gives them (a link is not followed). */
    mode_t settingsFileMode() const
    {
        struct stat status = {};
        return ::lstat (settingsFile.getFullPathName().toRawUTF8(), &status) == 0 ? status.st_mode : 0;
    }

    /** Quits through the main window's Ctrl+Q and waits for the program to have ended in order. */
    void quitProgram()
    {
        const auto window = waitForWindow ("[Untitled Project]");
        ASSERT_TRUE (window.has_value()) << "no main window";
        x->waitForProgramsToRest();
        x->focus (*window);
        x->pressKey ("ctrl+q");
        ASSERT_TRUE (korvel->waitForExit (30000)) << "Quit did not end the program";
        EXPECT_EQ (korvel->getExitCode(), 0) << "it ended by signal " << korvel->getEndingSignal();
    }

    /** Ends the program as the desktop session's end would, and waits for it to have closed in order. */
    void endProgram()
    {
        ASSERT_TRUE (korvel->sendSignal (SIGTERM));
        ASSERT_TRUE (korvel->waitForExit (30000)) << "the program did not end";
        EXPECT_EQ (korvel->getExitCode(), 0) << "it ended by signal " << korvel->getEndingSignal();
    }

    /**
        Waits for the program, told to end (how) just before, to end with 0.
        It ends within 2 s on a machine with time to spare (the figure is
        printed); the limit allows a loaded one, where reading a large
        project alone may take seconds, and is far below what the end took
        when it waited for the message thread (minutes, or never).
    */
    void expectEndsAtOnce (const std::string& how)
    {
        constexpr int askedMs = 2000, allowedMs = 15000;
        const auto told = SteadyClock::now();
        const bool ended = korvel->waitForExit (allowedMs);
        const auto tookMs =
            (int) std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - told).count();
        std::cout << "Ended " << tookMs << " ms after " << how << " (asked: " << askedMs << " ms)" << std::endl;

        // Not waited for a minute more: a program the bound did not end fails the test at once.
        ASSERT_TRUE (ended) << how << " did not end the program within " << allowedMs / 1000 << " s";
        EXPECT_EQ (korvel->getExitCode(), 0) << "it ended by signal " << korvel->getEndingSignal();
    }

    juce::File shots, settingsFile, errorOutput;
    bool asAnyUser = false;                    // the program runs without the power to override file modes
    std::vector<std::string> extraEnvironment; // entries ("NAME=value") the program's start adds
    OwnXServer xServer;
    XSession* x = nullptr;
    ProgramUser user;
    PortDouble midi;
    std::unique_ptr<PeerProcess> korvel;
};

// The window at the normal scale, as it opens on this 1280 x 800 screen.
constexpr int usableWidth = 800, screenWidth = 1280, screenHeight = 800;
} // namespace

TEST_F (StartAndEnd, AScaleTheMenuDoesNotOfferStartsAUsableWindowAndKeepsEveryOtherSetting)
{
    // 32 made a window image of 39,680 x 23,680 pixels that ended every start; nan made a window of 1 x 1 pixel.
    const auto recent = user.home.getChildFile ("Recent.korvel");
    ASSERT_TRUE (recent.replaceWithText ("<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"0\"/>\n"));

    for (const std::string stored : { "32", "nan" })
    {
        writeSettings (settingsWith ("  <VALUE name=\"UserInterfaceScale\" val=\"" + stored +
                                     "\"/>\n"
                                     "  <VALUE name=\"UITheme\" val=\"1\"/>\n"
                                     "  <VALUE name=\"SceneNotesFontSize\" val=\"18\"/>\n"
                                     "  <VALUE name=\"RecentFiles\" val=\"" +
                                     recent.getFullPathName().toStdString() + "\"/>\n"));
        startProgram();

        const auto window = waitForWindow ("[Untitled Project]");
        ASSERT_TRUE (window.has_value()) << stored << ": no main window";
        x->waitForProgramsToRest();
        shoot ("scale " + stored);
        EXPECT_GE (window->bounds.getWidth(), usableWidth) << stored << ": " << window->bounds.toString();
        EXPECT_LE (window->bounds.getWidth(), screenWidth) << stored << ": " << window->bounds.toString();
        EXPECT_LE (window->bounds.getHeight(), screenHeight) << stored << ": " << window->bounds.toString();
        EXPECT_FALSE (isShown ("Korvel - End User License Agreement")) << stored;
        endProgram();

        // The scale is stored as the one the program used; nothing else changed.
        auto stored_ = storedSettings();
        EXPECT_EQ (stored_["UserInterfaceScale"], "1.0") << stored;
        EXPECT_EQ (stored_["UITheme"], "1") << stored;
        EXPECT_EQ (stored_["SceneNotesFontSize"], "18") << stored;
        EXPECT_EQ (stored_["AgreedToEULA"], "1") << stored;
        EXPECT_EQ (stored_["RecentFiles"], recent.getFullPathName()) << stored;
    }
}

TEST_F (StartAndEnd, ASettingsFileWithAValueItCannotReadKeepsTheOthersAndTheFileAsItWasAndSaysSoOnce)
{
    const auto recent = user.home.getChildFile ("Recent.korvel");
    ASSERT_TRUE (recent.replaceWithText ("<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"0\"/>\n"));
    const std::string destinations = "<OSCDESTINATIONLIST><OSCDESTINATION Name=\"Lights\" IPAddress=\"127.0.0.1\" "
                                     "Port=\"9000\" UniqueId=\"d1\"/></OSCDESTINATIONLIST>";

    // The sidebar's state, nested far deeper than the reader takes, between the others.
    const auto deep = testing_support::nestedXml ("SIDEBAR", "", 100000);
    const auto original = settingsWith ("  <VALUE name=\"OscDestinationList\">" + destinations +
                                        "</VALUE>\n"
                                        "  <VALUE name=\"SidebarState\">" +
                                        deep.substr (deep.find ("<SIDEBAR")) +
                                        "</VALUE>\n"
                                        "  <VALUE name=\"RecentFiles\" val=\"" +
                                        recent.getFullPathName().toStdString() + "\"/>\n");
    writeSettings (original);
    startProgram();

    // Said on screen, over the main window; the licence was not asked again.
    const auto notice = waitForWindow ("Settings Not Read Whole");
    ASSERT_TRUE (notice.has_value()) << "nothing was said on screen";
    EXPECT_TRUE (waitForWindow ("[Untitled Project]").has_value());
    EXPECT_FALSE (isShown ("Korvel - End User License Agreement"));
    shoot ("notice");

    // The file as it was, byte for byte, beside the one the program writes.
    const auto copy = settingsFile.getSiblingFile ("Korvel (unreadable).settings");
    juce::MemoryBlock kept;
    ASSERT_TRUE (copy.loadFileAsData (kept)) << "no copy of the file as it was";
    EXPECT_EQ (kept, juce::MemoryBlock (original.data(), original.size()));
    const auto error = errorOutputHolding (copy.getFullPathName());
    EXPECT_TRUE (error.contains ("SidebarState") && error.contains (copy.getFullPathName())) << error;

    x->focus (*notice);
    x->pressKey ("Return");
    EXPECT_TRUE (x->waitForWindowToClose (*notice));
    endProgram();

    auto stored = storedSettings();
    EXPECT_EQ (stored["AgreedToEULA"], "1");
    EXPECT_EQ (stored["RecentFiles"], recent.getFullPathName());
    const auto list = juce::parseXML (stored["OscDestinationList"]);
    const auto expected = juce::parseXML (destinations);
    ASSERT_NE (list, nullptr) << "the OSC destinations are gone";
    EXPECT_TRUE (list->isEquivalentTo (expected.get(), false)) << stored["OscDestinationList"];

    // The next start reads the file whole: nothing more is said or kept.
    startProgram();
    ASSERT_TRUE (waitForWindow ("[Untitled Project]").has_value());
    x->waitForProgramsToRest();
    EXPECT_FALSE (isShown ("Settings Not Read Whole"));
    EXPECT_EQ (settingsFile.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.settings").size(), 2);
    endProgram();
}

TEST_F (StartAndEnd, ASettingsValueOfFiftyMegabytesIsLeftOutAndSaidSoAndQuitEndsTheProgram)
{
    // The sidebar's state grown to 50 MB of panels between the others: each start read it for 16 to 22 s, and Quit
    // did not end the program.
    const std::string panel = "<PANEL Name=\"Scenes\" Open=\"1\"/>";
    std::string values = "  <VALUE name=\"UITheme\" val=\"1\"/>\n  <VALUE name=\"SidebarState\"><SIDEBAR>";
    values.reserve ((50 << 20) + 1000);

    while (values.size() < (50 << 20))
        values += panel;

    values += "</SIDEBAR></VALUE>\n  <VALUE name=\"SceneNotesFontSize\" val=\"18\"/>\n";
    const auto original = settingsWith (values);
    writeSettings (original);
    startProgram();

    const auto notice = waitForWindow ("Settings Not Read Whole");
    ASSERT_TRUE (notice.has_value()) << "nothing was said on screen";
    const auto error = errorOutputHolding ("these are back at their defaults: SidebarState.");
    EXPECT_TRUE (error.contains ("these are back at their defaults: SidebarState.")) << error.substring (0, 2000);
    closeNotice ("Settings Not Read Whole");
    quitProgram();

    if (HasFatalFailure())
        return;

    // The others kept, the file as it was beside.
    auto stored = storedSettings();
    EXPECT_EQ (stored["UITheme"], "1");
    EXPECT_EQ (stored["SceneNotesFontSize"], "18");
    EXPECT_LT (settingsFile.getSize(), 1 << 20);
    EXPECT_EQ (settingsFile.getSiblingFile ("Korvel (unreadable).settings").getSize(), (juce::int64) original.size());
}

TEST_F (StartAndEnd, AValueWhoseElementHoldsTextBeforeAnotherElementStartsAUsableWindowAndIsKept)
{
    // Well-formed: text, then an element with a child. It ended every start.
    const std::string element = "<a>x<b><c/></b></a>";
    writeSettings (settingsWith ("  <VALUE name=\"D\">" + element +
                                 "</VALUE>\n"
                                 "  <VALUE name=\"UITheme\" val=\"1\"/>\n"));
    startProgram();

    const auto window = waitForWindow ("[Untitled Project]");
    ASSERT_TRUE (window.has_value()) << "no main window";
    x->waitForProgramsToRest();
    shoot ("text before an element");
    EXPECT_GE (window->bounds.getWidth(), usableWidth) << window->bounds.toString();
    EXPECT_FALSE (isShown ("Settings Not Read Whole")) << "the value was read";
    endProgram();

    auto stored = storedSettings();
    const auto kept = juce::parseXML (stored["D"]);
    ASSERT_NE (kept, nullptr) << "the value is gone";
    EXPECT_TRUE (kept->isEquivalentTo (juce::parseXML (element).get(), false)) << stored["D"];
    EXPECT_EQ (stored["UITheme"], "1");
    EXPECT_EQ (stored["AgreedToEULA"], "1");
    EXPECT_FALSE (settingsFile.getSiblingFile ("Korvel (unreadable).settings").exists());
}

TEST_F (StartAndEnd, AProjectWithAByteThatIsNotUtf8OpensWithItsTextRightAndSaysSoOnScreenNamingTheFile)
{
    writeSettings (settingsWith (""));

    // A scene named in several scripts whose description an editor set to Latin-1 left with the one byte 0xFF.
    const auto projectWith = [] (const std::string& description)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KORVEL version=\"2.0.5\" GlobalMute=\"0\" "
               "PerformMode=\"0\"><ARRANGEMENTMANAGER CurrentArrangement=\"0\"><ARRANGEMENT Name=\"Set\" "
               "NumScenes=\"1\" CurrentScene=\"0\"><SCENE Title=\"Sc\xc3\xa8ne \xe4\xb8\xad\xe6\x96\x87\" "
               "IsGlobal=\"0\" IgnoreGlobalScenes=\"0\" IsStartUpScene=\"0\" Description=\"" +
               description +
               "\" Colour=\"\"></SCENE></ARRANGEMENT></ARRANGEMENTMANAGER><DEVICEMANGER></DEVICEMANGER></KORVEL>\n";
    };
    const auto broken = projectWith ("Notes \xff \xf0\x9f\x98\x80");
    const auto asRead = projectWith ("Notes \xef\xbf\xbd \xf0\x9f\x98\x80"); // U+FFFD where the byte was
    const auto project = user.home.getChildFile ("Show.korvel");

    // How the window looks with the project as it should be read.
    ASSERT_TRUE (project.replaceWithData (asRead.data(), asRead.size()));
    startProgram ({ project.getFullPathName().toStdString() });
    auto window = waitForWindow ("[Show.korvel]");
    ASSERT_TRUE (window.has_value()) << "the project did not open";
    x->waitForProgramsToRest();
    EXPECT_FALSE (isShown ("File Not Read Whole"));
    const auto expected = grab (window->bounds);
    endProgram();

    ASSERT_TRUE (project.replaceWithData (broken.data(), broken.size()));
    startProgram ({ project.getFullPathName().toStdString() });

    // Said on screen, over the project's window, and with the file's name on the standard error.
    const auto notice = waitForWindow ("File Not Read Whole");
    ASSERT_TRUE (notice.has_value()) << "nothing was said on screen";
    window = waitForWindow ("[Show.korvel]");
    ASSERT_TRUE (window.has_value()) << "the project did not open";
    x->waitForProgramsToRest();
    shoot ("notice");
    const auto withNotice = grab (notice->bounds);
    const auto error = errorOutput.loadFileAsString();
    EXPECT_TRUE (error.contains (project.getFullPathName() + " are not UTF-8 text (1 byte")) << error;

    x->focus (*notice);
    x->pressKey ("Return");
    EXPECT_TRUE (x->waitForWindowToClose (*notice));
    x->waitForProgramsToRest();
    shoot ("project");

    // The notice was seen: where it was, the window shows now.
    EXPECT_GT (differingPixels (withNotice, grab (notice->bounds)),
               notice->bounds.getWidth() * notice->bounds.getHeight() / 4);

    // The scene's name and everything else show as they should: the window is the one above, pixel for pixel.
    EXPECT_EQ (differingPixels (grab (window->bounds), expected), 0);

    // Opening never rewrites the file: the byte stays there until the user saves.
    endProgram();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (project.loadFileAsData (bytes));
    EXPECT_EQ (bytes, juce::MemoryBlock (broken.data(), broken.size()));
}

TEST_F (StartAndEnd, AProjectOnTheCommandLineThatNeverEndsIsRefusedOnScreenAndQuitOrSigtermEndsTheProgram)
{
    // A named pipe's open waited for a writer for good, SIGTERM with it; a link to /dev/zero was read until the
    // program ran out of memory, before any window.
    writeSettings (settingsWith (""));
    const auto pipe = user.home.getChildFile ("Pipe.korvel");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto endless = user.home.getChildFile ("Endless.korvel");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (endless, true));

    const struct
    {
        juce::File project;
        const char* why;
        bool bySigterm;
    } cases[] = {
        { pipe, "it is not a regular file (a named pipe)", false },
        { pipe, "it is not a regular file (a named pipe)", true },
        { endless, "it is not a regular file (a device)", false },
        { endless, "it is not a regular file (a device)", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.project.getFileName() + (c.bySigterm ? " then SIGTERM" : " then Quit"));
        startProgram ({ c.project.getFullPathName().toStdString() });

        ASSERT_TRUE (waitForWindow ("Project Load Error").has_value()) << "nothing was said on screen";
        ASSERT_TRUE (waitForWindow ("[Untitled Project]").has_value()) << "no main window";
        const auto said = "\"" + c.project.getFullPathName() + "\" was not opened: " + c.why + ".";
        const auto error = errorOutputHolding (said);
        EXPECT_TRUE (error.contains (said)) << error;

        if (c.bySigterm)
        {
            endProgram();
        }
        else
        {
            closeNotice ("Project Load Error");
            quitProgram();
        }

        if (HasFatalFailure())
            return;
    }
}

TEST_F (StartAndEnd, ASettingsFileThatNeverEndsIsLeftAsItIsAndSaidOnScreenAndQuitOrSigtermEndsTheProgram)
{
    // A named pipe held up the start before any window; a link to /dev/zero filled the memory until the program
    // fell.
    const auto make = [this] (bool pipe)
    {
        settingsFile.deleteFile();

        if (pipe)
            ASSERT_EQ (::mkfifo (settingsFile.getFullPathName().toRawUTF8(), 0600), 0);
        else
            ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (settingsFile, true));
    };

    for (const bool pipe : { true, false })
    {
        for (const bool bySigterm : { false, true })
        {
            SCOPED_TRACE (juce::String (pipe ? "pipe" : "link to /dev/zero") +
                          (bySigterm ? " then SIGTERM" : " then Quit"));
            make (pipe);

            if (HasFatalFailure())
                return;

            startOnUnreadSettings (juce::String ("it is not a regular file (") + (pipe ? "a named pipe" : "a device") +
                                   ")");

            if (! HasFatalFailure())
            {
                if (bySigterm)
                    endProgram();
                else
                    quitAfterUnreadSettings();
            }

            if (HasFatalFailure())
                return;

            // The pipe or the link stands as it was, and nothing was written beside it.
            EXPECT_TRUE (pipe ? S_ISFIFO (settingsFileMode()) : S_ISLNK (settingsFileMode()));
            EXPECT_EQ (juce::File ("/dev/zero"), pipe ? juce::File ("/dev/zero") : settingsFile.getLinkedTarget());
            EXPECT_EQ (settingsFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*.settings*"),
                       1);
        }
    }
}

TEST_F (StartAndEnd, ASettingsFileTheProgramMayNotReadIsStillThereByteForByteAfterQuitAndSaidOnScreen)
{
    // A restored backup of mode 000 or 0200: at the first exit it was replaced by the defaults, every value and
    // recent file gone, with nothing but the standard error to say so.
    const auto recent = user.home.getChildFile ("Recent.korvel");
    ASSERT_TRUE (recent.replaceWithText ("<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"0\"/>\n"));
    const auto original = settingsWith ("  <VALUE name=\"UITheme\" val=\"1\"/>\n"
                                        "  <VALUE name=\"SceneNotesFontSize\" val=\"18\"/>\n"
                                        "  <VALUE name=\"RecentFiles\" val=\"" +
                                        recent.getFullPathName().toStdString() + "\"/>\n");
    asAnyUser = true;

    for (const mode_t mode : { 0000, 0200 })
    {
        SCOPED_TRACE (mode == 0 ? "mode 000" : "mode 0200");
        writeSettings (original);
        ASSERT_EQ (::chmod (settingsFile.getFullPathName().toRawUTF8(), mode), 0);
        startOnUnreadSettings ("there is no permission to read it");

        if (! HasFatalFailure())
            quitAfterUnreadSettings();

        if (HasFatalFailure())
            return;

        EXPECT_EQ (settingsFileMode(), S_IFREG | mode);
        juce::MemoryBlock kept;
        ASSERT_TRUE (settingsFile.loadFileAsData (kept)); // the test runs as root
        EXPECT_EQ (kept, juce::MemoryBlock (original.data(), original.size()));
        EXPECT_EQ (settingsFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*.settings*"), 1);
    }
}

// The signals that ask the program to end are taken by a thread of its own: every other thread blocks them, the
// framework's, the device thread, the remote control's and the file workers among them, or one waiting on a disk that
// does not answer would hold the request as long as it waits.
TEST_F (StartAndEnd, EveryThreadOfTheStartedProgramBlocksTheRequestsToEnd)
{
    writeSettings (settingsWith (""));
    startProgram();
    const auto window = waitForWindow ("[Untitled Project]");
    ASSERT_TRUE (window.has_value()) << "no main window: " << errorOutput.loadFileAsString();
    x->waitForProgramsToRest();

    // The File menu starts the auto-save folder's worker.
    x->focus (*window);
    const auto before = x->getWindows();
    x->click (x->current (*window).bounds.getPosition() + juce::Point<int> (20, 10));
    const auto menu = x->waitForNewWindow (before, 5000);
    ASSERT_TRUE (menu.has_value()) << "the File menu did not open";
    x->pressKey ("Escape");
    ASSERT_TRUE (x->waitForWindowToClose (*menu));

    const auto bit = [] (int signal) { return (juce::uint64) 1 << (signal - 1); };
    const auto requests = bit (SIGTERM) | bit (SIGINT) | bit (SIGHUP);
    const auto tasks = juce::File ("/proc/" + juce::String (korvel->getProcessId()) + "/task");
    std::map<juce::String, int> threads; // by name
    int looked = 0;

    for (const auto& task : tasks.findChildFiles (juce::File::findDirectories, false))
    {
        const auto name = task.getChildFile ("comm").loadFileAsString().trim();
        ++threads[name];
        ++looked;

        for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
        {
            if (line.startsWith ("SigBlk:"))
            {
                EXPECT_EQ (line.fromFirstOccurrenceOf (":", false, false).trim().getHexValue64() & requests, requests)
                    << "the thread \"" << name << "\" (" << task.getFileName() << ") takes a request to end: " << line;
            }
        }
    }

    for (const auto* name : { "Signals", "DeviceManager", "OscReceiver", "Files: AutoSave" })
        EXPECT_EQ (threads.count (name), 1u) << "no thread \"" << name << "\" was looked at";

    EXPECT_GE (looked, 8);
    endProgram();
}

TEST_F (StartAndEnd, AStartWithItsStandardOutputAndErrorFullReachesItsWindowAndSigtermEndsIt)
{
    writeSettings (settingsWith (""));

    // A pipe that nobody reads and that has filled, as a terminal stopped with Ctrl+S holds its writers.
    const auto full = user.home.getChildFile ("full-output");
    ASSERT_EQ (::mkfifo (full.getFullPathName().toRawUTF8(), 0600), 0);
    const int held = ::open (full.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE (held, 0) << std::strerror (errno);
    const char block[256] {};

    while (::write (held, block, sizeof (block)) > 0) {}

    while (::write (held, block, 1) > 0) {}

    ASSERT_EQ (errno, EAGAIN);
    startProgramWritingTo (full, "1 2");

    const auto window = waitForWindow ("[Untitled Project]");

    if (window.has_value())
        shoot ("output full");

    const bool ended = window.has_value() && korvel->sendSignal (SIGTERM) && korvel->waitForExit (30000);
    ::close (held);
    ASSERT_TRUE (window.has_value()) << "no main window";
    ASSERT_TRUE (ended) << "SIGTERM did not end the program";
    EXPECT_EQ (korvel->getExitCode(), 0) << "it ended by signal " << korvel->getEndingSignal();
}

// As the README's first session, step 4, starts the program, with the MIDI double: no notice comes, and the terminal
// says once, and only where the computer has none, that there is no ALSA sequencer.
TEST_F (StartAndEnd, StartedWithTheMidiDoubleItShowsNoNoticeAndNamesAMissingSequencerOnceOnItsTerminal)
{
    writeSettings (settingsWith (""));
    startProgram();
    ASSERT_TRUE (waitForWindow ("[Untitled Project]").has_value()) << "no main window";

    // A notice comes as soon as the window is up; a moment later it would stand.
    x->settle (2000);
    shoot ("started");
    EXPECT_FALSE (isShown ("No MIDI Ports"));
    EXPECT_FALSE (isShown ("No MIDI Port"));

    ASSERT_TRUE (korvel->sendSignal (SIGTERM) && korvel->waitForExit (30000)) << "SIGTERM did not end the program";
    const auto lines = juce::StringArray::fromLines (errorOutput.loadFileAsString());
    int saidOfTheSequencer = 0;

    for (const auto& line : lines)
        saidOfTheSequencer += line.contains ("ALSA sequencer") ? 1 : 0;

    const auto hasSequencer = juce::File ("/dev/snd/seq").exists();
    EXPECT_EQ (saidOfTheSequencer, hasSequencer ? 0 : 1) << lines.joinIntoString ("\n");

    if (! hasSequencer)
    {
        EXPECT_TRUE (lines.contains ("Korvel: there is no ALSA sequencer (/dev/snd/seq), so no MIDI ports can be "
                                     "listed."))
            << lines.joinIntoString ("\n");
    }
}

TEST_F (StartAndEnd, ARequestSaidTwiceWhileTheProgramIsHeldUpEndsItInOrderWithinTheBound)
{
    writeSettings (settingsWith (""));
    startProgram();
    ASSERT_TRUE (waitForWindow ("[Untitled Project]").has_value()) << "no main window";
    x->waitForProgramsToRest();

    // A display that stops answering (a remote one whose link hangs): closing the windows waits for it. It answers
    // again however the test ends, so that the test's own session can close.
    ASSERT_TRUE (xServer.server->sendSignal (SIGSTOP));
    const std::unique_ptr<PeerProcess, void (*) (PeerProcess*)> resumed (xServer.server.get(), [] (PeerProcess* server)
                                                                         { server->sendSignal (SIGCONT); });

    // A logout's pair: the second was taken for a user insisting, and the program was killed by it.
    ASSERT_TRUE (korvel->sendSignal (SIGTERM));
    ASSERT_TRUE (korvel->sendSignal (SIGHUP));
    ASSERT_NO_FATAL_FAILURE (expectEndsAtOnce ("SIGTERM and SIGHUP"));
}

namespace
{
/** Whether the process's main thread is in the system's wait for events, as the framework's loop waits between them. */
bool mainThreadWaitsForEvents (int processId)
{
    const auto call = juce::File ("/proc/" + juce::String (processId) + "/syscall").loadFileAsString();
    const auto number = call.upToFirstOccurrenceOf (" ", false, false).getIntValue();
#ifdef SYS_poll
    if (number == SYS_poll)
        return true;
#endif
    return number == SYS_ppoll;
}

/**
    The program's main thread held where it is by the test, as a tracer holds
    it, while its other threads run on: it stands for a message thread stuck
    in a call that never returns. Let go when the object goes.
*/
class HeldMainThread
{
public:
    /** Holds the main thread once it waits for events (so that it holds no lock); why not, when it cannot. */
    std::string hold (int processId)
    {
        if (::ptrace (PTRACE_SEIZE, processId, nullptr, nullptr) != 0)
            return std::string ("the system does not let the test trace the program (") + std::strerror (errno) + ")";

        traced = processId;

        for (int attempt = 0; attempt < 1000; ++attempt)
        {
            int status = 0;

            if (::ptrace (PTRACE_INTERRUPT, traced, nullptr, nullptr) != 0 ||
                ::waitpid (traced, &status, __WALL) != traced || ! WIFSTOPPED (status))
                return "the main thread could not be held";

            if (isWaitingForEvents())
                return {};

            ::ptrace (PTRACE_CONT, traced, nullptr, nullptr);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        return "the main thread never waited for events";
    }

    ~HeldMainThread()
    {
        if (traced > 0)
            ::ptrace (PTRACE_DETACH, traced, nullptr, nullptr);
    }

private:
    /** Whether the held thread is in the system's wait for events, as the framework's loop waits between them. */
    bool isWaitingForEvents() const { return mainThreadWaitsForEvents (traced); }

    int traced = -1;
};
} // namespace

TEST_F (StartAndEnd, SigtermEndsTheProgramWithinTheBoundWhateverItsMessageThreadIsDoing)
{
    // A message thread stuck in an open never took the request, and nothing else ended the program.
    writeSettings (settingsWith (""));
    startProgram();
    ASSERT_TRUE (waitForWindow ("[Untitled Project]").has_value()) << "no main window";
    x->waitForProgramsToRest();

    HeldMainThread held;

    if (const auto why = held.hold (korvel->getProcessId()); ! why.empty())
        GTEST_SKIP() << why;

    ASSERT_TRUE (korvel->sendSignal (SIGTERM));
    ASSERT_NO_FATAL_FAILURE (expectEndsAtOnce ("SIGTERM"));
}

TEST_F (StartAndEnd, ANamedPipeAmongAnArrangementsAssociatedFilesIsRefusedOnScreenAndSigtermEndsTheProgram)
{
    // Its open held the message thread for good, the window dead, and SIGTERM did nothing.
    writeSettings (settingsWith (""));
    const auto pipe = user.home.getChildFile ("Cues.pdf");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto project = user.home.getChildFile ("Show.korvel");
    const auto arrangement = [] (const juce::String& name, const juce::String& files)
    {
        return "    <ARRANGEMENT Name=\"" + name +
               "\" NumScenes=\"1\" CurrentScene=\"0\" SoloCount=\"0\" AssociatedProjectFileList=\"" + files +
               "\" AutoLoadAssociatedFiles=\"1\" MidiAssignment=\"\">\n"
               "      <SCENE Title=\"Scene 1\" IsGlobal=\"0\" IgnoreGlobalScenes=\"0\" IsStartUpScene=\"0\""
               " Description=\"\" Colour=\"\"/>\n"
               "    </ARRANGEMENT>\n";
    };
    ASSERT_TRUE (project.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"1\">\n"
                                          "  <ARRANGEMENTMANAGER CurrentArrangement=\"0\">\n" +
                                          arrangement ("Opening", "") + arrangement ("Second", pipe.getFullPathName()) +
                                          "  </ARRANGEMENTMANAGER>\n"
                                          "  <DEVICEMANGER CurrentDevice=\"-1\"/>\n</KORVEL>\n"));
    startProgram ({ project.getFullPathName().toStdString() });
    ASSERT_TRUE (waitForWindow ("[Show.korvel]").has_value()) << "no main window";
    x->waitForProgramsToRest();

    // "/arrangement 2" over the remote control, as a desk sends it.
    const char request[] = { '/', 'a', 'r', 'r', 'a', 'n', 'g', 'e', 'm', 'e', 'n', 't',
                             0,   0,   0,   0,   ',', 'i', 0,   0,   0,   0,   0,   2 };
    juce::DatagramSocket desk;
    ASSERT_EQ (desk.write ("127.0.0.1", user.controlPort, request, (int) sizeof (request)), (int) sizeof (request));

    ASSERT_TRUE (waitForWindow ("Associated File Not Opened").has_value()) << "nothing was said on screen";
    const auto said =
        "The file \"" + pipe.getFullPathName() + "\" was not opened: it is not a regular file (a named pipe).";
    const auto error = errorOutputHolding (said);
    EXPECT_TRUE (error.contains (said)) << error;
    shoot ("refused");

    ASSERT_TRUE (korvel->sendSignal (SIGTERM));
    ASSERT_NO_FATAL_FAILURE (expectEndsAtOnce ("SIGTERM"));
}

namespace
{
/**
    A project as the program saves one, of one scene with this many invert
    processors, every second one wired to the next: some 28 MB for 100,000.
    Each is placed yStep below the one before it; with 0 they all lie at the
    top, one on another, as the add-processor menu puts them.
*/
std::string projectOfProcessors (int count, int yStep)
{
    const long long firstId = 1765900000000;
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"0\">\n"
                       "  <ARRANGEMENTMANAGER CurrentArrangement=\"0\">\n"
                       "    <ARRANGEMENT Name=\"Large\" NumScenes=\"1\" CurrentScene=\"0\" SoloCount=\"0\""
                       " AssociatedProjectFileList=\"\" AutoLoadAssociatedFiles=\"0\" MidiAssignment=\"\">\n"
                       "      <SCENE Title=\"Scene 1\" IsGlobal=\"0\" IgnoreGlobalScenes=\"0\" IsStartUpScene=\"0\""
                       " Description=\"\" Colour=\"\">\n"
                       "        <MAPPINGINPUTLIST/>\n        <MAPPINGOUTPUTLIST/>\n        <CONNECTEDNODELIST>\n";

    for (int i = 1; i < count; i += 2)
        text += "          <CONNECTEDNODE SourceUniqueId=\"" + std::to_string (firstId + i - 1) +
                "\" DestinationUniqueId=\"" + std::to_string (firstId + i) +
                "\" SourcePortNumber=\"0\" DestinationPortNumber=\"0\"/>\n";

    text += "        </CONNECTEDNODELIST>\n        <INSTRUMENTLIST/>\n        <SIGNALPROCESSORLIST>\n";

    for (int i = 0; i < count; ++i)
        text += "          <SIGNALPROCESSOR UniqueId=\"" + std::to_string (firstId + i) +
                "\" LabelColour=\"ffffffff\" YPosition=\"" + std::to_string (yStep * i) +
                "\" ProcessorId=\"invert\" Description=\"Invert\" Active=\"1\" NumReceivePorts=\"1\""
                " NumSendPorts=\"1\">\n            <PARAMETERS/>\n          </SIGNALPROCESSOR>\n";

    return text + "        </SIGNALPROCESSORLIST>\n      </SCENE>\n    </ARRANGEMENT>\n  </ARRANGEMENTMANAGER>\n"
                  "  <DEVICEMANGER CurrentDevice=\"-1\"/>\n</KORVEL>\n";
}

/** The bytes the process has read so far, as the system counts them. */
long long bytesRead (int processId)
{
    const auto io = juce::File ("/proc/" + juce::String (processId) + "/io").loadFileAsString();

    for (const auto& line : juce::StringArray::fromLines (io))
        if (line.startsWith ("rchar:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

    return 0;
}
} // namespace

/** The built program started on a project of 100,000 processors (or as many as asked) in one scene, as saved. */
class LargeProject : public StartAndEnd
{
protected:
    explicit LargeProject (int yStep = 60, int count = 100000) : text (projectOfProcessors (count, yStep)) {}

    void startOnLargeProject()
    {
        writeSettings (settingsWith (""));
        ASSERT_TRUE (project.replaceWithData (text.data(), text.size()));
        startProgram ({ project.getFullPathName().toStdString() });
    }

    /**
        Opens the project and checks that the window shows its scene (the
        first processor's tile is drawn) and answers a click on that tile
        (which selects it, and its outline shows it), each within the time
        a loaded machine may take.
    */
    void openAndClickTheFirstProcessor()
    {
        ASSERT_NO_FATAL_FAILURE (startOnLargeProject());
        mainWindow = waitForWindow ("[Large.korvel]", 120000);
        ASSERT_TRUE (mainWindow.has_value()) << "the project did not open within 2 minutes";

        // The first processor, as the canvas places it in the window at its smallest size: beside the 350 of the
        // sidebar, below the 62 of the menu bar and toolbar; at the canvas's top margin, between the columns.
        const auto origin = mainWindow->bounds.getPosition();
        const juce::Rectangle<int> tile (origin.x + 350 + 406, origin.y + 62 + 20, 70, 54);
        const auto drawn = [&] { return x->getPixel (tile.getCentre()).getPerceivedBrightness() > 0.6f; };
        ASSERT_TRUE (waitUntil (drawn, 15000)) << "the window does not show the scene";
        const auto before = grab (tile);
        shoot ("scene shown");

        x->click (tile.getCentre());
        ASSERT_TRUE (waitUntil ([&] { return differingPixels (before, grab (tile)) > 0; }, 15000))
            << "the click on the tile was not answered";
        shoot ("tile clicked");
    }

    const std::string text;
    const juce::File project = user.home.getChildFile ("Large.korvel");
    std::optional<XSession::Window> mainWindow;
};

// The issue's figures: a project of 100,000 processors in one scene showed no window in 152 s and ignored SIGTERM.
// The program is asked to end once it has read the file, while it builds the project; it must end, as it does when
// idle, within 2 s, leaving the file as it was.
TEST_F (LargeProject, OneSigtermWhileItOpensEndsTheProgramAtOnceAndLeavesTheFileAsItWas)
{
    ASSERT_NO_FATAL_FAILURE (startOnLargeProject());
    const auto processId = korvel->getProcessId();
    ASSERT_TRUE (waitUntil ([&] { return bytesRead (processId) >= (long long) text.size(); }, 60000))
        << "the program did not read its project";
    ASSERT_TRUE (catches (processId, SIGTERM)) << "the program does not take SIGTERM over";

    ASSERT_TRUE (korvel->sendSignal (SIGTERM));
    ASSERT_NO_FATAL_FAILURE (expectEndsAtOnce ("SIGTERM"));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (project.loadFileAsData (bytes));
    EXPECT_TRUE (bytes == juce::MemoryBlock (text.data(), text.size())) << "the project file was changed";
}

// Quit with it open: its windows and model are large, and the program ends within 2 s all the same, without a
// question (nothing was changed).
TEST_F (LargeProject, QuitWithItOpenEndsTheProgramAtOnce)
{
    ASSERT_NO_FATAL_FAILURE (startOnLargeProject());
    const auto window = waitForWindow ("[Large.korvel]", 120000);
    ASSERT_TRUE (window.has_value()) << "the project did not open within 2 minutes";
    x->waitForProgramsToRest();

    x->focus (*window);
    x->pressKey ("ctrl+q");
    ASSERT_NO_FATAL_FAILURE (expectEndsAtOnce ("Ctrl+Q"));
}

namespace
{
/**
    A project as the program saves one, of some 40 MB: a show of one empty
    scene, and an archive arrangement of as many scenes of as many controller
    outputs as asked, which no window shows until it is chosen.
*/
std::string projectWithArchive (int scenes, int outputsPerScene)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"0\">\n"
                       "  <ARRANGEMENTMANAGER CurrentArrangement=\"0\">\n"
                       "    <ARRANGEMENT Name=\"Show\" NumScenes=\"1\" CurrentScene=\"0\" SoloCount=\"0\""
                       " AssociatedProjectFileList=\"\" AutoLoadAssociatedFiles=\"0\" MidiAssignment=\"\">\n"
                       "      <SCENE Title=\"Scene 1\" IsGlobal=\"0\" IgnoreGlobalScenes=\"0\" IsStartUpScene=\"0\""
                       " Description=\"\" Colour=\"\">\n"
                       "        <MAPPINGINPUTLIST/>\n        <MAPPINGOUTPUTLIST/>\n        <CONNECTEDNODELIST/>\n"
                       "        <INSTRUMENTLIST/>\n        <SIGNALPROCESSORLIST/>\n"
                       "      </SCENE>\n"
                       "    </ARRANGEMENT>\n"
                       "    <ARRANGEMENT Name=\"Archive\" NumScenes=\"" +
                       std::to_string (scenes) +
                       "\" CurrentScene=\"0\" SoloCount=\"0\" AssociatedProjectFileList=\"\""
                       " AutoLoadAssociatedFiles=\"0\" MidiAssignment=\"\">\n";
    long long id = 1765900000000;

    for (int scene = 1; scene <= scenes; ++scene)
    {
        text += "      <SCENE Title=\"Archived " + std::to_string (scene) +
                "\" IsGlobal=\"0\" IgnoreGlobalScenes=\"0\" IsStartUpScene=\"0\" Description=\"\" Colour=\"\">\n"
                "        <MAPPINGINPUTLIST/>\n        <MAPPINGOUTPUTLIST>\n";

        for (int i = 0; i < outputsPerScene; ++i)
            text += "          <MAPPINGOUTPUT UniqueId=\"" + std::to_string (id++) +
                    "\" Mute=\"0\" Solo=\"0\" Name=\"\" Initialiser=\"0\" ExitMessage=\"0\" OutputValue=\"1\""
                    " LabelColour=\"ffffa0a0\">\n"
                    "            <MIDIOUTPUT MessageType=\"3\" Channel=\"1\" MIDINumber=\"" +
                    std::to_string (i % 128) +
                    "\" Mute=\"0\" Solo=\"0\" MidiOutputPort=\"Korvel\" NoteLength=\"1000\"/>\n"
                    "          </MAPPINGOUTPUT>\n";

        text += "        </MAPPINGOUTPUTLIST>\n        <CONNECTEDNODELIST/>\n        <INSTRUMENTLIST/>\n"
                "        <SIGNALPROCESSORLIST/>\n      </SCENE>\n";
    }

    return text + "    </ARRANGEMENT>\n  </ARRANGEMENTMANAGER>\n  <DEVICEMANGER CurrentDevice=\"-1\"/>\n</KORVEL>\n";
}
} // namespace

// The issue's figures: with an unsaved edit in a 40 MB project, SIGTERM and SIGHUP at once (a logout, or a service
// stopped with SendSIGHUP) killed the program by the second signal before the auto-save was written, 5 times of 5.
TEST_F (StartAndEnd, SigtermAndSighupAtOnceLeaveTheUnsavedEditOfALargeProjectInAnAutoSave)
{
    constexpr int scenes = 400, outputsPerScene = 400;
    const auto text = projectWithArchive (scenes, outputsPerScene);
    ASSERT_GE (text.size(), (size_t) 40 * 1000 * 1000);
    const auto project = user.home.getChildFile ("Archive.korvel");
    const auto window = startOn (project, text, 120000);
    ASSERT_TRUE (window.has_value()) << "the project did not open within 2 minutes";

    // An edit not saved: a mapping output added to the show's scene.
    x->focus (*window);
    x->click (x->current (*window).bounds.getPosition() + juce::Point<int> (1080, 370));
    x->pressKey ("shift+O");
    ASSERT_TRUE (waitForWindow ("[Archive.korvel] *").has_value()) << "the edit was not made";
    x->waitForProgramsToRest();

    // The end waits for the auto-save, however long a loaded machine takes to write it (seconds here): only that it
    // comes, in order, is asked.
    const auto told = SteadyClock::now();
    ASSERT_TRUE (korvel->sendSignal (SIGTERM));
    ASSERT_TRUE (korvel->sendSignal (SIGHUP));
    const bool ended = korvel->waitForExit (120000);
    std::cout << "Ended " << std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - told).count()
              << " ms after SIGTERM and SIGHUP, the auto-save written" << std::endl;
    ASSERT_TRUE (ended) << "the program did not end within 2 minutes";
    EXPECT_EQ (korvel->getExitCode(), 0) << "it ended by signal " << korvel->getEndingSignal();

    const auto autoSaves =
        user.home.getChildFile (".config/Korvel/AutoSave").findChildFiles (juce::File::findFiles, false, "*.korvel");
    ASSERT_EQ (autoSaves.size(), 1) << "no auto-save of the unsaved edit";
    const auto saved = juce::parseXML (autoSaves[0]);
    ASSERT_NE (saved, nullptr) << autoSaves[0].getFullPathName() << " is not a whole project";
    const auto* arrangements = saved->getChildByName ("ARRANGEMENTMANAGER");
    ASSERT_NE (arrangements, nullptr);
    const auto* show = arrangements->getChildByName ("ARRANGEMENT");
    ASSERT_NE (show, nullptr);
    const auto* outputs = show->getChildByName ("SCENE")->getChildByName ("MAPPINGOUTPUTLIST");
    ASSERT_NE (outputs, nullptr);
    EXPECT_EQ (outputs->getNumChildElements(), 1) << "the new output is in the auto-save";
    ASSERT_NE (show->getNextElement(), nullptr);
    EXPECT_EQ (show->getNextElement()->getNumChildElements(), scenes) << "the archive is in the auto-save whole";

    // The file the user saved stays as it was.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (project.loadFileAsData (bytes));
    EXPECT_TRUE (bytes == juce::MemoryBlock (text.data(), text.size())) << "the project file was changed";
}

/** The same with the 100,000 processors where the add-processor menu puts them: at the top, one on another. */
class LargeStackedProject : public LargeProject
{
protected:
    LargeStackedProject() : LargeProject (0) {}
};

// The issue's figures: with a scene of 100,000 processors one on another the window stayed black, its message thread
// painting without end, and neither SIGTERM nor Ctrl+Q ended the program. It shows the scene, answers a click on the
// processor on top, and ends either way; and so it does with them one below another.
TEST_F (LargeStackedProject, ItsWindowShowsTheSceneAndAnswersAClickAndSigtermEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE (openAndClickTheFirstProcessor());
    ASSERT_TRUE (korvel->sendSignal (SIGTERM));
    ASSERT_NO_FATAL_FAILURE (expectEndsAtOnce ("SIGTERM"));
}

TEST_F (LargeStackedProject, ItsWindowShowsTheSceneAndAnswersAClickAndCtrlQEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE (openAndClickTheFirstProcessor());
    x->focus (*mainWindow);
    x->pressKey ("ctrl+q");
    ASSERT_NO_FATAL_FAILURE (expectEndsAtOnce ("Ctrl+Q"));
}

TEST_F (LargeProject, ItsWindowShowsTheSceneAndAnswersAClickAndSigtermEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE (openAndClickTheFirstProcessor());
    ASSERT_TRUE (korvel->sendSignal (SIGTERM));
    ASSERT_NO_FATAL_FAILURE (expectEndsAtOnce ("SIGTERM"));
}

/** A project of 20,000 processors one below another, every second one wired to the next, edited whole. */
class EditedLargeProject : public LargeProject
{
protected:
    EditedLargeProject() : LargeProject (60, 20000) {}

    /** Presses the keys and waits, up to a minute, for what they do to show; says how long that took. */
    void pressAndWaitFor (const std::string& keys, const std::function<bool()>& shown, const std::string& what)
    {
        const auto pressed = SteadyClock::now();
        x->pressKey (keys);
        const auto done = waitUntil (shown, 60000);
        const auto tookMs =
            (int) std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - pressed).count();
        std::cout << keys << " (" << what << ") showed after " << tookMs << " ms" << std::endl;
        ASSERT_TRUE (done) << keys << " on 20,000 processors: " << what << " did not show within a minute";
        x->waitForProgramsToRest (60000);
    }
};

// The issue's figures: Ctrl+A on 20,000 processors blocked the program for 78 to 95 s, Delete and Undo likewise, and
// Ctrl+Q pressed meanwhile was not acted on for 400 s. Each edit of the whole scene now shows within a minute on a
// loaded machine (a second or so on a quiet one), and Ctrl+Q pressed behind one is answered a few seconds after.
TEST_F (EditedLargeProject, EveryEditOfTheWholeSceneShowsSoonAndQuitPressedDuringOneIsAnsweredSoon)
{
    ASSERT_NO_FATAL_FAILURE (openAndClickTheFirstProcessor());
    x->waitForProgramsToRest (60000);

    // The first two processors as the window shows them (a white face), 60 apart, and the gap below the first,
    // which a copy of it pasted 40 lower covers, away from the cord between them.
    const auto first =
        juce::Rectangle<int> (mainWindow->bounds.getX() + 350 + 406, mainWindow->bounds.getY() + 62 + 20, 70, 54);
    const auto second = first.translated (0, 60);
    const juce::Point<int> gap (first.getX() + 10, first.getY() + 57);
    const auto bright = [&] (juce::Point<int> at) { return x->getPixel (at).getPerceivedBrightness() > 0.6f; };
    const auto drawn = [&] (juce::Rectangle<int> tile) { return bright (tile.getCentre()); };

    const auto unselected = grab (second);
    ASSERT_NO_FATAL_FAILURE (pressAndWaitFor (
        "ctrl+a", [&] { return differingPixels (unselected, grab (second)) > 0; }, "every tile outlined"));
    shoot ("all selected");
    ASSERT_NO_FATAL_FAILURE (pressAndWaitFor (
        "Delete", [&] { return ! drawn (first) && ! drawn (second); }, "the processors gone"));
    ASSERT_NO_FATAL_FAILURE (pressAndWaitFor (
        "ctrl+z", [&] { return drawn (first) && drawn (second); }, "the processors back"));
    ASSERT_NO_FATAL_FAILURE (pressAndWaitFor (
        "ctrl+shift+z", [&] { return ! drawn (first); }, "the processors gone again"));
    ASSERT_NO_FATAL_FAILURE (pressAndWaitFor (
        "ctrl+z", [&] { return drawn (first); }, "the processors back again"));

    ASSERT_NO_FATAL_FAILURE (pressAndWaitFor (
        "ctrl+a", [] { return true; }, "the selection"));
    ASSERT_NO_FATAL_FAILURE (pressAndWaitFor (
        "ctrl+c", [] { return true; }, "the copy"));
    ASSERT_NO_FATAL_FAILURE (pressAndWaitFor (
        "ctrl+x", [&] { return ! drawn (first); }, "the processors cut"));
    ASSERT_NO_FATAL_FAILURE (pressAndWaitFor (
        "ctrl+v", [&] { return bright (gap) && ! drawn (first); }, "the copies, 40 below where they were"));
    shoot ("pasted");

    // A drag of the selection: the first copy, taken 100 lower (below the copies there, before it in the list), leaves
    // its place.
    ASSERT_NO_FATAL_FAILURE (pressAndWaitFor (
        "ctrl+a", [] { return true; }, "the selection"));
    const auto copy = first.translated (0, 40);
    const auto moved = SteadyClock::now();
    x->drag (copy.getCentre(), copy.getCentre().translated (0, 100));
    ASSERT_TRUE (waitUntil ([&] { return ! drawn (copy); }, 60000))
        << "the dragged processor did not move within a minute";
    std::cout << "The drag showed after "
              << std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - moved).count() << " ms"
              << std::endl;
    x->waitForProgramsToRest (60000);
    shoot ("moved");

    // Ctrl+Q behind a paste of 20,000 more: the question comes a few seconds after, and Don't Save ends the program.
    ASSERT_NO_FATAL_FAILURE (pressAndWaitFor (
        "ctrl+a", [] { return true; }, "the selection"));
    x->pressKey ("ctrl+v");
    const auto asked = SteadyClock::now();
    x->pressKey ("ctrl+q");
    const auto question = waitForWindow ("Quit", 60000);
    const auto tookMs =
        (int) std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - asked).count();
    std::cout << "Ctrl+Q was answered after " << tookMs << " ms" << std::endl;
    ASSERT_TRUE (question.has_value()) << "Ctrl+Q was not answered within a minute";
    EXPECT_LE (tookMs, 15000);
    x->waitForProgramsToRest();
    shoot ("quit asked");
    x->click (question->bounds.getPosition() + juce::Point<int> (175, 110)); // "Don't Save"
    ASSERT_NO_FATAL_FAILURE (expectEndsAtOnce ("Don't Save"));
}

namespace
{
/** A project of one arrangement of one scene, as the program saves one. */
const std::string smallProject = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"0\">\n"
                                 "  <ARRANGEMENTMANAGER CurrentArrangement=\"0\">\n"
                                 "    <ARRANGEMENT Name=\"Show\" NumScenes=\"1\" CurrentScene=\"0\" SoloCount=\"0\""
                                 " AssociatedProjectFileList=\"\" AutoLoadAssociatedFiles=\"0\" MidiAssignment=\"\">\n"
                                 "      <SCENE Title=\"Scene 1\" IsGlobal=\"0\" IgnoreGlobalScenes=\"0\""
                                 " IsStartUpScene=\"0\" Description=\"\" Colour=\"\"/>\n"
                                 "    </ARRANGEMENT>\n  </ARRANGEMENTMANAGER>\n"
                                 "  <DEVICEMANGER CurrentDevice=\"-1\"/>\n</KORVEL>\n";

/** The scenes of the file's first arrangement; -1 when it is no whole project. */
int scenesIn (const juce::File& file)
{
    const auto xml = juce::parseXML (file);
    const auto* arrangements = xml != nullptr ? xml->getChildByName ("ARRANGEMENTMANAGER") : nullptr;
    const auto* first = arrangements != nullptr ? arrangements->getChildByName ("ARRANGEMENT") : nullptr;
    return first != nullptr ? first->getNumChildElements() : -1;
}

/** The most scenes a file in the folder holds (the newest edit kept there); -1 when none holds a project. */
int mostScenesIn (const juce::File& folder)
{
    int most = -1;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.korvel"))
        most = std::max (most, scenesIn (file));

    return most;
}

/**
    Whether the process has ended as far as it can: its main thread is gone. A
    thread still waiting on a file system that does not answer keeps the
    process from being reaped until it answers, whatever ended it.
*/
bool hasEnded (int processId)
{
    const auto stat = juce::File ("/proc/" + juce::String (processId) + "/stat").loadFileAsString();
    const auto state = stat.fromLastOccurrenceOf (")", false, false).trimStart().substring (0, 1);
    return stat.isEmpty() || state == "Z" || state == "X";
}

/** The program's runs on a folder whose disk holds or fails its requests on command. */
class StalledDisk : public StartAndEnd
{
protected:
    void SetUp() override
    {
        StartAndEnd::SetUp();

        if (! HasFatalFailure() && ! share.whyNotActive().empty())
            GTEST_SKIP() << share.whyNotActive();
    }

    void TearDown() override
    {
        // The program cannot be reaped while it waits on the disk: it answers first.
        share.answer();
        StartAndEnd::TearDown();
    }

    /** Starts the program on the project in the shared folder and makes an edit: a scene added. */
    void startAndEdit (const std::vector<std::string>& arguments, const std::string& title)
    {
        startProgram (arguments);
        mainWindow = waitForWindow (title, 60000);
        ASSERT_TRUE (mainWindow.has_value()) << "no main window: " << errorOutput.loadFileAsString();
        x->waitForProgramsToRest();
        x->focus (*mainWindow);
        x->pressKey ("shift+S");
        ASSERT_TRUE (waitForWindow (title + " *", 15000).has_value()) << "the edit was not made";
    }

    /** Starts the program on a project on the share, makes an edit, and saves it while the share holds its requests. */
    void editAndSaveOnTheHeldShare()
    {
        writeSettings (settingsWith (""));
        ASSERT_TRUE (project.replaceWithData (smallProject.data(), smallProject.size()));
        ASSERT_NO_FATAL_FAILURE (startAndEdit ({ project.getFullPathName().toStdString() }, "[Show.korvel]"));
        ASSERT_TRUE (share.hold());
        x->pressKey ("ctrl+s");
    }

    /**
        Opens the File menu and, once closed, the MIDI Mapping Overview, each
        within the time the issue asks (a second), allowing a loaded machine a
        few; the figures are printed.
    */
    void expectTheWindowAnswers()
    {
        const auto origin = x->current (*mainWindow).bounds.getPosition();
        x->focus (*mainWindow);
        auto before = x->getWindows();
        auto asked = SteadyClock::now();
        x->click (origin + juce::Point<int> (20, 10));
        const auto menu = x->waitForNewWindow (before, 5000);
        std::cout << "The File menu opened "
                  << std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - asked).count()
                  << " ms after the click" << std::endl;
        ASSERT_TRUE (menu.has_value()) << "the File menu did not open";
        shoot ("file menu");
        x->pressKey ("Escape");
        ASSERT_TRUE (x->waitForWindowToClose (*menu));

        x->focus (*mainWindow);
        asked = SteadyClock::now();
        x->pressKey ("ctrl+shift+M");
        const auto overview = waitForWindow ("MIDI Mapping Overview", 5000);
        std::cout << "The MIDI Mapping Overview opened "
                  << std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - asked).count()
                  << " ms after its key" << std::endl;
        ASSERT_TRUE (overview.has_value()) << "another command did not work";
        x->close (*overview);
        ASSERT_TRUE (x->waitForWindowToClose (*overview));
    }

    /**
        Expects the notice to have gone within the time the issue asks (a
        second) of what ended its work, allowing a loaded machine a few; the
        figure is printed.
    */
    void expectGoneSoon (const XSession::Window& notice, const std::string& after)
    {
        const auto ended = SteadyClock::now();
        EXPECT_TRUE (x->waitForWindowToClose (notice, 5000)) << "the notice stayed once " << after;
        std::cout << "The notice went "
                  << std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - ended).count()
                  << " ms after " << after << std::endl;
    }

    /**
        Asks the program to end as a logout does and waits for it to have
        ended within the bound of its writes (10 s) and a loaded machine's
        allowance; then lets the disk answer, and returns the exit status.
    */
    int endAsALogoutDoes() { return endAndLetTheDiskAnswer ({ SIGTERM, SIGHUP }); }

    /** The same, for the signals given. */
    int endAndLetTheDiskAnswer (const std::vector<int>& signals)
    {
        const auto processId = korvel->getProcessId();
        const auto told = SteadyClock::now();

        for (const auto signal : signals)
            korvel->sendSignal (signal);

        const bool ended = waitUntil ([&] { return hasEnded (processId); }, 20000);
        std::cout << "Ended "
                  << std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - told).count()
                  << " ms after " << signals.size() << " signal(s)" << std::endl;
        EXPECT_TRUE (ended) << "the program did not end within 20 s";
        share.answer();
        EXPECT_TRUE (korvel->waitForExit (20000)) << "the program was not reaped once the disk answered";
        EXPECT_EQ (korvel->getEndingSignal(), 0) << "it ended by signal " << korvel->getEndingSignal();
        return korvel->getExitCode();
    }

    /**
        Makes the share the user's home, as a networked home is, with the
        settings of an earlier run there; the X server's key is kept outside
        it, as a desktop session keeps it.
    */
    void useTheShareAsTheHome()
    {
        const auto home = share.getFolder();
        settingsFile = home.getChildFile (".config/Korvel/Korvel.settings");
        ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());
        writeSettings (settingsWith (""));
        autoSaves = home.getChildFile (".config/Korvel/AutoSave");
        extraEnvironment = { "HOME=" + home.getFullPathName().toStdString(),
                             "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName().toStdString(),
                             "XAUTHORITY=" + user.runtime.getChildFile ("Xauthority").getFullPathName().toStdString() };
    }

    /** Starts the program on a project (local) in a folder on another disk than the share's. */
    void startOnAProjectElsewhere()
    {
        ASSERT_TRUE (local.getParentDirectory().createDirectory());
        ASSERT_TRUE (local.replaceWithData (smallProject.data(), smallProject.size()));
        startProgram ({ local.getFullPathName().toStdString() });
        mainWindow = waitForWindow ("[Show.korvel]", 60000);
        ASSERT_TRUE (mainWindow.has_value()) << "no main window: " << errorOutput.loadFileAsString();
        x->waitForProgramsToRest();
    }

    /** Presses the key and waits for a window of this title, printing how long that took; whether it came. */
    bool pressAndWaitForTitle (const std::string& key, const std::string& title, const std::string& what)
    {
        x->focus (*mainWindow);
        const auto asked = SteadyClock::now();
        x->pressKey (key);
        const auto shown = waitForWindow (title, 10000);
        std::cout << what << " showed "
                  << std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - asked).count()
                  << " ms after " << key << std::endl;
        return shown.has_value();
    }

    juce::File autoSaves = user.home.getChildFile (".config/Korvel/AutoSave");
    testing_support::StallingFileSystem share { user.home.getChildFile ("share-backing"),
                                                user.home.getChildFile ("share") };
    const juce::File project = share.getFolder().getChildFile ("Show.korvel");
    const juce::File local = user.home.getChildFile ("Projects/Show.korvel");
    std::optional<XSession::Window> mainWindow;
};
} // namespace

// The issue's figures: a save onto a share whose server stopped answering held the window at the save's first look
// at the file, and a logout's SIGTERM and SIGHUP then ended the program with status 0 and the edit nowhere.
TEST_F (StalledDisk, ASaveThatHangsLeavesTheWindowAnsweringAndALogoutKeepsTheEditInAnAutoSave)
{
    ASSERT_NO_FATAL_FAILURE (editAndSaveOnTheHeldShare());
    ASSERT_NO_FATAL_FAILURE (expectTheWindowAnswers());

    // A second save of the file while the first hangs is not started, and said.
    x->focus (*mainWindow);
    x->pressKey ("ctrl+s");
    EXPECT_TRUE (waitForWindow ("Still Saving", 10000).has_value()) << "the second save was not said";
    EXPECT_TRUE (isShown ("[Show.korvel] *")) << "the title lost its mark before the file was written";

    // A few seconds on, a notice names the file taking long, and its folder.
    EXPECT_TRUE (waitForWindow ("Saving Takes Long", 15000).has_value()) << "the slow save was not said";
    shoot ("saving takes long");

    EXPECT_EQ (endAsALogoutDoes(), 0) << errorOutput.loadFileAsString();
    EXPECT_EQ (mostScenesIn (autoSaves), 2) << "the edit is not in an auto-save in the home";

    // The file on the share is whole: the write that hung went to a temporary name.
    EXPECT_EQ (project.loadFileAsString().toStdString(), smallProject);
}

TEST_F (StalledDisk, ARecentFileOnAShareThatStopsAnsweringHoldsUpNeitherTheStartNorTheWindowNorTheEnd)
{
    const auto recent = share.getFolder().getChildFile ("Recent.korvel");
    ASSERT_TRUE (recent.replaceWithData (smallProject.data(), smallProject.size()));
    writeSettings (
        settingsWith ("  <VALUE name=\"RecentFiles\" val=\"" + recent.getFullPathName().toStdString() + "\"/>\n"));

    // Started while the share holds its requests: no window at all came.
    ASSERT_TRUE (share.hold());
    ASSERT_NO_FATAL_FAILURE (startAndEdit ({}, "[Untitled Project]"));
    ASSERT_NO_FATAL_FAILURE (expectTheWindowAnswers());

    EXPECT_EQ (endAsALogoutDoes(), 0) << errorOutput.loadFileAsString();
    EXPECT_EQ (mostScenesIn (autoSaves), 2) << "the edit (a second scene) is not in an auto-save in the home";
    EXPECT_EQ (recent.loadFileAsString().toStdString(), smallProject);
}

// A project asked for on a share whose server stopped answering held the window in its read, and at start no window
// came at all.
TEST_F (StalledDisk, AProjectOpenedFromAShareThatStopsAnsweringLeavesTheWindowAnsweringAndOpensOnceItAnswers)
{
    writeSettings (settingsWith (""));
    ASSERT_TRUE (project.replaceWithData (smallProject.data(), smallProject.size()));
    ASSERT_TRUE (share.hold());

    startProgram ({ project.getFullPathName().toStdString() });
    mainWindow = waitForWindow ("[Untitled Project]", 60000);
    ASSERT_TRUE (mainWindow.has_value()) << "no main window: " << errorOutput.loadFileAsString();
    x->waitForProgramsToRest();
    ASSERT_NO_FATAL_FAILURE (expectTheWindowAnswers());

    // A few seconds on, a notice names the file taking long, and its folder.
    EXPECT_TRUE (waitForWindow ("Opening Takes Long", 15000).has_value()) << "the slow read was not said";
    shoot ("opening takes long");
    EXPECT_FALSE (isShown ("[Show.korvel]")) << "the project opened before it was read";

    const auto notice = waitForWindow ("Opening Takes Long", 1000);
    ASSERT_TRUE (share.answer());
    EXPECT_TRUE (waitForWindow ("[Show.korvel]", 15000).has_value()) << "the project did not open once read";
    ASSERT_TRUE (notice.has_value());
    expectGoneSoon (*notice, "the project opened");
}

// The issue's figures: Ctrl+Shift+S showed no chooser for as long as the project's share did not answer, the window
// held in a look at the share, where the chooser was to start.
TEST_F (StalledDisk, SaveAsWhileTheProjectsShareDoesNotAnswerShowsTheChooserAtOnceInAFolderThatAnswers)
{
    // The share lies in the home, whose list the chooser would wait for: it starts in the documents folder.
    ASSERT_TRUE (user.home.getChildFile ("Documents").createDirectory());
    writeSettings (settingsWith (""));
    ASSERT_TRUE (project.replaceWithData (smallProject.data(), smallProject.size()));
    ASSERT_NO_FATAL_FAILURE (startAndEdit ({ project.getFullPathName().toStdString() }, "[Show.korvel]"));
    ASSERT_TRUE (share.hold());

    x->focus (*mainWindow);
    const auto before = x->getWindows();
    const auto asked = SteadyClock::now();
    x->pressKey ("ctrl+shift+S");
    const auto chooser = x->waitForNewWindow (before, 5000);
    std::cout << "The chooser opened "
              << std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - asked).count()
              << " ms after Ctrl+Shift+S" << std::endl;
    ASSERT_TRUE (chooser.has_value()) << "no chooser came";
    const auto said = share.getFolder().getFullPathName() + " does not answer: starting in " +
                      user.home.getChildFile ("Documents").getFullPathName();
    EXPECT_NE (chooser->title.find (said.toStdString()), std::string::npos) << chooser->title;
    shoot ("save as");

    x->pressKey ("Escape");
    EXPECT_TRUE (x->waitForWindowToClose (*chooser, 5000)) << "the chooser stayed open";
    ASSERT_NO_FATAL_FAILURE (expectTheWindowAnswers());
}

// The issue's figures: "Saving Takes Long" stayed on screen after the file was written, still saying that the disk
// there does not answer.
TEST_F (StalledDisk, TheNoticeOfASaveThatTookLongGoesAsTheFileIsWritten)
{
    ASSERT_NO_FATAL_FAILURE (editAndSaveOnTheHeldShare());
    const auto notice = waitForWindow ("Saving Takes Long", 15000);
    ASSERT_TRUE (notice.has_value()) << "the slow save was not said";
    EXPECT_TRUE (errorOutputHolding ("the disk there does not answer").contains ("the disk there does not answer"));

    ASSERT_TRUE (share.answer());
    EXPECT_TRUE (waitForWindow ("[Show.korvel]", 15000).has_value())
        << "the title kept its * once the file was written";
    expectGoneSoon (*notice, "the file was written");
}

// The issue's figures: a healthy disk writing a large project was said to be a disk that does not answer.
TEST_F (StalledDisk, ASaveOntoASlowShareThatTakesItsBytesIsSaidAsWhatIsKnownAndNotAsADiskThatDoesNotAnswer)
{
    writeSettings (settingsWith (""));
    const auto text = projectOfProcessors (5000, 60);
    ASSERT_TRUE (project.replaceWithData (text.data(), text.size()));
    ASSERT_NO_FATAL_FAILURE (startAndEdit ({ project.getFullPathName().toStdString() }, "[Show.korvel]"));

    // Some six seconds for the project, its bytes going through all the while.
    ASSERT_TRUE (share.slow (256 * 1024));
    x->pressKey ("ctrl+s");
    const auto notice = waitForWindow ("Saving Takes Long", 15000);
    ASSERT_TRUE (notice.has_value()) << "the slow save was not said";
    shoot ("slow save");

    EXPECT_TRUE (waitForWindow ("[Show.korvel]", 60000).has_value())
        << "the title kept its * once the file was written";
    expectGoneSoon (*notice, "the file was written");

    const auto error = errorOutput.loadFileAsString();
    const auto said = error.fromFirstOccurrenceOf ("Korvel: Saving Takes Long: ", false, false)
                          .upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_TRUE (said.startsWith ("Korvel is still writing ")) << error;
    EXPECT_TRUE (said.contains (" MB to \"Show.korvel\" in " + share.getFolder().getFullPathName())) << error;
    EXPECT_FALSE (error.contains ("does not answer")) << error;
    EXPECT_EQ (scenesIn (project), 2) << "the edit (a second scene) is not in the file";
}

// The issue's figures: Ctrl+S of a project on a slow disk, then SIGTERM, SIGHUP or both a moment later, lost the
// edit and ended with status 0. The disk answers a moment after the bound: the edit is in the project file or an
// auto-save every time.
TEST_F (StalledDisk, ARequestToEndWhileASaveOutlastsTheBoundKeepsTheEditEveryTime)
{
    // A storm: a hundred of the three kinds, mixed, at once.
    std::vector<int> storm;

    for (int i = 0; i < 100; ++i)
        storm.push_back (i % 3 == 0 ? SIGTERM : i % 3 == 1 ? SIGHUP : SIGINT);

    const struct
    {
        const char* what;
        std::vector<int> signals;
        int afterMs;
    } cases[] = {
        { "SIGTERM", { SIGTERM }, 50 },
        { "SIGTERM", { SIGTERM }, 500 },
        { "SIGHUP", { SIGHUP }, 50 },
        { "SIGHUP", { SIGHUP }, 500 },
        { "SIGTERM and SIGHUP", { SIGTERM, SIGHUP }, 50 },
        { "SIGTERM and SIGHUP", { SIGTERM, SIGHUP }, 500 },
        { "a storm of 100 signals", storm, 50 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.what) + " " + juce::String (c.afterMs) + " ms after Ctrl+S");
        autoSaves.deleteRecursively();
        ASSERT_NO_FATAL_FAILURE (editAndSaveOnTheHeldShare());
        std::this_thread::sleep_for (std::chrono::milliseconds (c.afterMs));

        for (const auto signal : c.signals)
            korvel->sendSignal (signal);

        // The disk answers once the bound (1 s) has passed.
        std::this_thread::sleep_for (std::chrono::milliseconds (1500));
        share.answer();
        ASSERT_TRUE (korvel->waitForExit (30000)) << "the program did not end";
        EXPECT_EQ (korvel->getExitCode(), 0) << "it ended by signal " << korvel->getEndingSignal();
        EXPECT_TRUE (scenesIn (project) == 2 || mostScenesIn (autoSaves) == 2) << "the edit was lost";
        EXPECT_GE (scenesIn (project), 1) << "the project file is not whole";
    }
}

// The issue's figures: the end's auto-save into a folder that fails exited 0 with nothing written anywhere.
TEST_F (StalledDisk, AnAutoSaveFolderThatFailsAtTheEndLeavesTheWorkInTheNextPlaceOrEndsWithAStatusSayingItIsLost)
{
    // The auto-save folder is on the failing disk; the project beside it, in the home, or on the failing disk too,
    // with the system's temporary folder (TMPDIR) a file.
    const juce::File homeFolder = user.home.getChildFile ("Projects");
    ASSERT_TRUE (homeFolder.createDirectory());
    ASSERT_TRUE (autoSaves.getParentDirectory().createDirectory());
    ASSERT_TRUE (share.getFolder().createSymbolicLink (autoSaves, true));
    writeSettings (settingsWith (""));

    for (const bool everyPlaceFails : { false, true })
    {
        SCOPED_TRACE (everyPlaceFails ? "every place fails" : "the auto-save folder fails");
        const auto opened = (everyPlaceFails ? share.getFolder() : homeFolder).getChildFile ("Show.korvel");
        ASSERT_TRUE (opened.replaceWithData (smallProject.data(), smallProject.size()));

        if (everyPlaceFails)
        {
            const auto temporary = user.home.getChildFile ("tmp");
            ASSERT_TRUE (temporary.replaceWithText ("in the way"));
            extraEnvironment = { "TMPDIR=" + temporary.getFullPathName().toStdString() };
        }

        ASSERT_NO_FATAL_FAILURE (startAndEdit ({ opened.getFullPathName().toStdString() }, "[Show.korvel]"));
        ASSERT_TRUE (share.fail (ENOSPC));
        ASSERT_TRUE (korvel->sendSignal (SIGTERM));
        ASSERT_TRUE (korvel->waitForExit (30000)) << "the program did not end";
        share.succeed();
        const auto error = errorOutput.loadFileAsString();

        if (everyPlaceFails)
        {
            EXPECT_NE (korvel->getExitCode(), 0) << "it ended as if the edit were kept";
            EXPECT_TRUE (error.contains ("the unsaved changes to \"Show.korvel\" are lost")) << error;
            EXPECT_TRUE (error.contains (opened.getFullPathName() + ", as last saved")) << error;
        }
        else
        {
            EXPECT_EQ (korvel->getExitCode(), 0) << error;
            EXPECT_EQ (mostScenesIn (homeFolder), 2) << "the edit is not beside the project";
            EXPECT_TRUE (error.contains (homeFolder.getFullPathName() + "/Show [Auto-saved on ")) << error;
            EXPECT_TRUE (error.contains ("no space left on the disk")) << error;
        }
    }
}

// The issue's figures: with the auto-save folder on a share that stalled, SIGTERM ended with status 1 after 10 s and
// the edit nowhere, an Untitled project's too; on one that took the bytes slower than about 1.4 MB/s, with status 1
// after 15 to 20 s or not at all, a cut temporary file left there. The project's folder and the temporary folder,
// both sound, were only tried after it.
TEST_F (StalledDisk, AnAutoSaveFolderThatStallsOrIsSlowHoldsBackNeitherTheProjectsFolderNorTheTemporaryFolder)
{
    const auto projects = user.home.getChildFile ("Projects"), temporary = user.home.getChildFile ("tmp");
    ASSERT_TRUE (projects.createDirectory());
    ASSERT_TRUE (temporary.createDirectory());
    ASSERT_TRUE (autoSaves.getParentDirectory().createDirectory());
    ASSERT_TRUE (share.getFolder().createSymbolicLink (autoSaves, true));
    writeSettings (settingsWith (""));
    extraEnvironment = { "TMPDIR=" + temporary.getFullPathName().toStdString() };

    // Some 8 MB: sixteen seconds' worth at the slow share's pace.
    const auto text = projectWithArchive (200, 160);
    constexpr long long slowBytesPerSecond = 500 * 1000;
    const auto opened = projects.getChildFile ("Show.korvel");

    const struct
    {
        const char* what;
        bool untitled, stalls;
    } cases[] = {
        { "the auto-save folder stalls", false, true },
        { "the auto-save folder takes half a megabyte a second", false, false },
        { "the auto-save folder stalls, the project Untitled", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (opened.replaceWithData (text.data(), text.size()));

        ASSERT_NO_FATAL_FAILURE (startAndEdit (c.untitled ? std::vector<std::string>()
                                                          : std::vector { opened.getFullPathName().toStdString() },
                                               c.untitled ? "[Untitled Project]" : "[Show.korvel]"));

        ASSERT_TRUE (c.stalls ? share.hold() : share.slow (slowBytesPerSecond));
        EXPECT_EQ (endAndLetTheDiskAnswer ({ SIGTERM }), 0) << errorOutput.loadFileAsString();
        share.slow (0);

        const auto kept = c.untitled ? temporary : projects;
        EXPECT_EQ (mostScenesIn (kept), 2) << "the edit is not in " << kept.getFullPathName();
        const auto error = errorOutput.loadFileAsString();
        EXPECT_TRUE (error.contains (autoSaves.getFullPathName() + " did not take them in time")) << error;
        EXPECT_TRUE (error.contains ("were written to " + kept.getFullPathName() + "/")) << error;

        // The copy given up on the slow share took its temporary file away.
        if (! c.stalls)
        {
            EXPECT_TRUE (share.getFolder().findChildFiles (juce::File::findFiles, false).isEmpty())
                << share.getFolder().findChildFiles (juce::File::findFiles, false)[0].getFileName();
        }

        for (const auto& folder : { projects, temporary, share.getFolder() })
            for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
                file.deleteFile();
    }
}

// The issue's figures: a save interrupted on a slow share (SIGTERM; SIGSTOP and SIGCONT, then SIGTERM; Ctrl+C twice)
// left a cut "Show_tempXXXXXXXX.korvel" beside the project, which reads as a damaged project, and was never removed.
TEST_F (StalledDisk, AnInterruptedSaveLeavesNothingBesideTheProjectThatLooksLikeAProject)
{
    // Some 8 MB: sixteen seconds' worth at the slow share's pace.
    const auto text = projectWithArchive (200, 160);
    writeSettings (settingsWith (""));

    const struct
    {
        const char* what;
        std::vector<std::pair<int, int>> signalsThenMs;
        bool endsAtOnce;
    } cases[] = {
        { "SIGTERM", { { SIGTERM, 0 } }, false },
        { "SIGSTOP and SIGCONT, then SIGTERM", { { SIGSTOP, 1000 }, { SIGCONT, 0 }, { SIGTERM, 0 } }, false },
        { "Ctrl+C twice", { { SIGINT, 1200 }, { SIGINT, 0 } }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        autoSaves.deleteRecursively();
        ASSERT_TRUE (project.replaceWithData (text.data(), text.size()));
        ASSERT_NO_FATAL_FAILURE (startAndEdit ({ project.getFullPathName().toStdString() }, "[Show.korvel]"));
        ASSERT_TRUE (share.slow (500 * 1000));
        x->pressKey ("ctrl+s");
        std::this_thread::sleep_for (std::chrono::milliseconds (300));

        for (const auto& [signal, thenMs] : c.signalsThenMs)
        {
            korvel->sendSignal (signal);
            std::this_thread::sleep_for (std::chrono::milliseconds (thenMs));
        }

        ASSERT_TRUE (korvel->waitForExit (60000)) << "the program did not end";
        share.slow (0);
        EXPECT_EQ (korvel->getEndingSignal(), c.endsAtOnce ? SIGINT : 0)
            << korvel->getExitCode() << errorOutput.loadFileAsString();
        EXPECT_GE (scenesIn (project), 1) << "the project file is not whole";
        EXPECT_TRUE (scenesIn (project) == 2 || mostScenesIn (autoSaves) == 2) << "the edit was lost";

        // The save stopped as the program ended took its temporary file away, and the end's own copy its own.
        const auto beside = share.getFolder().findChildFiles (juce::File::findFiles, false);
        EXPECT_EQ (beside.size(), 1) << beside.getLast().getFileName();
    }
}

// The issue's figures: with the save of a 150 MB project underway, SIGTERM ended the program 13 to 33 s later, having
// written the save and an auto-save of the same bytes side by side. The save is waited for alone: one copy of the edit.
TEST_F (StartAndEnd, ALargeSaveUnderwayAtTheEndIsWaitedForAndNoSecondCopyOfItIsWritten)
{
    const auto text = projectWithArchive (1250, 400);
    ASSERT_GE (text.size(), (size_t) 150 * 1000 * 1000);
    const auto project = user.home.getChildFile ("Archive.korvel");
    const auto window = startOn (project, text, 300000);
    ASSERT_TRUE (window.has_value()) << "the project did not open within 5 minutes";

    // An edit not saved: a scene added to the show.
    x->focus (*window);
    x->pressKey ("shift+S");
    ASSERT_TRUE (waitForWindow ("[Archive.korvel] *", 60000).has_value()) << "the edit was not made";
    x->waitForProgramsToRest();

    x->pressKey ("ctrl+s");
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    const auto told = SteadyClock::now();
    ASSERT_TRUE (korvel->sendSignal (SIGTERM));
    const bool ended = korvel->waitForExit (120000);
    std::cout << "Ended " << std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - told).count()
              << " ms after SIGTERM, 50 ms into the save of " << text.size() / 1000000 << " MB" << std::endl;
    ASSERT_TRUE (ended) << "the program did not end within 2 minutes";
    EXPECT_EQ (korvel->getExitCode(), 0) << errorOutput.loadFileAsString();

    // The edit is in one file: the project saved, or, where the request came before the save, an auto-save.
    const auto autoSaves =
        user.home.getChildFile (".config/Korvel/AutoSave").findChildFiles (juce::File::findFiles, false);
    const bool saved = scenesIn (project) == 2;
    std::cout << "The edit went " << (saved ? "into the project, saved" : "into an auto-save") << std::endl;
    EXPECT_EQ (autoSaves.size(), saved ? 0 : 1) << "a second copy of the edit was written";
    EXPECT_TRUE (saved || scenesIn (autoSaves[0]) == 2) << "the edit was lost";
    EXPECT_EQ (user.home.get().findChildFiles (juce::File::findFiles, false, "*Archive*").size(), 1)
        << "something was left beside the project";
}

// The issue's figures: a storm of signals during a save ended the program by a later signal's default action.
TEST_F (StartAndEnd, AStormOfSignalsDuringASaveEndsTheProgramInOrderWithTheFilesWholeAndCtrlCAgainEndsItAtOnce)
{
    writeSettings (settingsWith (""));
    const auto project = user.home.getChildFile ("Show.korvel");
    ASSERT_TRUE (project.replaceWithData (smallProject.data(), smallProject.size()));
    startProgram ({ project.getFullPathName().toStdString() });
    const auto window = waitForWindow ("[Show.korvel]");
    ASSERT_TRUE (window.has_value()) << "no main window";
    x->waitForProgramsToRest();
    x->focus (*window);
    x->pressKey ("shift+S");
    ASSERT_TRUE (waitForWindow ("[Show.korvel] *", 15000).has_value()) << "the edit was not made";
    x->pressKey ("ctrl+s");

    const int kinds[] = { SIGTERM, SIGHUP, SIGINT };

    for (int i = 0; i < 100; ++i)
        korvel->sendSignal (kinds[i % 3]);

    ASSERT_TRUE (korvel->waitForExit (30000)) << "the program did not end";
    EXPECT_EQ (korvel->getEndingSignal(), 0) << "it ended by signal " << korvel->getEndingSignal();
    EXPECT_EQ (korvel->getExitCode(), 0);
    const auto autoSaves = user.home.getChildFile (".config/Korvel/AutoSave");
    EXPECT_GE (scenesIn (project), 1) << "the project file is not whole";
    EXPECT_TRUE (scenesIn (project) == 2 || mostScenesIn (autoSaves) == 2) << "the edit was lost";

    for (const auto& file : autoSaves.findChildFiles (juce::File::findFiles, false, "*.korvel"))
        EXPECT_GE (scenesIn (file), 1) << file.getFullPathName() << " is not whole";
}

// Ctrl+C again a second or more after the first ends the program within 2 s, even while the auto-save's disk hangs,
// and says first what it leaves in no file and where the newest copy is: it ended with nothing said.
TEST_F (StalledDisk, CtrlCAgainEndsTheProgramWithinTwoSecondsWhileTheAutoSaveHangsAndSaysWhatIsLost)
{
    const auto autoSaveParent = autoSaves.getParentDirectory();
    ASSERT_TRUE (autoSaveParent.createDirectory());
    ASSERT_TRUE (share.getFolder().createSymbolicLink (autoSaves, true));
    writeSettings (settingsWith (""));

    // The temporary folder a file: no place takes the copy.
    const auto temporary = user.home.getChildFile ("tmp");
    ASSERT_TRUE (temporary.replaceWithText ("in the way"));
    extraEnvironment = { "TMPDIR=" + temporary.getFullPathName().toStdString() };
    ASSERT_TRUE (project.replaceWithData (smallProject.data(), smallProject.size()));
    ASSERT_NO_FATAL_FAILURE (startAndEdit ({ project.getFullPathName().toStdString() }, "[Show.korvel]"));

    ASSERT_TRUE (share.hold());
    const auto processId = korvel->getProcessId();
    ASSERT_TRUE (korvel->sendSignal (SIGINT));
    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    const auto told = SteadyClock::now();
    ASSERT_TRUE (korvel->sendSignal (SIGINT));
    const bool ended = waitUntil ([&] { return hasEnded (processId); }, 10000);
    const auto tookMs = (int) std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - told).count();
    std::cout << "Ended " << tookMs << " ms after Ctrl+C again" << std::endl;
    ASSERT_TRUE (ended) << "Ctrl+C again did not end the program";
    EXPECT_LE (tookMs, 2000 + 1000) << "asked: 2 s, and a loaded machine's second";
    share.answer();
    ASSERT_TRUE (korvel->waitForExit (20000));
    EXPECT_EQ (korvel->getEndingSignal(), SIGINT);

    // One line says it all.
    const auto error = errorOutputHolding ("are lost");
    juce::String said;

    for (const auto& line : juce::StringArray::fromLines (error))
        if (line.contains ("are lost"))
            said = line;

    EXPECT_TRUE (said.startsWith ("Korvel: the unsaved changes to \"Show.korvel\" are lost: the copy made at "))
        << error;
    EXPECT_TRUE (said.endsWith ("before Korvel was ended at once (Ctrl+C again). The newest copy is " +
                                project.getFullPathName() + ", as last saved."))
        << error;
}

// The issue: when the message thread cannot answer within the bound, the end writes the newest copy it has (the one
// made for the last save) and says which changes it lacks, with a status that says something was lost.
TEST_F (StalledDisk, AWindowThatCannotAnswerLeavesTheNewestCopyMadeInAnAutoSaveAndSaysWhatItLacks)
{
    // The save's copy holds the first edit; its write hangs. A second edit follows it.
    ASSERT_NO_FATAL_FAILURE (editAndSaveOnTheHeldShare());
    x->waitForProgramsToRest();
    x->focus (*mainWindow);
    x->pressKey ("shift+S");
    x->waitForProgramsToRest();

    // The window waits for events, not for the disk: only so can the test hold it there (a thread in the disk's
    // wait would never stop for the tracer).
    const auto processId = korvel->getProcessId();
    ASSERT_TRUE (waitUntil ([&] { return mainThreadWaitsForEvents (processId); }, 15000))
        << "the window waits for the disk";
    HeldMainThread held;

    if (const auto why = held.hold (processId); ! why.empty())
        GTEST_SKIP() << why;

    const auto told = SteadyClock::now();
    ASSERT_TRUE (korvel->sendSignal (SIGTERM));
    const bool ended = waitUntil ([&] { return hasEnded (processId); }, 20000);
    std::cout << "Ended " << std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - told).count()
              << " ms after SIGTERM, the window held" << std::endl;
    EXPECT_TRUE (ended) << "the program did not end within 20 s";
    share.answer();
    ASSERT_TRUE (korvel->waitForExit (20000));
    EXPECT_EQ (korvel->getExitCode(), 1) << "the status says nothing was lost";

    EXPECT_EQ (mostScenesIn (autoSaves), 2) << "the save's copy is not in an auto-save";
    const auto error = errorOutputHolding ("are lost");
    EXPECT_TRUE (error.contains ("the changes to \"Show.korvel\" made after ")) << error;
    EXPECT_TRUE (error.contains ("The newest copy is " + autoSaves.getFullPathName() + "/Show [Auto-saved on "))
        << error;
    EXPECT_EQ (project.loadFileAsString().toStdString(), smallProject);
}

namespace
{
/** A project as smallProject, its arrangement named for it and holding three scenes: its own content, told apart. */
std::string otherProjectNamed (const std::string& name)
{
    auto text = smallProject;
    const std::string scene =
        "      <SCENE Title=\"Scene 1\" IsGlobal=\"0\" IgnoreGlobalScenes=\"0\" IsStartUpScene=\"0\""
        " Description=\"\" Colour=\"\"/>\n";
    text.replace (text.find ("Name=\"Show\" NumScenes=\"1\""), 25, "Name=\"" + name + "\" NumScenes=\"3\"");
    text.insert (text.find (scene) + scene.size(), scene + scene);
    return text;
}

/** The program's runs that open a project from a share whose read of it is held, while the open project is edited. */
class OpenFromStalledShare : public StalledDisk
{
protected:
    /** A later start of the same user, handing the path over to the copy that runs; it ends at once. */
    void handOver (const juce::File& file)
    {
        auto environment = user.environment (xServer.display, midi.port());
        environment.insert (environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        PeerProcess later ({ KORVEL_PROGRAM, file.getFullPathName().toStdString() }, environment);
        ASSERT_TRUE (later.waitForExit (15000)) << "the later start did not end";
        EXPECT_EQ (later.getExitCode(), 0);
    }

    /** Opens the project through File > Open Recent, its entry the given one of the list (0: the newest). */
    void openRecent (int entry)
    {
        const auto origin = x->current (*mainWindow).bounds.getPosition();
        x->focus (*mainWindow);
        auto before = x->getWindows();
        x->click (origin + juce::Point<int> (20, 10));
        const auto menu = x->waitForNewWindow (before, 5000);
        ASSERT_TRUE (menu.has_value()) << "the File menu did not open";
        x->waitForProgramsToRest();
        before = x->getWindows();
        x->click (origin + juce::Point<int> (48, 94));
        const auto recent = x->waitForNewWindow (before, 5000);
        ASSERT_TRUE (recent.has_value()) << "the recent projects did not show";
        x->waitForProgramsToRest();
        shoot ("open recent");
        const auto itemHeight = recent->bounds.getHeight() / 2; // two entries
        x->click (recent->bounds.getPosition() + juce::Point<int> (40, itemHeight * entry + itemHeight / 2));
        ASSERT_TRUE (x->waitForWindowToClose (*recent));
    }

    /** Opens the file through File > Open, its path typed into the chooser. */
    void openThroughTheChooser (const juce::File& file)
    {
        x->focus (*mainWindow);
        x->pressKey ("ctrl+o");
        const auto chooser = waitForWindow ("Please select a file to open...", 15000);
        ASSERT_TRUE (chooser.has_value()) << "no chooser";
        x->waitForProgramsToRest();
        x->click (chooser->bounds.getPosition() + juce::Point<int> (324, 438)); // its file name
        x->type (file.getFullPathName().toStdString());
        x->pressKey ("Return"); // to the file's folder, its name kept
        x->waitForProgramsToRest();
        x->pressKey ("Return");
        ASSERT_TRUE (x->waitForWindowToClose (*chooser)) << "the chooser did not take the file";
    }

    /** Adds a scene, and waits for the title to show it unsaved. */
    void edit (const std::string& title)
    {
        x->waitForProgramsToRest();
        x->focus (x->current (*mainWindow));
        x->pressKey ("shift+S");
        ASSERT_TRUE (waitForWindow (title + " *", 15000).has_value()) << "the edit was not made";
    }

    /** The question windows shown now, of these titles. */
    std::vector<XSession::Window> questionsShown (const std::vector<std::string>& titles)
    {
        std::vector<XSession::Window> shown;

        for (const auto& w : x->getWindows())
            if (std::find (titles.begin(), titles.end(), w.title) != titles.end())
                shown.push_back (w);

        return shown;
    }

    const juce::File song = user.home.getChildFile ("Song.korvel");
    const juce::File other = share.getFolder().getChildFile ("Other.korvel");
    const std::string otherText = otherProjectNamed ("Other");
};
} // namespace

// The issue's figures: Song open and saved, Other named on a share whose read stalled; the window went on, the
// performer edited Song, and once the share answered Other replaced Song unasked: SIGTERM then ended with status 0
// and the edit nowhere. However the open was asked for, the edit is now asked about once the file is read, and the
// end keeps it.
TEST_F (OpenFromStalledShare, AnEditMadeWhileTheOpenWaitsForTheShareIsAskedAboutOnceTheFileIsReadAndTheEndKeepsIt)
{
    enum class Way
    {
        secondStart,
        commandLine,
        openRecent,
        fileOpen
    };

    const struct
    {
        const char* name;
        Way way;
    } ways[] = {
        { "a second start", Way::secondStart },
        { "the command line", Way::commandLine },
        { "Open Recent", Way::openRecent },
        { "File > Open", Way::fileOpen },
    };

    for (const auto& w : ways)
    {
        SCOPED_TRACE (w.name);
        autoSaves.deleteRecursively();
        ASSERT_TRUE (song.replaceWithData (smallProject.data(), smallProject.size()));
        ASSERT_TRUE (other.replaceWithData (otherText.data(), otherText.size()));
        writeSettings (
            settingsWith ("  <VALUE name=\"RecentFiles\" val=\"" + other.getFullPathName().toStdString() + "\"/>\n"));

        // The project open is Song, saved; or, started with the file on the command line, the empty project.
        const bool started = w.way == Way::commandLine;
        const std::string title = started ? "[Untitled Project]" : "[Song.korvel]";

        if (started)
        {
            ASSERT_TRUE (share.holdReads());
            startProgram ({ other.getFullPathName().toStdString() });
        }
        else
        {
            startProgram ({ song.getFullPathName().toStdString() });
        }

        mainWindow = waitForWindow (title, 60000);
        ASSERT_TRUE (mainWindow.has_value()) << "no main window: " << errorOutput.loadFileAsString();

        if (! started)
        {
            ASSERT_TRUE (share.holdReads());

            if (w.way == Way::secondStart)
                ASSERT_NO_FATAL_FAILURE (handOver (other));
            else if (w.way == Way::openRecent)
                ASSERT_NO_FATAL_FAILURE (openRecent (1)); // Song, opened last, comes first
            else
                ASSERT_NO_FATAL_FAILURE (openThroughTheChooser (other));
        }

        ASSERT_NO_FATAL_FAILURE (edit (title));
        ASSERT_TRUE (share.answer());

        // Read, the file waits for the answer about the edit: the project stays as it is meanwhile.
        const auto question = waitForWindow ("Load Project", 15000);
        shoot (std::string ("asked after ") + w.name);
        EXPECT_TRUE (question.has_value()) << "the project was replaced without a question";
        EXPECT_TRUE (isShown (title + " *"));
        EXPECT_FALSE (isShown ("[Other.korvel]"));

        // The end, the question standing, keeps the edit.
        ASSERT_TRUE (korvel->sendSignal (SIGTERM));
        ASSERT_TRUE (korvel->waitForExit (30000)) << "the program did not end";
        const auto error = errorOutput.loadFileAsString();
        EXPECT_EQ (mostScenesIn (autoSaves), 2) << "the edit is not in an auto-save: " << error;
        EXPECT_EQ (korvel->getExitCode(), 0) << error;
        EXPECT_EQ (song.loadFileAsString().toStdString(), smallProject);
        EXPECT_EQ (other.loadFileAsString().toStdString(), otherText);
    }
}

// The issue's figures: a question ("Load Project" for a later open, or Quit's) stood while an open from a stalled
// share landed and replaced the project unasked; "Save" then wrote the edited project into the landed one's file, and
// the edits never reached their own.
TEST_F (OpenFromStalledShare, SaveOnAQuestionLeftStandingWhileAnotherOpenLandsWritesTheEditedProjectIntoItsOwnFile)
{
    const auto third = user.home.getChildFile ("Third.korvel");
    const auto thirdText = otherProjectNamed ("Third");

    for (const bool quitting : { true, false })
    {
        SCOPED_TRACE (quitting ? "Quit" : "Load Project");
        ASSERT_TRUE (song.replaceWithData (smallProject.data(), smallProject.size()));
        ASSERT_TRUE (other.replaceWithData (otherText.data(), otherText.size()));
        ASSERT_TRUE (third.replaceWithData (thirdText.data(), thirdText.size()));
        writeSettings (settingsWith (""));

        startProgram ({ song.getFullPathName().toStdString() });
        mainWindow = waitForWindow ("[Song.korvel]", 60000);
        ASSERT_TRUE (mainWindow.has_value()) << "no main window: " << errorOutput.loadFileAsString();
        ASSERT_TRUE (share.holdReads());
        ASSERT_NO_FATAL_FAILURE (handOver (other));
        ASSERT_NO_FATAL_FAILURE (edit ("[Song.korvel]"));

        // The question, then the share answers beneath it.
        if (quitting)
        {
            x->pressKey ("ctrl+q");
            ASSERT_TRUE (waitForWindow ("Quit", 15000).has_value()) << "Ctrl+Q asked nothing";
        }
        else
        {
            ASSERT_NO_FATAL_FAILURE (handOver (third));
            ASSERT_TRUE (waitForWindow ("Load Project", 15000).has_value()) << "the later open asked nothing";
        }

        const std::vector<std::string> titles { "Quit", "Load Project", "File Saved!" };
        std::vector<unsigned long> seen; // in the order they came

        for (const auto& q : questionsShown (titles))
            seen.push_back (q.id);

        ASSERT_TRUE (share.answer());
        waitUntil ([&] { return questionsShown (titles).size() > 1 || isShown ("[Other.korvel]"); }, 15000);
        shoot (std::string ("landed under ") + (quitting ? "Quit" : "Load Project"));

        // "Save" on each question, the newest first, as they stack; the confirmations closed with OK.
        for (int round = 0; round < 8; ++round)
        {
            x->waitForProgramsToRest();
            auto shown = questionsShown (titles);

            if (shown.empty())
                break;

            for (const auto& q : shown)
                if (std::find (seen.begin(), seen.end(), q.id) == seen.end())
                    seen.push_back (q.id);

            const auto newest = std::find_if (
                seen.rbegin(), seen.rend(),
                [&] (unsigned long id)
                { return std::any_of (shown.begin(), shown.end(), [id] (const auto& q) { return q.id == id; }); });
            const auto question =
                *std::find_if (shown.begin(), shown.end(), [&] (const auto& q) { return q.id == *newest; });
            x->focus (question);
            x->pressKey ("Return");
            ASSERT_TRUE (x->waitForWindowToClose (question)) << question.title << " stayed open";
        }

        if (quitting)
        {
            ASSERT_TRUE (korvel->waitForExit (30000)) << "Save on Quit did not end the program";
            EXPECT_EQ (korvel->getExitCode(), 0);
        }
        else
        {
            EXPECT_TRUE (waitForWindow ("[Third.korvel]", 15000).has_value()) << "the later open did not go on";
            ASSERT_TRUE (korvel->sendSignal (SIGTERM));
            ASSERT_TRUE (korvel->waitForExit (30000)) << "the program did not end";
        }

        EXPECT_EQ (other.loadFileAsString().toStdString(), otherText) << "the landed project's file was written over";
        EXPECT_EQ (third.loadFileAsString().toStdString(), thirdText);
        EXPECT_EQ (scenesIn (song), 2) << "the edit is not in the edited project's own file";
    }
}

// The issue's figures: started with the home on a share that did not answer, no window came at all. Now the first
// window says why the settings were not read, and a request to end ends the program. (The licence asked next waits in
// the X libraries, which read the home for the pointer's shapes as a text box is made.)
TEST_F (StalledDisk, AStartWithTheHomeOnAShareThatDoesNotAnswerShowsItsFirstWindowAndEnds)
{
    ASSERT_NO_FATAL_FAILURE (useTheShareAsTheHome());
    ASSERT_TRUE (share.hold());
    const auto started = SteadyClock::now();
    startProgram();

    const auto notice = waitForWindow ("Settings Not Read", 60000);
    std::cout << "The first window showed "
              << std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - started).count()
              << " ms after the start" << std::endl;
    ASSERT_TRUE (notice.has_value()) << "no window: " << errorOutput.loadFileAsString();
    shoot ("started with the home stalled");
    const auto said = errorOutputHolding ("did not answer within 10 s");
    EXPECT_TRUE (said.contains ("could not read its settings file " + settingsFile.getFullPathName() +
                                ": the disk there did not answer within 10 s"))
        << said;

    EXPECT_EQ (endAsALogoutDoes(), 0) << errorOutput.loadFileAsString();
}

// The issue's figures: once the home on a share stopped answering, the first edit, Ctrl+S (even into a folder on
// another disk, which was then not written) or Ctrl+Q froze the window: the message thread looked up the user's
// folders there at every edit.
TEST_F (StalledDisk, AHomeThatStopsAnsweringHoldsUpNoEditSaveOrMenuAndQuitEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE (useTheShareAsTheHome());
    ASSERT_NO_FATAL_FAILURE (startOnAProjectElsewhere());

    ASSERT_TRUE (share.hold());
    EXPECT_TRUE (pressAndWaitForTitle ("shift+S", "[Show.korvel] *", "The edit")) << "the edit was not made";
    EXPECT_TRUE (pressAndWaitForTitle ("ctrl+s", "[Show.korvel]", "The save")) << "the save did not end";
    EXPECT_EQ (scenesIn (local), 2) << "the edit was not saved into its file";
    ASSERT_NO_FATAL_FAILURE (expectTheWindowAnswers());

    // Quit with the project saved asks nothing; the settings, which the home does not take, hold up no end.
    const auto processId = korvel->getProcessId();
    x->focus (*mainWindow);
    const auto told = SteadyClock::now();
    x->pressKey ("ctrl+q");
    const bool ended = waitUntil ([&] { return hasEnded (processId); }, 20000);
    std::cout << "Ended " << std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - told).count()
              << " ms after Ctrl+Q" << std::endl;
    EXPECT_TRUE (ended) << "Ctrl+Q did not end the program within 20 s";
    share.answer();
    ASSERT_TRUE (korvel->waitForExit (20000)) << "the program was not reaped once the disk answered";
    EXPECT_EQ (korvel->getExitCode(), 0) << errorOutput.loadFileAsString();
}

// The issue's figures: with the home stalled, SIGTERM after an edit ended with status 1, the edit lost, or not at all.
// The end offers the edit to every place at once: the project's own folder, on another disk, keeps it.
TEST_F (StalledDisk, AHomeThatStopsAnsweringLeavesTheEditOfARequestToEndBesideTheProject)
{
    ASSERT_NO_FATAL_FAILURE (useTheShareAsTheHome());
    const auto temporary = user.home.getChildFile ("tmp");
    ASSERT_TRUE (temporary.createDirectory());
    extraEnvironment.push_back ("TMPDIR=" + temporary.getFullPathName().toStdString());
    ASSERT_NO_FATAL_FAILURE (startOnAProjectElsewhere());

    ASSERT_TRUE (share.hold());
    EXPECT_TRUE (pressAndWaitForTitle ("shift+S", "[Show.korvel] *", "The edit")) << "the edit was not made";
    EXPECT_EQ (endAsALogoutDoes(), 0) << errorOutput.loadFileAsString();
    EXPECT_EQ (std::max (mostScenesIn (local.getParentDirectory()), mostScenesIn (temporary)), 2)
        << "the edit is neither beside the project nor in the temporary folder";
    EXPECT_EQ (scenesIn (local), 1) << "the project's file was written over";
}

// The issue's figures: a temporary folder that stopped answering kept the program from ending at all, its
// temporary files' clean-up waiting on it on the thread that bounds the end.
TEST_F (StalledDisk, ATemporaryFolderThatStopsAnsweringHoldsUpNoEnd)
{
    writeSettings (settingsWith (""));
    extraEnvironment = { "TMPDIR=" + share.getFolder().getFullPathName().toStdString() };

    for (const std::string how : { "SIGTERM", "ctrl+q" })
    {
        SCOPED_TRACE (how);
        startProgram();
        mainWindow = waitForWindow ("[Untitled Project]", 60000);
        ASSERT_TRUE (mainWindow.has_value()) << "no main window: " << errorOutput.loadFileAsString();
        x->waitForProgramsToRest();
        ASSERT_TRUE (share.hold());

        const auto processId = korvel->getProcessId();
        const auto told = SteadyClock::now();

        if (how == "SIGTERM")
        {
            korvel->sendSignal (SIGTERM);
        }
        else
        {
            x->focus (*mainWindow);
            x->pressKey (how);
        }

        const bool ended = waitUntil ([&] { return hasEnded (processId); }, 20000);
        const auto tookMs =
            (int) std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - told).count();
        std::cout << "Ended " << tookMs << " ms after " << how << std::endl;
        EXPECT_TRUE (ended) << how << " did not end the program within 20 s";
        EXPECT_LE (tookMs, 2000 + 3000) << "asked: 2 s, and a loaded machine's few";
        share.answer();
        ASSERT_TRUE (korvel->waitForExit (20000)) << "the program was not reaped once the disk answered";
        EXPECT_EQ (korvel->getExitCode(), 0) << errorOutput.loadFileAsString();
    }
}
