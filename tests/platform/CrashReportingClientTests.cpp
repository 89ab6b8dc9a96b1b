/*
 * Checks the crash handler by really crashing. Each death test runs startAndCrash in a forked
 * child, which starts a handler on a folder and raises a signal; the parent then reads what the
 * child left in that folder, as nothing else but the exit status comes back from it. The last test
 * needs no child, because there init is expected to fail.
 */
#include "platform/CrashReportingClient.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
class LocalCrashHandlerTest : public ::testing::Test
{
protected:
    // The crash happens in a forked child, which shares this fixture's folder.
    void SetUp() override { GTEST_FLAG_SET (death_test_style, "fast"); }

    /** Starts a handler keeping its reports in the folder, then dies of the signal. */
    [[noreturn]] static void startAndCrash (const juce::File& reports, int signal, bool closeFirst)
    {
        LocalCrashHandler handler;
        handler.newOptions();
        handler.setEndpoint ("https://00000000000000000000000000000000@crash-reports.invalid/0");
        handler.setDatabasePath (reports.getFullPathName().toStdString());
        handler.setRelease ("Korvel-linux@2.0.5 (336)");
        handler.setDebug (false);

        // Exit codes 3 and 4 are not deaths by signal, so KilledBySignal fails the test both when
        // the handler did not start and when the signal was survived.
        if (handler.init() != 0)
            std::_Exit (3);

        if (closeFirst)
            handler.close();

        std::raise (signal);
        std::_Exit (4); // not reached: the signal ends the process
    }

    juce::Array<juce::File> reportsIn (const juce::File& folder) const
    {
        return folder.findChildFiles (juce::File::findFiles, false, "crash-*.txt");
    }

    testing_support::TemporaryFolder folder;
};
} // namespace

TEST_F (LocalCrashHandlerTest, FatalSignalWritesOneReportAndTheProcessStillDiesOfIt)
{
    struct Case
    {
        int signal;
        const char* name;
    };

    for (auto c : { Case { SIGSEGV, "SIGSEGV" }, Case { SIGABRT, "SIGABRT" }, Case { SIGFPE, "SIGFPE" } })
    {
        // Neither level exists yet, so the handler has to make both, and a folder for each signal
        // keeps the count of reports at one.
        const auto reports = folder.getChildFile (c.name).getChildFile ("Crash Logs");
        EXPECT_EXIT (startAndCrash (reports, c.signal, false), ::testing::KilledBySignal (c.signal), "") << c.name;

        const auto written = reportsIn (reports);
        ASSERT_EQ (written.size(), 1) << c.name;

        juce::StringArray lines;
        lines.addLines (written[0].loadFileAsString());
        ASSERT_GE (lines.size(), 5) << c.name;
        EXPECT_EQ (lines[0], "Korvel crash report");
        EXPECT_EQ (lines[1], "Release: Korvel-linux@2.0.5 (336)");
        // For SIGSEGV, which is 11 on Linux, the line reads "Signal: 11 (SIGSEGV)".
        EXPECT_EQ (lines[2], "Signal: " + juce::String (c.signal) + " (" + c.name + ")");
        EXPECT_EQ (lines[3], "Stack trace:");
        EXPECT_TRUE (lines[4].contains ("0x")) << lines[4]; // at least one frame with its address
    }
}

TEST_F (LocalCrashHandlerTest, AfterCloseACrashLeavesNoReport)
{
    const auto reports = folder.getChildFile ("Crash Logs");
    EXPECT_EXIT (startAndCrash (reports, SIGSEGV, true), ::testing::KilledBySignal (SIGSEGV), "");

    // The folder shows that init got as far as making it, so the absent report is due to close and
    // not to a failed start.
    EXPECT_TRUE (reports.isDirectory());
    EXPECT_TRUE (reportsIn (reports).isEmpty());
}

TEST_F (LocalCrashHandlerTest, AFolderThatCannotBeMadeIsAFailedStart)
{
    const auto blocker = folder.getChildFile ("Korvel");
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder should be"));

    // A path below a plain file, an empty path and a relative one: each must make init return
    // non-zero.
    for (const auto& path : { blocker.getChildFile ("Crash Logs").getFullPathName().toStdString(), std::string(),
                              std::string ("relative/Crash Logs") })
    {
        LocalCrashHandler handler;
        handler.newOptions();
        handler.setDatabasePath (path);
        handler.setRelease ("Korvel-linux@2.0.5 (336)");
        EXPECT_NE (handler.init(), 0) << path;
        EXPECT_FALSE (handler.isRunning()) << path;
        handler.close(); // harmless when it never started
    }
}
