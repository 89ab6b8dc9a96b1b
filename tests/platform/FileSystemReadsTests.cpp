#include "platform/FileSystemReads.h"
#include "support/SwappedAfterTheLook.h"
#include "support/TemporaryFolder.h"
#include "support/WithoutFileModeOverride.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
struct Expected
{
    bool read;
    const char* refusal; // when not read
    bool missing = false;
};

void expectRead (const FileSystemReads::WholeFile& got, const Expected& expected, const juce::MemoryBlock& bytes)
{
    EXPECT_EQ (got.wasRead(), expected.read) << got.refusal;
    EXPECT_EQ (got.missing, expected.missing);

    if (expected.read)
        EXPECT_EQ (got.bytes, bytes);
    else
        EXPECT_EQ (got.refusal, expected.refusal);
}
} // namespace

TEST (FileSystemReads, OnlyARegularFileIsReadWholeAndWhatNeverEndsIsRefusedAtOnceWithWhy)
{
    testing_support::TemporaryFolder folder;
    const std::string text = "<KORVEL version=\"2.0.5\"/>\n";
    const juce::MemoryBlock bytes (text.data(), text.size());

    const auto regular = folder.getChildFile ("Show.korvel");
    ASSERT_TRUE (regular.replaceWithData (text.data(), text.size()));
    const auto empty = folder.getChildFile ("Empty.korvel");
    ASSERT_TRUE (empty.create().wasOk());
    const auto link = folder.getChildFile ("Link.korvel");
    ASSERT_TRUE (regular.createSymbolicLink (link, true));

    // A named pipe's open waited for a writer for good; /dev/zero was read until memory ran out.
    const auto pipe = folder.getChildFile ("Pipe.korvel");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto endless = folder.getChildFile ("Endless.korvel");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (endless, true));
    const auto pipeLink = folder.getChildFile ("PipeLink.korvel");
    ASSERT_TRUE (pipe.createSymbolicLink (pipeLink, true));

    const auto socketFile = folder.getChildFile ("Socket.korvel");
    const int socketHandle = ::socket (AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE (socketHandle, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, socketFile.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    ASSERT_EQ (::bind (socketHandle, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);

    const auto subfolder = folder.getChildFile ("Folder.korvel");
    ASSERT_TRUE (subfolder.createDirectory().wasOk());
    const auto dangling = folder.getChildFile ("Dangling.korvel");
    ASSERT_TRUE (folder.getChildFile ("Gone.korvel").createSymbolicLink (dangling, true));
    const auto loop = folder.getChildFile ("Loop.korvel");
    ASSERT_TRUE (loop.createSymbolicLink (loop, true));

    const std::pair<juce::File, Expected> cases[] = {
        { regular, { true, "" } },
        { link, { true, "" } },
        { pipe, { false, "it is not a regular file (a named pipe)" } },
        { pipeLink, { false, "it is not a regular file (a named pipe)" } },
        { endless, { false, "it is not a regular file (a device)" } },
        { socketFile, { false, "it is not a regular file (a socket)" } },
        { subfolder, { false, "it is a folder, not a file" } },
        { folder.getChildFile ("Gone.korvel"), { false, "there is no file at that path", true } },
        { folder.getChildFile ("Gone/Show.korvel"), { false, "there is no file at that path", true } },
        { dangling, { false, "there is no file at that path", true } },
        { loop, { false, "its links lead round in a circle" } },
        { juce::File(), { false, "there is no file at that path", true } },
    };

    for (const auto& [file, expected] : cases)
    {
        SCOPED_TRACE (file.getFullPathName());
        expectRead (FileSystemReads::readWholeFile (file), expected, bytes);

        // Named by the system's bytes, it is the same.
        expectRead (FileSystemReads::readWholeFile (file.getFullPathName().toStdString()), expected, bytes);

        // Looked at only, the same is refused (nothing is read).
        if (! expected.read)
        {
            EXPECT_EQ (FileSystemReads::lookAt (file.getFullPathName().toStdString()).refusal, expected.refusal);
        }
    }

    const auto none = FileSystemReads::readWholeFile (empty);
    EXPECT_TRUE (none.wasRead());
    EXPECT_EQ (none.bytes.getSize(), 0u);
    ::close (socketHandle);
}

TEST (FileSystemReads, AFileLargerThanTheLimitIsRefusedNamingTheLimit)
{
    testing_support::TemporaryFolder folder;
    const auto file = folder.getChildFile ("Big.korvel");
    const std::string text (3 * 1024 * 1024 + 1, 'x');
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

    const auto over = FileSystemReads::readWholeFile (file, 3 * 1024 * 1024);
    EXPECT_FALSE (over.wasRead());
    EXPECT_EQ (over.refusal, "it is larger than 3 MB, the most Korvel reads of a file");
    EXPECT_EQ (over.bytes.getSize(), 0u);

    const auto at = FileSystemReads::readWholeFile (file, text.size());
    ASSERT_TRUE (at.wasRead()) << at.refusal;
    EXPECT_EQ (at.bytes.getSize(), text.size());

    // A file that says it is empty and goes on (as the system's own files do, or one growing as it is read) is read
    // no further than one byte past the limit.
    const auto growing = FileSystemReads::readWholeFile (juce::File ("/proc/self/maps"), 16);
    EXPECT_EQ (growing.refusal, "it is larger than 16 bytes, the most Korvel reads of a file");

    // The program's own limit is far above any real project, and said in megabytes.
    EXPECT_GE (FileSystemReads::maxFileBytes, (size_t) 100 * 1024 * 1024);
}

TEST (FileSystemReads, AFileThatCannotBeOpenedForItsModeSaysThereIsNoPermission)
{
    testing_support::TemporaryFolder folder;
    const auto file = folder.getChildFile ("Korvel.settings");
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES/>"));

    for (const mode_t mode : { 0000, 0200 })
    {
        SCOPED_TRACE (mode);
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), mode), 0);

        const testing_support::WithoutFileModeOverride asAnyUser;
        ASSERT_TRUE (asAnyUser.isActive()) << "the power to override file modes could not be dropped";
        const auto read = FileSystemReads::readWholeFile (file);
        EXPECT_FALSE (read.wasRead());
        EXPECT_FALSE (read.missing);
        EXPECT_EQ (read.refusal, "there is no permission to read it");
    }
}

namespace
{
/**
    Watches a thread for as long as a read on it goes on: when the thread
    waits in the system for another program (a named pipe's writer, a lease's
    holder), that is noted and the wait is ended by the given action, so that
    the read comes back either way and no time-out is needed.
*/
class WaitWatch
{
public:
    WaitWatch (pid_t threadToWatch, std::function<void()> endTheWait)
        : thread (threadToWatch),
          endWait (std::move (endTheWait)),
          watcher ([this] { watch(); })
    {
    }

    ~WaitWatch()
    {
        if (watcher.joinable())
            finish();
    }

    /** Stops watching; whether the thread waited. */
    bool finish()
    {
        done = true;
        watcher.join();
        return waited;
    }

private:
    void watch()
    {
        const auto wchan = "/proc/self/task/" + std::to_string (thread) + "/wchan";

        while (! done)
        {
            char where[64] = {};
            const int fd = ::open (wchan.c_str(), O_RDONLY | O_CLOEXEC);
            const auto got = fd >= 0 ? ::read (fd, where, sizeof (where) - 1) : -1;

            if (fd >= 0)
                ::close (fd);

            const std::string function (where, (size_t) std::max<ssize_t> (got, 0));

            if (function == "wait_for_partner" || function.find ("break_lease") != std::string::npos)
            {
                waited = true;
                endWait();
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    const pid_t thread;
    const std::function<void()> endWait;
    std::atomic<bool> done { false }, waited { false };
    std::thread watcher;
};

} // namespace

TEST (FileSystemReads, WhatIsOpenedIsLookedAtAgainAndAFileThatBecameANamedPipeIsNeitherWaitedOnNorRead)
{
    // A regular file when it is looked at, a named pipe or a device when it is opened: the open must not wait for
    // a writer, and what was opened must be refused for what it is, not read as the file it was.
    testing_support::TemporaryFolder folder;
    const auto file = folder.getChildFile ("Show.korvel");
    const auto path = file.getFullPathName().toStdString();

    const struct
    {
        testing_support::SwappedAfterTheLook::Change becomes;
        const char* refusal;
    } cases[] = {
        { testing_support::SwappedAfterTheLook::intoNamedPipe, "it is not a regular file (a named pipe)" },
        { testing_support::SwappedAfterTheLook::intoDevice, "it is not a regular file (a device)" },
    };

    const std::function<FileSystemReads::WholeFile()> readers[] = {
        [&] { return FileSystemReads::readWholeFile (path, 1024); },
        [&] { return FileSystemReads::readStart (path, 4); },
        [&]
        {
            const FileSystemReads::OpenedFile opened (path);
            EXPECT_EQ (opened.getDescriptor() < 0, ! opened.getRefusal().wasRead());
            return opened.getRefusal();
        },
    };

    for (const auto& c : cases)
    {
        for (size_t reader = 0; reader < std::size (readers); ++reader)
        {
            SCOPED_TRACE (std::string (c.refusal) + ", reader " + std::to_string (reader));
            ASSERT_TRUE (file.replaceWithText ("<KORVEL/>"));
            const testing_support::SwappedAfterTheLook swapped (path, c.becomes);

            // A reader that waits for the pipe's writer gets one, and comes back: the wait is what fails.
            WaitWatch watch ((pid_t)::gettid(),
                             [&]
                             {
                                 if (const int writer = ::open (path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                                     writer >= 0)
                                     ::close (writer);
                             });
            const auto read = readers[reader]();
            EXPECT_FALSE (watch.finish()) << "the open waited for a writer";
            EXPECT_FALSE (read.wasRead());
            EXPECT_EQ (read.refusal, c.refusal);
            file.deleteFile();
        }
    }
}

TEST (FileSystemReads, AFileWhoseOpenWouldWaitForAnotherProgramIsRefusedAtOnce)
{
    // Another program's lease on a regular file holds every open of it until it lets go, up to the system's
    // lease-break time (45 s by default).
    testing_support::TemporaryFolder folder;
    const auto file = folder.getChildFile ("Show.korvel");
    ASSERT_TRUE (file.replaceWithText ("<KORVEL/>"));
    const auto path = file.getFullPathName().toStdString();

    // The holder is told of each open by a signal, which is of no use here.
    const auto previous = std::signal (SIGIO, SIG_IGN);
    const int holder = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (holder, 0);

    if (::fcntl (holder, F_SETLEASE, F_WRLCK) != 0)
    {
        ::close (holder);
        std::signal (SIGIO, previous);
        GTEST_SKIP() << "the file system gives no leases here: " << std::strerror (errno);
    }

    const std::function<FileSystemReads::WholeFile()> readers[] = {
        [&] { return FileSystemReads::readWholeFile (path); },
        [&] { return FileSystemReads::readStart (path, 4); },
        [&] { return FileSystemReads::OpenedFile (path).getRefusal(); },
    };

    for (size_t reader = 0; reader < std::size (readers); ++reader)
    {
        SCOPED_TRACE ("reader " + std::to_string (reader));

        // A reader that waits for the holder is let go, and comes back: the wait is what fails.
        WaitWatch watch ((pid_t)::gettid(), [holder] { ::fcntl (holder, F_SETLEASE, F_UNLCK); });
        const auto read = readers[reader]();
        EXPECT_FALSE (watch.finish()) << "the open waited for the lease's holder";
        EXPECT_FALSE (read.wasRead());
        EXPECT_FALSE (read.missing);
        EXPECT_EQ (read.refusal, "another program holds it; try again in a moment");

        // The holder took note of the open and lets go: the next reader finds the lease again.
        ::fcntl (holder, F_SETLEASE, F_UNLCK);
        ASSERT_EQ (::fcntl (holder, F_SETLEASE, F_WRLCK), 0) << std::strerror (errno);
    }

    ::close (holder);
    std::signal (SIGIO, previous);
}
