#pragma once

#include "support/OwnMountNamespace.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testing_support
{
/**
    A small disk of the test's own: a memory file system of 64 KB mounted on a
    folder, which the test can fill to the last byte or make read-only, so that
    a write there meets the system's own "no space left" or "read-only file
    system". The calling thread first moves into a mount namespace of its own,
    so the disk is seen by it and by the threads and processes it starts
    afterwards, and by nothing else on the machine. Mounting needs the right to
    (root, as the test runs have it); isActive says whether the disk is there.
*/
class ScopedSmallDisk
{
public:
    explicit ScopedSmallDisk (const juce::File& folderToMountOn) : folder (folderToMountOn)
    {
        folder.createDirectory();
        active = enterOwnMountNamespace() &&
                 ::mount ("korvel-test-disk", path(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0;
    }

    ~ScopedSmallDisk()
    {
        if (active)
            ::umount2 (path(), MNT_DETACH);
    }

    bool isActive() const noexcept { return active; }

    const juce::File& getFolder() const noexcept { return folder; }

    /** Fills the disk with one file until not one more byte fits; whether it is full. */
    bool fill()
    {
        const int fd = ::open (folder.getChildFile ("filler").getFullPathName().toRawUTF8(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

        if (fd < 0)
            return false;

        char block[4096] = {};

        while (::write (fd, block, sizeof (block)) > 0) {}

        while (::write (fd, block, 1) > 0) {}

        const bool full = errno == ENOSPC;
        ::close (fd);
        return full;
    }

    /** Mounts the disk again read-only: nothing below it can be written or made from now on. */
    bool makeReadOnly()
    {
        return ::mount (nullptr, path(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }

private:
    const char* path() const { return folder.getFullPathName().toRawUTF8(); }

    juce::File folder;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedSmallDisk)
};
} // namespace testing_support
