// What the built program starts besides itself, and what it leaves behind: the
// desktop's settings programs (gsettings, dconf) are replaced, in a mount
// namespace of the test's own, by stand-ins that note each run; after Ctrl+Q no
// process of the program's user (its home) is left; the desktop's opener, of a
// document and of a web page, is handed none of the program's descriptors.
// Screenshots go to child-processes/ beside this test program.

#include "PerformerSession.h"
#include "SavedProjectText.h"
#include "support/OwnMountNamespace.h"
#include "support/WaitingStandIn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <thread>
#include <vector>

namespace
{
/**
    Stand-ins for the desktop's settings programs, mounted over them where
    they are installed, for this thread and the programs it starts: each run
    adds a line to a file, and nothing else happens.
*/
class SettingsProgramStandIns
{
public:
    explicit SettingsProgramStandIns (const juce::File& folder) : record (folder.getChildFile ("runs.txt"))
    {
        const auto script = folder.getChildFile ("stand-in");
        folder.createDirectory();
        script.replaceWithText ("#!/bin/sh\necho \"$0 $*\" >> '" + record.getFullPathName() + "'\n", false, false,
                                "\n");
        script.setExecutePermission (true);

        if (! testing_support::enterOwnMountNamespace())
            return;

        for (const char* program : { "/usr/bin/gsettings", "/usr/bin/dconf" })
            if (juce::File (program).existsAsFile())
            {
                if (::mount (script.getFullPathName().toRawUTF8(), program, nullptr, MS_BIND, nullptr) != 0)
                    return;

                mounted.push_back (program);
            }

        active = ! mounted.empty();
    }

    ~SettingsProgramStandIns()
    {
        for (const auto& program : mounted)
            ::umount2 (program.c_str(), MNT_DETACH);
    }

    /** Whether at least one settings program is installed and stood in for. */
    bool isActive() const noexcept { return active; }

    /** The runs of the stand-ins so far, one line each: the program and its arguments. */
    juce::String getRuns() const { return record.existsAsFile() ? record.loadFileAsString() : juce::String(); }

private:
    juce::File record;
    std::vector<std::string> mounted;
    bool active = false;
};

/** The processes whose environment names this home: the user's, whoever started them. */
std::vector<std::string> processesOfHome (const juce::File& home)
{
    std::vector<std::string> found;
    const auto entry = "HOME=" + home.getFullPathName().toStdString();

    if (auto* proc = ::opendir ("/proc"))
    {
        while (auto* e = ::readdir (proc))
        {
            const std::string pid = e->d_name;

            if (pid.find_first_not_of ("0123456789") != std::string::npos)
                continue;

            juce::MemoryBlock environment;

            if (! juce::File ("/proc/" + pid + "/environ").loadFileAsData (environment))
                continue;

            const auto* text = static_cast<const char*> (environment.getData());
            const std::string all (text, environment.getSize());

            for (size_t start = 0; start < all.size();)
            {
                const auto end = all.find ('\0', start);
                const auto length = (end == std::string::npos ? all.size() : end) - start;

                if (all.compare (start, length, entry) == 0)
                {
                    found.push_back (pid + " " +
                                     juce::File ("/proc/" + pid + "/cmdline")
                                         .loadFileAsString()
                                         .replaceCharacter ('\0', ' ')
                                         .toStdString());
                    break;
                }

                start += length + 1;
            }
        }

        ::closedir (proc);
    }

    return found;
}

/** The descriptors of the process above the standard three that are not close-on-exec, each with what it leads to. */
std::string descriptorsHandedOn (int processId)
{
    const juce::String folder ("/proc/" + juce::String (processId));
    std::string found;

    for (const auto number : testing_support::WaitingStandIn::descriptorsOf (processId))
    {
        const auto info = juce::File (folder + "/fdinfo/" + juce::String (number)).loadFileAsString();
        const auto flags = std::strtoll (info.fromFirstOccurrenceOf ("flags:", false, false)
                                             .trim()
                                             .upToFirstOccurrenceOf ("\n", false, false)
                                             .toRawUTF8(),
                                         nullptr, 8);

        if (number > 2 && (flags & O_CLOEXEC) == 0)
            found += std::to_string (number) + " -> " +
                     juce::File (folder + "/fd/" + juce::String (number)).getNativeLinkedTarget().toStdString() + "; ";
    }

    return found;
}

/** Waits until the process has taken the signal sent to it (it is pending no more); whether it did within 10 s. */
bool waitUntilTaken (int processId, int signal)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    do
    {
        const auto status = juce::File ("/proc/" + juce::String (processId) + "/status").loadFileAsString();
        const auto pending = status.fromFirstOccurrenceOf ("ShdPnd:", false, false)
                                 .upToFirstOccurrenceOf ("\n", false, false)
                                 .getHexValue64();

        if (((pending >> (signal - 1)) & 1) == 0)
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    } while (std::chrono::steady_clock::now() < end);

    return false;
}

class ChildProcesses : public PerformerSession
{
protected:
    juce::String screenshotFolder() const override { return "child-processes"; }

    /**
        Starts the program on a project whose OSC interface, listening on its
        own port, loads a document through a Load File output; the desktop's
        opener that it starts is a stand-in that waits.
    */
    void startOnLoadFileProject()
    {
        opener.emplace (user.home.getChildFile ("bin/xdg-open"));
        const auto document = user.home.getChildFile ("Set List.pdf");
        ASSERT_TRUE (document.replaceWithText ("%PDF-1.4\n"));

        auto loadFile = controllerMapping (0, 36005, "OSC_fader", 20);
        loadFile.output = "          <MAPPINGOUTPUT UniqueId=\"1765700000001\" Mute=\"0\" Solo=\"0\" Name=\"\""
                          " Initialiser=\"0\" ExitMessage=\"0\" OutputValue=\"1\">\n"
                          "            <SYSTEMCONTROLOUTPUT Action=\"LoadFile\" FilePath=\"" +
                          document.getFullPathName() +
                          "\" Mute=\"0\" Solo=\"0\"/>\n"
                          "          </MAPPINGOUTPUT>\n";
        const auto project = user.home.getChildFile ("Show.korvel");
        ASSERT_TRUE (project.replaceWithText (projectText (oscInterfaceDevice (36005, oscPort), { loadFile })));

        programArguments = { project.getFullPathName().toStdString() };
        ASSERT_NO_FATAL_FAILURE (startProgram());
        ASSERT_NO_FATAL_FAILURE (findMainWindow());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);

        while (! (isUdpPortBound (oscPort) && isUdpPortBound (user.controlPort)) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));

        ASSERT_TRUE (isUdpPortBound (oscPort)) << "the OSC interface did not listen";
        ASSERT_TRUE (isUdpPortBound (user.controlPort)) << "the remote control did not listen";
    }

    /** Moves the fader, which opens the document: the opener's run, once it waits; 0 when none came. */
    int openTheDocument()
    {
        juce::DatagramSocket sender;
        const auto fader = oscFloatMessage ("/fader", 1.0f);
        sender.write ("127.0.0.1", oscPort, fader.data(), (int) fader.size());
        return opener->waitForRun (0, 20000);
    }

    const int oscPort = unusedLoopbackUdpPort();
    std::optional<testing_support::WaitingStandIn> opener;
};
} // namespace

TEST_F (ChildProcesses, TheProgramStartsNoSettingsProgramAndLeavesNoProcessOfItsUserAfterQuit)
{
    // A settings program's run held the start until it ended (up to 200 ms), and gsettings' settings worker may start
    // a session bus of its own (dbus-launch --autolaunch), which lives on after the program with its home.
    SettingsProgramStandIns standIns (user.home.getChildFile ("stand-ins"));

    if (! standIns.isActive())
        GTEST_SKIP() << "neither gsettings nor dconf is installed, or this run may not mount over them";

    ASSERT_NO_FATAL_FAILURE (startOnNewProject());
    x->pressKey ("ctrl+q");
    ASSERT_TRUE (korvel->waitForExit (30000)) << "Ctrl+Q did not end the program";
    EXPECT_EQ (korvel->getExitCode(), 0);

    EXPECT_EQ (standIns.getRuns().toStdString(), "") << "the program started the desktop's settings programs";

    const auto left = processesOfHome (user.home.get());
    EXPECT_TRUE (left.empty()) << "left behind: " << (left.empty() ? std::string() : left.front());
}

TEST_F (ChildProcesses, WhatTheProgramStartsHoldsNoneOfItsDescriptorsAndItsPortsAreFreeOnceItEnds)
{
    // A Load File output's document and the Feedback button's page held the OSC interface's port, the remote
    // control's and the program's files in the viewer and the browser they started, after the program ended: the next
    // start could not listen there.
    ASSERT_NO_FATAL_FAILURE (startOnLoadFileProject());
    shoot ("listening");

    // Started with the standard three alone, whatever the program, the framework and its libraries opened since is
    // close-on-exec.
    EXPECT_EQ (descriptorsHandedOn (korvel->getProcessId()), "");

    const auto viewer = openTheDocument();
    ASSERT_NE (viewer, 0) << "the Load File output did not open its document";

    // The toolbar's Feedback button, from the main window's top left corner.
    x->click (at (1105, 41));
    const auto browser = opener->waitForRun (1, 20000);
    ASSERT_NE (browser, 0) << "the Feedback button did not open its page";
    shoot ("opened");

    for (const auto run : { viewer, browser })
        EXPECT_EQ (testing_support::WaitingStandIn::descriptorsOf (run), (std::vector<int> { 0, 1, 2 }))
            << (run == viewer ? "the document's opener: " : "the page's opener: ")
            << testing_support::WaitingStandIn::describeBeyondStandard (run);

    // Once the program has ended, its ports are free for the next start, while what it started still runs.
    ASSERT_TRUE (korvel->sendSignal (SIGTERM));
    ASSERT_TRUE (korvel->waitForExit (30000)) << "SIGTERM did not end the program";
    ASSERT_TRUE (juce::File ("/proc/" + juce::String (viewer)).exists()) << "the viewer's stand-in ended";

    for (const auto port : { oscPort, user.controlPort })
    {
        juce::DatagramSocket next;
        EXPECT_TRUE (next.bindToPort (port, "127.0.0.1")) << "port " << port << " is still held";
    }
}

TEST_F (ChildProcesses, StartedWithSigintIgnoredTheProgramAndWhatItStartsKeepTheIgnoreAndSigtermStillEndsIt)
{
    // Started as a launcher's "trap '' INT" or a script's background job starts it: Ctrl+C, or kill -INT, is not meant
    // for it, nor for what it starts.
    launcher = { "/bin/sh", "-c", "trap '' INT; exec \"$0\" \"$@\"" };
    ASSERT_NO_FATAL_FAILURE (startOnLoadFileProject());
    const auto processId = korvel->getProcessId();
    EXPECT_TRUE (testing_support::WaitingStandIn::ignores (processId, SIGINT)) << "the program set SIGINT a handler";

    // Pressed, and pressed again a second later, as a user who insists would.
    for (int press = 0; press < 2; ++press)
    {
        ASSERT_TRUE (korvel->sendSignal (SIGINT));
        ASSERT_TRUE (waitUntilTaken (processId, SIGINT)) << "SIGINT was never taken";
        EXPECT_FALSE (korvel->waitForExit (press == 0 ? 1100 : 2000)) << "SIGINT " << press + 1 << " ended the program";
    }

    // The program goes on as it was, and what it starts keeps the ignore.
    const auto viewer = openTheDocument();
    ASSERT_NE (viewer, 0) << "the Load File output did not open its document";
    EXPECT_TRUE (testing_support::WaitingStandIn::ignores (viewer, SIGINT)) << "the document's opener takes SIGINT";
    shoot ("after-sigint");

    ASSERT_TRUE (korvel->sendSignal (SIGTERM));
    ASSERT_TRUE (korvel->waitForExit (30000)) << "SIGTERM did not end the program";
    EXPECT_EQ (korvel->getExitCode(), 0);
}
