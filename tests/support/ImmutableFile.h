#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testing_support
{
/**
    Makes a file immutable while this object exists, so that not even root can
    delete or change it, as a file the user may not delete would be.
    isActive() is false where the file system or the user's rights refuse it.
*/
class ImmutableFile
{
public:
    explicit ImmutableFile (const juce::File& f) : file (f) { active = setImmutable (true); }

    ~ImmutableFile()
    {
        if (active)
            setImmutable (false);
    }

    bool isActive() const noexcept { return active; }

private:
    bool setImmutable (bool on)
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);

        if (fd < 0)
            return false;

        int flags = 0;
        bool done = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close (fd);
        return done;
    }

    juce::File file;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE (ImmutableFile)
};
} // namespace testing_support
