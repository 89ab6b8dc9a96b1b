#pragma once

#include "support/PeerProcess.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testing_support
{
/**
    A folder of the test's own on a file system that holds or fails its
    requests on command, as a network share whose server stops answering, or a
    disk that fails, does (the stalling-fs program, on libfuse3): what the
    backing folder holds shows at the mount point. The calling thread first
    moves into a mount namespace of its own, so the file system is seen by it
    and by the threads and processes it starts afterwards, and by nothing else
    on the machine. Mounting needs /dev/fuse and the right to mount (root, as
    the test runs have it): whyNotActive says what was missing, for the
    test's skip.
*/
class StallingFileSystem
{
public:
    StallingFileSystem (const juce::File& backingFolder, const juce::File& mountPoint) : folder (mountPoint)
    {
        backingFolder.createDirectory();
        mountPoint.createDirectory();

        if (std::string (KORVEL_STALLING_FS).empty())
            why = "stalling-fs was not built: libfuse3 (libfuse3-dev) is not installed";
        else if (::access ("/dev/fuse", R_OK | W_OK) != 0)
            why = "/dev/fuse is not there to use, so no file system of the test's own can be mounted";
        else if (::unshare (CLONE_NEWNS) != 0 || ::mount (nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0)
            why = "this test run may not make a mount namespace of its own";

        if (! why.empty())
            return;

        program = std::make_unique<PeerProcess> (
            std::vector<std::string> { KORVEL_STALLING_FS, backingFolder.getFullPathName().toStdString(),
                                       mountPoint.getFullPathName().toStdString() });

        if (program->readLine (10000) != std::optional<std::string> ("mounted"))
            why = "stalling-fs could not mount its file system on " + mountPoint.getFullPathName().toStdString();
    }

    /** Answers what is held, and unmounts. */
    ~StallingFileSystem()
    {
        if (program != nullptr)
            tell ("answer");
    }

    /** Empty when the file system is there; else why not, as a test's skip says it. */
    const std::string& whyNotActive() const noexcept { return why; }

    const juce::File& getFolder() const noexcept { return folder; }

    /** Every request from now on waits, unanswered, until answer(). */
    bool hold() { return tell ("hold"); }

    /**
        The next read of a file's bytes waits, unanswered, until answer(), and
        every request after it with it; looks at files and folders made before
        it are answered.
    */
    bool holdReads() { return tell ("hold reads"); }

    /** The requests waiting are answered, and those after them. */
    bool answer() { return tell ("answer"); }

    /** Every request that would change something fails with the error number (EIO, ENOSPC) until succeed(). */
    bool fail (int error) { return tell ("fail " + std::to_string (error)); }

    /** Every look at what the folder holds fails with the error number (EIO: a share that timed out) until succeed().
     */
    bool failLooks (int error) { return tell ("fail looks " + std::to_string (error)); }

    bool succeed() { return tell ("ok"); }

    /** Every write from now on takes as long as its bytes take at this many a second (0: at once again). */
    bool slow (long long bytesPerSecond) { return tell ("slow " + std::to_string (bytesPerSecond)); }

private:
    bool tell (const std::string& command)
    {
        return why.empty() && program->writeLine (command) &&
               program->readLine (10000) == std::optional<std::string> ("done");
    }

    juce::File folder;
    std::string why;
    std::unique_ptr<PeerProcess> program;

    StallingFileSystem (const StallingFileSystem&) = delete;
    StallingFileSystem& operator= (const StallingFileSystem&) = delete;
};
} // namespace testing_support
