#include "platform/FileSystemReads.h"

#include "platform/RuleChecks.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystemReads
{
namespace
{
// Read a piece at a time, so that a slow disk shows that it gives them.
constexpr size_t pieceBytes = 256 << 10;

// A test's hook between the look at a file and its open.
std::atomic<void (*) (const std::string&)> lookedAtHook { nullptr }; // process-wide: a file is the process's
std::atomic<void (*) (const std::string&)> openedHook { nullptr };   // as above

/** What a file that is not a regular one is, as the user knows it. */
juce::String describeKind (mode_t mode)
{
    if (S_ISDIR (mode))
        return "it is a folder, not a file";

    const char* kind = S_ISFIFO (mode)                    ? "a named pipe"
                       : S_ISCHR (mode) || S_ISBLK (mode) ? "a device"
                       : S_ISSOCK (mode)                  ? "a socket"
                                                          : "not a file";

    return juce::String ("it is not a regular file (") + kind + ")";
}

juce::String describeLimit (size_t limit)
{
    constexpr size_t megabyte = 1024 * 1024;
    const auto size = limit % megabyte == 0 ? juce::String (limit / megabyte) + " MB" : juce::String (limit) + " bytes";
    return "it is larger than " + size + ", the most Korvel reads of a file";
}

/** Why the system refused, for the open or read of a file that is there. */
WholeFile refusedFor (int error, const char* step)
{
    WholeFile refused;

    if (error == ENOENT || error == ENOTDIR)
    {
        refused.missing = true;
        refused.refusal = "there is no file at that path";
    }
    else if (error == EACCES || error == EPERM)
    {
        refused.refusal = "there is no permission to read it";
    }
    else if (error == ELOOP)
    {
        refused.refusal = "its links lead round in a circle";
    }
    else if (error == EWOULDBLOCK)
    {
        // A lease another program holds: its open would wait until that program lets go.
        refused.refusal = "another program holds it; try again in a moment";
    }
    else
    {
        refused.refusal = juce::String ("it cannot be ") + step + " (" + juce::String (std::strerror (error)) + ")";
    }

    return refused;
}

WholeFile refusedAs (juce::String why)
{
    WholeFile refused;
    refused.refusal = std::move (why);
    return refused;
}

/** lookAt, with what the system said of the file. */
WholeFile lookAt (const std::string& path, size_t limit, struct stat& status)
{
    // Every read, open and look goes through here first.
    KORVEL_ASSERT_OFF_MESSAGE_THREAD;

    if (path.empty())
        return refusedFor (ENOENT, "opened");

    if (::stat (path.c_str(), &status) != 0)
        return refusedFor (errno, "opened");

    if (! S_ISREG (status.st_mode))
        return refusedAs (describeKind (status.st_mode));

    if ((unsigned long long) status.st_size > limit)
        return refusedAs (describeLimit (limit));

    if (auto* hook = lookedAtHook.load())
        hook (path);

    return {};
}

/**
    Opens the regular file at the path for reading, without waiting, or says
    why not; the descriptor, or -1. What was opened is what is looked at
    last: the file at the path may have changed since the first look.
*/
int openRegularFile (const std::string& path, size_t limit, struct stat& status, WholeFile& refused)
{
    // Looked at before it is opened: opening a device may do something (rewind a tape, reset a board).
    if (refused = lookAt (path, limit, status); ! refused.wasRead())
        return -1;

    // Not blocking: what was a file a moment ago may be a named pipe now, whose open would wait for a writer.
    int fd = -1;

    do
        fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);

    if (fd < 0)
    {
        refused = refusedFor (errno, "opened");
        return -1;
    }

    if (::fstat (fd, &status) != 0)
        refused = refusedFor (errno, "read");
    else if (! S_ISREG (status.st_mode))
        refused = refusedAs (describeKind (status.st_mode));

    if (! refused.wasRead())
    {
        ::close (fd);
        return -1;
    }

    if (auto* hook = openedHook.load())
        hook (path);

    return fd;
}

/** Reads what the descriptor holds, at most limit bytes, into the file's bytes; refused past them when asked. */
void readUpTo (int fd, const struct stat& status, size_t limit, bool refuseMore, WholeFile& read,
               FileProgress* progress = nullptr)
{
    // One byte past the limit tells a file that grew beyond it, without holding more.
    size_t total = 0;
    const size_t most = refuseMore ? limit + 1 : limit;

    while (read.wasRead() && total < most)
    {
        if (total == read.bytes.getSize())
        {
            const auto expected = (size_t) std::max<off_t> (status.st_size, 0) + 1;
            read.bytes.setSize (std::min (most, std::max ({ expected, total * 2, (size_t) 65536 })));
        }

        // A piece at a time, so that a slow disk shows that it gives them.
        const auto got = ::read (fd, static_cast<char*> (read.bytes.getData()) + total,
                                 std::min (read.bytes.getSize() - total, pieceBytes));

        if (got > 0)
        {
            total += (size_t) got;

            if (progress != nullptr)
                progress->bytes += got;
        }
        else if (got == 0)
            break;
        else if (errno != EINTR)
            read = refusedFor (errno, "read");
    }

    if (read.wasRead() && refuseMore && total > limit)
        read = refusedAs (describeLimit (limit));

    if (read.wasRead())
        read.bytes.setSize (total);
}
} // namespace

WholeFile lookAt (const std::string& path, size_t limit)
{
    struct stat status = {};
    return lookAt (path, limit, status);
}

WholeFile readWholeFile (const std::string& path, size_t limit, FileProgress* progress)
{
    struct stat status = {};
    WholeFile read;
    const auto fd = openRegularFile (path, limit, status, read);

    if (fd < 0)
        return read;

    if (progress != nullptr)
        progress->total = (juce::int64) status.st_size;

    readUpTo (fd, status, limit, true, read, progress);
    ::close (fd);
    return read;
}

WholeFile readStart (const std::string& path, size_t count)
{
    struct stat status = {};
    WholeFile read;
    const auto fd = openRegularFile (path, std::numeric_limits<size_t>::max(), status, read);

    if (fd < 0)
        return read;

    status.st_size = std::min<off_t> (status.st_size, (off_t) count);
    readUpTo (fd, status, count, false, read);
    ::close (fd);
    return read;
}

OpenedFile::OpenedFile (const std::string& path)
{
    struct stat status = {};
    descriptor = openRegularFile (path, std::numeric_limits<size_t>::max(), status, refused);
}

OpenedFile::~OpenedFile()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

void onLookedAt (void (*hook) (const std::string& path)) noexcept { lookedAtHook.store (hook); }

void onOpened (void (*hook) (const std::string& path)) noexcept { openedHook.store (hook); }

bool leadsTo (const std::string& path, int descriptor)
{
    struct stat atPath = {}, open = {};

    return ::stat (path.c_str(), &atPath) == 0 && ::fstat (descriptor, &open) == 0 && atPath.st_dev == open.st_dev &&
           atPath.st_ino == open.st_ino;
}

std::optional<std::string> currentPath (int descriptor, [[maybe_unused]] const std::string& openedBy)
{
#if defined(__linux__)
    char target[4096];
    const auto link = "/proc/self/fd/" + std::to_string (descriptor);
    const auto length = ::readlink (link.c_str(), target, sizeof (target));

    if (length <= 0 || (size_t) length >= sizeof (target))
        return std::nullopt;

    std::string path (target, (size_t) length);
#else
    auto path = openedBy;
#endif

    // A deleted file's name reads "… (deleted)", which leads to nothing, or to another file.
    if (! leadsTo (path, descriptor))
        return std::nullopt;

    return path;
}

WholeFile readWholeFile (const juce::File& file, size_t limit, FileProgress* progress)
{
    return readWholeFile (file.getFullPathName().toStdString(), limit, progress);
}
} // namespace FileSystemReads
