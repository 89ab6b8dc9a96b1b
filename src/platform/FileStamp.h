#pragma once

#include <juce_core/juce_core.h>

/**
    What tells one version of a file from another without reading it: which
    file the path leads to (links followed), its size, and when its bytes and
    its entry last changed, as the system keeps them. A file replaced by a
    rename, written in place or deleted has another stamp. Any thread.
*/
struct FileStamp
{
    /** Nothing at the path (a dangling link counts as nothing), or the folder on the way is gone. */
    bool missing = true;

    /** The system's error number when the path could not be looked at for another reason; 0 otherwise. */
    int error = 0;

    juce::uint64 device = 0;
    juce::uint64 inode = 0;
    juce::int64 size = 0;
    juce::int64 modifiedNs = 0;
    juce::int64 changedNs = 0;

    /** The stamp of what is at the path now. */
    static FileStamp of (const juce::File& file);

    bool operator== (const FileStamp& other) const noexcept;
    bool operator!= (const FileStamp& other) const noexcept { return ! operator== (other); }
};
