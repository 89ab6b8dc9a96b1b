// What the built program starts besides itself, and what it leaves behind: the
// desktop's settings programs (gsettings, dconf) are replaced, in a mount
// namespace of the test's own, by stand-ins that note each run; after Ctrl+Q no
// process of the program's user (its home) is left. Screenshots go to
// child-processes/ beside this test program.

#include "PerformerSession.h"
#include "support/OwnMountNamespace.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <sys/mount.h>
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

class ChildProcesses : public PerformerSession
{
protected:
    juce::String screenshotFolder() const override { return "child-processes"; }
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
