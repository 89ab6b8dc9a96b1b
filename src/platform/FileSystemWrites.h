#pragma once

#include <juce_core/juce_core.h>

/**
    Writes through the system's own calls, for callers that must tell the user
    why a write failed: each returns 0, or the system's error number (an errno
    value) of the step that failed. Any thread.
*/
namespace FileSystemWrites
{
/** Makes the folder, with any folders missing above it; 0 when it is there already. */
int createFolder (const juce::File& folder);

/**
    Makes the file, which must not exist yet, and writes every byte into it and
    through to the disk. A file that could not be written whole is deleted again.
*/
int writeNewFile (const juce::File& file, const void* data, size_t numBytes);

/** Gives the file the other's name, replacing the file of that name in one step. */
int renameOver (const juce::File& from, const juce::File& to);
} // namespace FileSystemWrites
