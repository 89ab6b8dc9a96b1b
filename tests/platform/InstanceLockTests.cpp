#include "platform/InstanceLock.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::ScopedEnvironment;

namespace
{
/** What a running copy was handed, as it arrives on the lock's thread. */
class Received
{
public:
    std::function<void (const juce::String&)> receiver()
    {
        return [this] (const juce::String& commandLine)
        {
            const std::lock_guard guard (lock);
            lines.add (commandLine);
            arrived.notify_all();
        };
    }

    /** Waits until this many have come; what came by then. */
    juce::StringArray waitFor (int count)
    {
        std::unique_lock guard (lock);
        arrived.wait_for (guard, std::chrono::seconds (10), [&] { return lines.size() >= count; });
        return lines;
    }

private:
    std::mutex lock;
    std::condition_variable arrived;
    juce::StringArray lines;
};

int modeOf (const juce::File& folder)
{
    struct stat info
    {
    };
    ::stat (folder.getFullPathName().toRawUTF8(), &info);
    return (int) (info.st_mode & 0777);
}
} // namespace

TEST (InstanceLock, ALaterStartFindsTheLockHeldAndHandsItsCommandLineToTheRunningCopy)
{
    testing_support::TemporaryFolder runtime;
    InstanceLock running (runtime.get(), "Korvel");
    ASSERT_FALSE (running.isHeldElsewhere());

    // Handed over before the running copy takes them: they wait, in order, for its receiver.
    const juce::String project = "\"" + runtime.getChildFile ("My Song.korvel").getFullPathName() + "\"";
    {
        InstanceLock later (runtime.get(), "Korvel");
        ASSERT_TRUE (later.isHeldElsewhere());
        EXPECT_TRUE (later.handOver (project));
        EXPECT_TRUE (later.handOver ({}));
    }

    Received received;
    running.setReceiver (received.receiver());
    const auto first = received.waitFor (2);
    ASSERT_EQ (first.size(), 2);
    EXPECT_EQ (first[0], project);
    EXPECT_EQ (first[1], juce::String());

    // Once it listens, each start's line reaches it as it comes, whatever its characters.
    const juce::String unicode = juce::String::fromUTF8 ("/home/s\xc3\xa9verine/Lied \xe2\x99\xab.korvel");
    InstanceLock third (runtime.get(), "Korvel");
    ASSERT_TRUE (third.isHeldElsewhere());
    EXPECT_TRUE (third.handOver (unicode));
    EXPECT_EQ (received.waitFor (3)[2], unicode);
}

TEST (InstanceLock, EachRuntimeFolderHasACopyOfItsOwnAndTheLockIsFreeOnceTheCopyEnds)
{
    testing_support::TemporaryFolder first, second;
    auto a = std::make_unique<InstanceLock> (first.get(), "Korvel");
    InstanceLock b (second.get(), "Korvel");
    EXPECT_FALSE (a->isHeldElsewhere());
    EXPECT_FALSE (b.isHeldElsewhere());

    // A copy that ended, however it ended, leaves the lock free; a socket it left behind is no obstacle.
    a.reset();
    ASSERT_TRUE (first.getChildFile ("Korvel.socket").replaceWithText ("left behind"));
    InstanceLock next (first.get(), "Korvel");
    ASSERT_FALSE (next.isHeldElsewhere());

    Received received;
    next.setReceiver (received.receiver());
    InstanceLock later (first.get(), "Korvel");
    ASSERT_TRUE (later.isHeldElsewhere());
    EXPECT_TRUE (later.handOver ("/tmp/x.korvel"));
    EXPECT_EQ (received.waitFor (1)[0], "/tmp/x.korvel");
}

TEST (InstanceLock, AHandOverThatNobodyTakesFailsAfterItsTime)
{
    testing_support::TemporaryFolder runtime;

    // A copy that holds the lock but does not listen (yet): still starting, or hung.
    const auto lockFile = runtime.getChildFile ("Korvel.lock").getFullPathName();
    const auto fd = ::open (lockFile.toRawUTF8(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::flock (fd, LOCK_EX | LOCK_NB), 0);

    InstanceLock later (runtime.get(), "Korvel");
    EXPECT_TRUE (later.isHeldElsewhere());
    EXPECT_FALSE (later.handOver ("/tmp/x.korvel", 300));
    ::close (fd);
}

TEST (InstanceLock, TheRuntimeFolderIsTheUsersOwnOrAPrivateFolderOfTheProgram)
{
    testing_support::TemporaryFolder base;
    const auto privateFolder = base.getChildFile ("run-private");
    const auto sharedFolder = base.getChildFile ("run-shared");
    ASSERT_EQ (::mkdir (privateFolder.getFullPathName().toRawUTF8(), 0700), 0);
    ASSERT_EQ (::mkdir (sharedFolder.getFullPathName().toRawUTF8(), 0777), 0);
    ASSERT_EQ (::chmod (sharedFolder.getFullPathName().toRawUTF8(), 0777), 0);

    const auto temporary = base.getChildFile ("tmp");
    ASSERT_TRUE (temporary.createDirectory());
    const ScopedEnvironment tmpdir ("TMPDIR", temporary.getFullPathName().toStdString());
    const auto fallback = temporary.getChildFile ("korvel-" + juce::String ((int) ::geteuid()));

    const struct
    {
        std::optional<std::string> xdgRuntimeDir;
        juce::File expected;
    } cases[] = {
        { privateFolder.getFullPathName().toStdString(), privateFolder },
        { sharedFolder.getFullPathName().toStdString(), fallback }, // others could open it
        { "relative/run", fallback },
        { base.getChildFile ("missing").getFullPathName().toStdString(), fallback },
        { std::nullopt, fallback },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xdgRuntimeDir.value_or ("unset"));
        const ScopedEnvironment xdg ("XDG_RUNTIME_DIR", c.xdgRuntimeDir);
        EXPECT_EQ (InstanceLock::getRuntimeFolder(), c.expected);
    }

    EXPECT_EQ (modeOf (fallback), 0700);

    // A folder of that name that others may open is never used: it could be anyone's.
    ASSERT_EQ (::chmod (fallback.getFullPathName().toRawUTF8(), 0755), 0);
    const ScopedEnvironment xdg ("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ (InstanceLock::getRuntimeFolder(), juce::File());

    // Without a runtime folder there is no lock to find held: the program runs unguarded.
    InstanceLock unguarded (juce::File(), "Korvel");
    EXPECT_FALSE (unguarded.isHeldElsewhere());
}
