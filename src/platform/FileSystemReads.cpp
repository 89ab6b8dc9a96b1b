#include "platform/FileSystemReads.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystemReads
{
namespace
{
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
    if (path.empty())
        return refusedFor (ENOENT, "opened");

    if (::stat (path.c_str(), &status) != 0)
        return refusedFor (errno, "opened");

    if (! S_ISREG (status.st_mode))
        return refusedAs (describeKind (status.st_mode));

    if ((unsigned long long) status.st_size > limit)
        return refusedAs (describeLimit (limit));

    return {};
}
} // namespace

WholeFile lookAt (const std::string& path, size_t limit)
{
    struct stat status = {};
    return lookAt (path, limit, status);
}

WholeFile readWholeFile (const std::string& path, size_t limit)
{
    // Looked at before it is opened: opening a device may do something (rewind a tape, reset a board).
    struct stat status = {};

    if (auto refused = lookAt (path, limit, status); ! refused.wasRead())
        return refused;

    // Not blocking: what was a file a moment ago may be a named pipe now, whose open would wait for a writer.
    int fd = -1;

    do
        fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);

    if (fd < 0)
        return refusedFor (errno, "opened");

    WholeFile read;

    // What was opened is what is read: it is looked at again.
    if (::fstat (fd, &status) != 0)
        read = refusedFor (errno, "read");
    else if (! S_ISREG (status.st_mode))
        read = refusedAs (describeKind (status.st_mode));

    // One byte past the limit tells a file that grew beyond it, without holding more.
    size_t total = 0;
    const size_t most = limit + 1;

    while (read.wasRead())
    {
        if (total == read.bytes.getSize())
        {
            if (total >= most)
            {
                read = refusedAs (describeLimit (limit));
                break;
            }

            const auto expected = (size_t) std::max<off_t> (status.st_size, 0) + 1;
            read.bytes.setSize (std::min (most, std::max ({ expected, total * 2, (size_t) 65536 })));
        }

        const auto got = ::read (fd, static_cast<char*> (read.bytes.getData()) + total, read.bytes.getSize() - total);

        if (got > 0)
            total += (size_t) got;
        else if (got == 0)
            break;
        else if (errno != EINTR)
            read = refusedFor (errno, "read");
    }

    ::close (fd);

    if (read.wasRead())
        read.bytes.setSize (total);

    return read;
}

WholeFile readWholeFile (const juce::File& file, size_t limit)
{
    return readWholeFile (file.getFullPathName().toStdString(), limit);
}
} // namespace FileSystemReads
