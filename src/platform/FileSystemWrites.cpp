#include "platform/FileSystemWrites.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystemWrites
{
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

int writeNewFile (const juce::File& file, const void* data, size_t numBytes)
{
    const auto path = file.getFullPathName();
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

    if (fd < 0)
        return errno;

    int error = 0;
    auto* next = static_cast<const char*> (data);

    for (auto left = numBytes; left > 0 && error == 0;)
    {
        const auto written = ::write (fd, next, std::min (left, (size_t) 1 << 30));

        if (written > 0)
        {
            next += written;
            left -= (size_t) written;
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

    // A disk that takes the bytes into its cache may refuse them only here, when they must reach it.
    if (error == 0 && ::fsync (fd) != 0)
        error = errno;

    if (::close (fd) != 0 && error == 0 && errno != EINTR)
        error = errno;

    if (error != 0)
        ::unlink (path.toRawUTF8());

    return error;
}

int renameOver (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0 ? 0 : errno;
}
} // namespace FileSystemWrites
