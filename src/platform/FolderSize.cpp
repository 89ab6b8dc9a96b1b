/*
 * Walks the tree with a stack of paths instead of recursion, adding up the sizes of regular files
 * until the stack is empty or the entry limit, which covers the whole walk and not each folder, is
 * passed.
 */
#include "platform/FolderSize.h"

#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

FolderSize FolderSize::measure (const juce::File& folder, int maxEntries)
{
    FolderSize size;
    std::vector<std::string> folders { folder.getFullPathName().toRawUTF8() };
    int entries = 0;

    while (! folders.empty())
    {
        const auto path = std::move (folders.back());
        folders.pop_back();
        auto* dir = ::opendir (path.c_str());

        if (dir == nullptr)
            continue;

        while (auto* entry = ::readdir (dir))
        {
            const std::string name (entry->d_name);

            if (name == "." || name == "..")
                continue;

            // Counted before the entry is looked at, so links and unreadable entries use up the
            // limit too: with maxEntries 2, two entries leave complete true and a third ends the
            // count.
            if (++entries > maxEntries)
            {
                size.complete = false;
                ::closedir (dir);
                return size;
            }

            const auto child = path + "/" + name;
            struct stat info
            {
            };

            if (::lstat (child.c_str(), &info) != 0)
                continue;

            if (S_ISDIR (info.st_mode))
                folders.push_back (child);
            else if (S_ISREG (info.st_mode))
                size.bytes += (juce::int64) info.st_size;
        }

        ::closedir (dir);
    }

    return size;
}
