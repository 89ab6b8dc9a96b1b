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
#include <thread>

#include <sys/stat.h>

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
