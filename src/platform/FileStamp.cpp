/*
 * Condenses one stat of a path into plain values, so that two looks can be compared without
 * opening the file. A look ends as found, missing or failed, and a failed one compares as changed.
 */
#include "platform/FileStamp.h"

#include <cerrno>
#include <sys/stat.h>

FileStamp FileStamp::of (const juce::File& file)
{
    FileStamp stamp;
    struct stat status = {};

    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
    {
        const auto error = errno;

        if (error != ENOENT && error != ENOTDIR)
        {
            stamp.missing = false;
            stamp.error = error;
        }

        return stamp;
    }

    // Widened before multiplying, to count in 64 bits: 2 s and 5 ns give 2000000005.
    const auto nanoseconds = [] (const struct timespec& time)
    { return (juce::int64) time.tv_sec * 1000000000 + (juce::int64) time.tv_nsec; };

    stamp.missing = false;
    stamp.device = (juce::uint64) status.st_dev;
    stamp.inode = (juce::uint64) status.st_ino;
    stamp.size = (juce::int64) status.st_size;
    stamp.modifiedNs = nanoseconds (status.st_mtim);
    stamp.changedNs = nanoseconds (status.st_ctim);
    return stamp;
}

bool FileStamp::operator== (const FileStamp& other) const noexcept
{
    // A path that could not be looked at is like nothing else, not even itself looked at again.
    if (error != 0 || other.error != 0)
        return false;

    // Two missing stamps are equal, since their other fields keep the defaults.
    return missing == other.missing && device == other.device && inode == other.inode && size == other.size &&
           modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}
