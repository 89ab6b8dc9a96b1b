// Later starts of the built program, as a performer and a second user make
// them: on an X server of the test's own, each copy with the home and runtime
// folders it is given. A start with a project's path hands it to the copy of
// the same user that runs already; another user's copy runs beside it.

#include "OwnXServer.h"
#include "ProgramUser.h"
#include "support/PeerProcess.h"
#include "support/TemporaryFolder.h"
#include "support/UdpPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class SecondStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shots = juce::File (KORVEL_TEST_BINARY_DIR).getChildFile ("e2e/second-start");
        shots.deleteRecursively();
        shots.createDirectory();

        const auto failure = xServer.start();
        ASSERT_TRUE (failure.empty()) << failure;
        display = xServer.display;
        x = xServer.session.get();
    }

    void TearDown() override
    {
        copies.clear();
        x = nullptr;
        xServer.stop();
    }

    PeerProcess& start (const ProgramUser& user, std::vector<std::string> arguments = {})
    {
        arguments.insert (arguments.begin(), KORVEL_PROGRAM);
        copies.push_back (std::make_unique<PeerProcess> (arguments, user.environment (display, midi.port())));
        return *copies.back();
    }

    /** Starts the program as a shell in this folder would, the arguments (the system's bytes) as they are typed. */
    PeerProcess& startIn (const juce::File& folder, const ProgramUser& user, std::vector<std::string> arguments)
    {
        arguments.insert (arguments.begin(), { "/bin/sh", "-c", "cd \"$0\" && exec \"$@\"",
                                               folder.getFullPathName().toStdString(), KORVEL_PROGRAM });
        copies.push_back (std::make_unique<PeerProcess> (arguments, user.environment (display, midi.port())));
        return *copies.back();
    }

    /** Closes the alert titled so (its first button answers Return) and waits for it to go. */
    void dismiss (unsigned long alert)
    {
        for (const auto& w : x->getWindows())
        {
            if (w.id != alert)
                continue;

            x->focus (w);
            x->pressKey ("Return");
            EXPECT_TRUE (x->waitForWindowToClose (w)) << w.title << " stayed open";
        }
    }

    /** Waits for a window with this title that is not one of those given; its id, or 0. */
    unsigned long waitForWindowTitled (const std::string& title, const std::vector<unsigned long>& besides = {},
                                       int timeoutMs = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (std::chrono::steady_clock::now() < end)
        {
            for (const auto& w : x->getWindows())
                if (w.title == title && std::find (besides.begin(), besides.end(), w.id) == besides.end())
                    return w.id;

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        std::string shown;

        for (const auto& w : x->getWindows())
            shown += " [" + w.title + "]";

        ADD_FAILURE() << "no new window titled " << title << "; windows:" << shown;
        shoot ("failed-" + title);
        return 0;
    }

    void shoot (const std::string& name)
    {
        x->exposeAll();
        x->settle (300);
        juce::FileOutputStream out (shots.getChildFile (juce::String (name) + ".png"));

        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (x->takeScreenshot(), out);
    }

    static bool stillRuns (PeerProcess& copy) { return ! copy.waitForExit (0); }

    juce::File shots;
    OwnXServer xServer;
    std::string display;
    XSession* x = nullptr;
    UdpPeer midi;
    std::vector<std::unique_ptr<PeerProcess>> copies;
};
} // namespace

TEST_F (SecondStart, AStartWithAProjectHandsItToTheRunningCopyOfTheSameUserAndAnotherUserRunsACopyOfTheirOwn)
{
    ProgramUser performer, otherUser;

    // A saved project, its name with a blank as a file manager hands it on.
    const auto project = performer.home.getChildFile ("Hand Over.korvel");
    ASSERT_TRUE (project.replaceWithText ("<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"0\"/>\n"));

    auto& running = start (performer);
    const auto firstWindow = waitForWindowTitled ("[Untitled Project]");
    ASSERT_NE (firstWindow, 0u) << "the first copy showed no window";

    // The later start hands over its path and ends; the running copy opens the project.
    auto& later = start (performer, { project.getFullPathName().toStdString() });
    ASSERT_TRUE (later.waitForExit (15000)) << "the later start did not end";
    EXPECT_EQ (later.getExitCode(), 0);
    EXPECT_NE (waitForWindowTitled ("[Hand Over.korvel]"), 0u) << "the running copy did not open the project";
    EXPECT_TRUE (stillRuns (running));
    shoot ("handed-over");

    // Another user (another home and runtime folder) on the same computer runs a copy of their own.
    auto& other = start (otherUser);
    EXPECT_NE (waitForWindowTitled ("[Untitled Project]"), 0u) << "the other user's copy showed no window";
    EXPECT_TRUE (stillRuns (other));
    EXPECT_TRUE (stillRuns (running));
    shoot ("two-users");
}

namespace
{
// A saved project, muted so that its save shows it came from there.
constexpr const char* mutedProject = "<KORVEL version=\"2.0.5\" GlobalMute=\"1\" PerformMode=\"0\"/>\n";

/** Writes a file named by the system's bytes, which a juce::File cannot name when they are not UTF-8. */
bool writeNamedByBytes (const std::string& path, const std::string& text)
{
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    if (fd < 0)
        return false;

    const bool written = ::write (fd, text.data(), text.size()) == (ssize_t) text.size();
    return ::close (fd) == 0 && written;
}

std::string readNamedByBytes (const std::string& path)
{
    std::string text;
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];

    for (ssize_t n = 0; fd >= 0 && (n = ::read (fd, buffer, sizeof (buffer))) > 0;)
        text.append (buffer, (size_t) n);

    if (fd >= 0)
        ::close (fd);

    return text;
}
} // namespace

// As a shell and a file manager hand them on: a path relative to the folder it was typed in, and a name in Latin-1
// ("café" with the single byte 0xE9), whether a copy runs already or not.
TEST_F (SecondStart, ARelativePathAndANameThatIsNotUtf8OpenTheProjectWhetherOrNotACopyRuns)
{
    ProgramUser performer;
    const auto shows = performer.home.getChildFile ("Shows");
    ASSERT_TRUE (shows.createDirectory());
    ASSERT_TRUE (shows.getChildFile ("Relative.korvel").replaceWithText (mutedProject));
    const auto latin1 = shows.getFullPathName().toStdString() + "/caf\xe9.korvel";
    ASSERT_TRUE (writeNamedByBytes (latin1, mutedProject));
    const auto utf8Name = shows.getChildFile (juce::CharPointer_UTF8 ("caf\xc3\xa9.korvel"));
    // Nothing holds it under a name the program can write yet: it opens as unsaved work.
    const std::string latin1Title = "[caf\xc3\xa9.korvel] *", savedTitle = "[caf\xc3\xa9.korvel]";

    // The folder the command is typed in is the performer's home; the name reaches the running copy as typed.
    const auto relativeFromHome = std::string ("Shows/Relative.korvel");
    const auto latin1FromHome = std::string ("Shows/caf\xe9.korvel");

    for (const bool latin1First : { true, false })
    {
        SCOPED_TRACE (latin1First ? "Latin-1 name first" : "relative path first");
        auto& running = startIn (performer.home.get(), performer, { latin1First ? latin1FromHome : relativeFromHome });
        const auto firstWindow = waitForWindowTitled (latin1First ? latin1Title : "[Relative.korvel]");
        ASSERT_NE (firstWindow, 0u) << "the first copy did not open its project";

        if (latin1First)
        {
            // It cannot be written back under that name: the notice says where a save goes, and Ctrl+S puts it
            // there, the file opened left as it was.
            const auto notice = waitForWindowTitled ("Project Name Not UTF-8");
            ASSERT_NE (notice, 0u);
            shoot ("latin-1-notice");
            dismiss (notice);

            // A click on the empty inspector gives the window the keyboard, as a performer's would.
            for (const auto& w : x->getWindows())
            {
                if (w.id == firstWindow)
                {
                    x->focus (w);
                    x->click (w.bounds.getPosition() +
                              juce::Point<int> (w.bounds.getWidth() * 2 / 3, w.bounds.getHeight() * 7 / 8));
                }
            }

            x->pressKey ("ctrl+s");
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (15);

            while (! utf8Name.existsAsFile() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for (std::chrono::milliseconds (50));

            ASSERT_TRUE (utf8Name.existsAsFile()) << "Ctrl+S wrote nothing beside the file";
            EXPECT_NE (waitForWindowTitled (savedTitle), 0u) << "the title still shows unsaved work";
            EXPECT_TRUE (utf8Name.loadFileAsString().contains ("GlobalMute=\"1\"")) << utf8Name.loadFileAsString();
            EXPECT_EQ (readNamedByBytes (latin1), mutedProject);
            ASSERT_TRUE (utf8Name.deleteFile());
        }

        // The other form, handed over by a later start from the same folder.
        const auto before = x->getWindows();
        auto& later = startIn (performer.home.get(), performer, { latin1First ? relativeFromHome : latin1FromHome });
        ASSERT_TRUE (later.waitForExit (15000)) << "the later start did not end";
        EXPECT_EQ (later.getExitCode(), 0);
        std::vector<unsigned long> seen;

        for (const auto& w : before)
            seen.push_back (w.id);

        EXPECT_NE (waitForWindowTitled (latin1First ? "[Relative.korvel]" : latin1Title, seen), 0u)
            << "the running copy did not open the project handed over";

        if (! latin1First)
        {
            EXPECT_NE (waitForWindowTitled ("Project Name Not UTF-8"), 0u);
        }

        shoot (latin1First ? "relative-handed-over" : "latin-1-handed-over");
        EXPECT_TRUE (stillRuns (running));
        EXPECT_TRUE (running.sendSignal (SIGTERM));
        EXPECT_TRUE (running.waitForExit (30000)) << "the first copy did not end";
        x->waitForProgramsToRest();
    }

    EXPECT_EQ (readNamedByBytes (latin1), mutedProject);
}

TEST_F (SecondStart, AProjectThatIsNotThereSaysSoOnScreenWhetherOrNotACopyRuns)
{
    ProgramUser performer;

    auto& running = startIn (performer.home.get(), performer, { "Gone.korvel" });
    EXPECT_NE (waitForWindowTitled ("[Untitled Project]"), 0u);
    const auto first = waitForWindowTitled ("Project Not Found");
    ASSERT_NE (first, 0u) << "a missing project said nothing";
    shoot ("not-found");
    dismiss (first);

    // Handed over, it says so again in the running copy, whose project stays.
    auto& later = startIn (performer.home.get(), performer,
                           { performer.home.getChildFile ("Gone Too.korvel").getFullPathName().toStdString() });
    ASSERT_TRUE (later.waitForExit (15000)) << "the later start did not end";
    EXPECT_EQ (later.getExitCode(), 0);
    EXPECT_NE (waitForWindowTitled ("Project Not Found"), 0u) << "the running copy said nothing";
    EXPECT_NE (waitForWindowTitled ("[Untitled Project]"), 0u);
    EXPECT_TRUE (stillRuns (running));
    shoot ("not-found-handed-over");
}
