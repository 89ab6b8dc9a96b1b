#include "platform/FileSystemWrites.h"

#include "platform/RuleChecks.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::atomic<juce::int64> bytesWritten { 0 }; // process-wide: the end waits on every write of the process

// Written a piece at a time, so that a slow disk shows that it takes them: a share that takes 100 KB a second
// still moves a piece within the few seconds that count as silence.
constexpr size_t pieceBytes = 256 << 10;
} // namespace

namespace FileSystemWrites
{
juce::int64 getBytesWritten() noexcept { return bytesWritten.load(); }

int createFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return 0;

    const auto parent = folder.getParentDirectory();

    if (parent != folder)
        if (const auto error = createFolder (parent); error != 0)
            return error;

    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0)
        return 0;

    const auto error = errno;

    // Made meanwhile by someone else, or a file standing where the folder should be.
    if (error == EEXIST)
        return folder.isDirectory() ? 0 : ENOTDIR;

    return error;
}

int findLinkedFile (const juce::File& file, juce::File& linked)
{
    // As many links in a chain as the system itself follows.
    constexpr int maxLinks = 40;
    std::string path (file.getFullPathName().toRawUTF8());
    int links = 0;

    for (struct stat info {}; ::lstat (path.c_str(), &info) == 0 && S_ISLNK (info.st_mode); ++links)
    {
        if (links == maxLinks)
            return ELOOP;

        char named[PATH_MAX];
        const auto length = ::readlink (path.c_str(), named, sizeof (named));

        if (length < 0)
            return errno;

        if (length == 0 || (size_t) length == sizeof (named))
            return length == 0 ? ENOENT : ENAMETOOLONG;

        const std::string target (named, (size_t) length);
        path = target.front() == '/' ? target : path.substr (0, path.rfind ('/') + 1) + target;
    }

    if (links == 0)
    {
        linked = file;
        return 0;
    }

    // The folder as the system finds it: a name such as "../Synced" read as text alone could lead elsewhere when a
    // folder on the way is itself a link.
    const auto slash = path.rfind ('/');
    const auto name = path.substr (slash + 1);
    const auto folder =
        name.empty() || name == "." || name == ".." ? path : path.substr (0, std::max<size_t> (slash, 1));
    char real[PATH_MAX];

    if (::realpath (folder.c_str(), real) == nullptr)
        return errno;

    const std::string found =
        folder == path ? std::string (real) : std::string (real) + (real[1] != 0 ? "/" : "") + name;
    linked = juce::File (juce::String::fromUTF8 (found.c_str()));
    return 0;
}

int writeNewFile (const juce::File& file, const void* data, size_t numBytes, const juce::File& replacing,
                  FileProgress* progress)
{
    KORVEL_ASSERT_OFF_MESSAGE_THREAD;

    struct stat earlier = {};
    const bool replaces = replacing != juce::File() && ::stat (replacing.getFullPathName().toRawUTF8(), &earlier) == 0;

    if (replaces && ::faccessat (AT_FDCWD, replacing.getFullPathName().toRawUTF8(), W_OK, AT_EACCESS) != 0)
        return errno;

    // Readable by none but the user while it is written, when it is to take the mode of a file it replaces.
    const auto path = file.getFullPathName();
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : 0644);

    if (fd < 0)
        return errno;

    int error = 0;
    auto* next = static_cast<const char*> (data);

    for (auto left = numBytes; left > 0 && error == 0;)
    {
        if (progress != nullptr && progress->stop.load())
        {
            error = ECANCELED;
            break;
        }

        const auto written = ::write (fd, next, std::min (left, pieceBytes));

        if (written > 0)
        {
            next += written;
            left -= (size_t) written;
            bytesWritten.fetch_add (written);

            if (progress != nullptr)
                progress->bytes += written;
        }
        else if (written == 0)
        {
            error = ENOSPC; // nothing taken and no reason given: the disk has no room
        }
        else if (errno != EINTR)
        {
            error = errno;
        }
    }

    if (replaces && error == 0)
    {
        if (earlier.st_uid != ::geteuid() || earlier.st_gid != ::getegid())
        {
            // Only the system's administrator may give a file away: anyone else's new file stays their own.
            [[maybe_unused]] const auto givenAway = ::fchown (fd, earlier.st_uid, earlier.st_gid);
        }

        // After the owner, which takes the set-user bits away.
        if (::fchmod (fd, earlier.st_mode & 07777) != 0)
            error = errno;
    }

    // A disk that takes the bytes into its cache may refuse them only here, when they must reach it.
    if (error == 0 && ::fsync (fd) != 0)
        error = errno;

    if (::close (fd) != 0 && error == 0 && errno != EINTR)
        error = errno;

    if (error != 0)
        ::unlink (path.toRawUTF8());

    return error;
}

size_t maxNameBytes (const juce::File& folder)
{
    constexpr size_t usual = 255;
    auto existing = folder;

    while (! existing.isDirectory() && existing.getParentDirectory() != existing)
        existing = existing.getParentDirectory();

    const auto most = ::pathconf (existing.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    return most > 0 ? (size_t) most : usual;
}

int renameOver (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0 ? 0 : errno;
}
} // namespace FileSystemWrites
