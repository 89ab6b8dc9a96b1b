/*
 * Marks a temporary folder as in use by an flock on an open descriptor of the folder itself, and
 * clears away folders whose lock can be taken. Making and cleaning both go through openAndLock, so
 * they exclude each other across processes with no state shared in memory. Each side checks again
 * after locking, because the folder may have gone or changed between the step that found its path
 * and the lock.
 */
#include "platform/HeldTemporaryFolder.h"

#include "platform/PrivateTemporaryFolder.h"

#include <iostream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::File parentOrTemporary (const juce::File& parent)
{
    return parent != juce::File() ? parent : juce::File::getSpecialLocation (juce::File::tempDirectory);
}

/** The folder opened without following a link and locked, or -1 when it is held elsewhere or cannot be. */
int openAndLock (const std::string& path)
{
    // The lock belongs to the open file description, which a child process shares: without
    // O_CLOEXEC, a program started from here could keep the folder held after this process has
    // ended.
    const auto fd = ::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

    if (fd < 0)
        return -1;

    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        return -1;
    }

    return fd;
}
} // namespace

HeldTemporaryFolder::HeldTemporaryFolder (juce::String namePrefix, juce::File parentFolder)
    : prefix (std::move (namePrefix)),
      parent (std::move (parentFolder))
{
}

HeldTemporaryFolder::~HeldTemporaryFolder() { letGo(); }

void HeldTemporaryFolder::letGo()
{
    // Closing the descriptor is what releases the lock; the folder itself stays on disk for
    // removeLeftBehind to find.
    if (lockFd >= 0)
        ::close (lockFd);

    lockFd = -1;
    folder = juce::File();
}

juce::File HeldTemporaryFolder::getFolder()
{
    if (lockFd >= 0 && folder.isDirectory())
        return folder;

    letGo();

    // A start that cleans up may take a new folder's lock before its maker does, and remove it: another is made.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto made = createPrivateTemporaryFolder (prefix, parentOrTemporary (parent));

        if (made == juce::File())
            return {};

        const auto fd = openAndLock (made.getFullPathName().toStdString());
        struct stat info
        {
        };

        // A folder removed between its making and its lock can still be open here, but with a link
        // count of 0: the lock would then hold something no path leads to.
        if (fd >= 0 && ::fstat (fd, &info) == 0 && info.st_nlink > 0)
        {
            lockFd = fd;
            folder = made;
            return folder;
        }

        if (fd >= 0)
            ::close (fd);
    }

    std::cerr << "Korvel: no folder of this run's own could be kept in " << parentOrTemporary (parent).getFullPathName()
              << "." << std::endl;
    return {};
}

int HeldTemporaryFolder::removeLeftBehind (const juce::String& namePrefix, const juce::File& parentFolder)
{
    const auto parentPath = parentOrTemporary (parentFolder).getFullPathName().toStdString();
    const auto wanted = namePrefix.toStdString();
    // The names are gathered before anything is deleted, so that the folder does not change while
    // readdir goes through it.
    juce::StringArray candidates;

    if (auto* dir = ::opendir (parentPath.c_str()))
    {
        while (auto* entry = ::readdir (dir))
        {
            const std::string name = entry->d_name;

            if (name.size() > wanted.size() && name.compare (0, wanted.size(), wanted) == 0)
                candidates.add (juce::String::fromUTF8 ((parentPath + "/" + name).c_str()));
        }

        ::closedir (dir);
    }

    int removed = 0;

    for (const auto& candidate : candidates)
    {
        const auto path = candidate.toStdString();
        struct stat seen
        {
        }, locked {};

        // Only a folder of this user's own (not a link to one), and only while no running program holds it.
        if (::lstat (path.c_str(), &seen) != 0 || ! S_ISDIR (seen.st_mode) || seen.st_uid != ::geteuid())
            continue;

        const auto fd = openAndLock (path);

        if (fd < 0)
            continue;

        // The path may have come to name another folder between lstat and open; device and inode
        // together show that the locked one is the one whose owner was checked. The lock is kept
        // until the deletion is over.
        if (::fstat (fd, &locked) == 0 && locked.st_ino == seen.st_ino && locked.st_dev == seen.st_dev)
        {
            if (juce::File (candidate).deleteRecursively (false))
                ++removed;
            else
                std::cerr << "Korvel: " << path << ", left by an earlier run, could not be removed." << std::endl;
        }

        ::close (fd);
    }

    return removed;
}
