#pragma once

#include <juce_core/juce_core.h>

/** What a bounded count of a folder's files found. */
struct FolderSize
{
    juce::int64 bytes = 0;
    bool complete = true; // false: the count stopped at its limit, and there is more than the bytes say

    /**
        Adds up the sizes of the files below the folder, through its subfolders
        but never through a symbolic link (a link counts nothing: what it names
        may be anywhere, itself included), looking at no more than maxEntries
        entries, so that the count ends soon whatever the folder holds. A
        missing or unreadable folder or entry counts nothing. Any thread.
    */
    static FolderSize measure (const juce::File& folder, int maxEntries);
};
