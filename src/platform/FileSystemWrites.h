#pragma once

#include "platform/FileProgress.h"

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
    The file a write to this one lands in: the file itself, or, when it is a
    symbolic link or a chain of them, the file the last one names, whether it
    exists or not (a link's relative path is taken from the link's folder).
    Replacing that file, not the link, keeps the link a link. ELOOP for a
    chain that does not end.
*/
int findLinkedFile (const juce::File& file, juce::File& linked);

/**
    Makes the file, which must not exist yet, and writes every byte into it and
    through to the disk. A file that could not be written whole is deleted again.
    When the file is to replace another that exists, it takes that one's mode
    and, as far as the system lets it, its owner; and it is not made at all
    (EACCES) when the user may not write the file it is to replace, as the
    system would refuse a write into that file itself. How far it has come
    is kept in progress, when given (the bytes handed to the system); told to
    stop there, it ends at its next piece (ECANCELED, the file deleted).
*/
int writeNewFile (const juce::File& file, const void* data, size_t numBytes, const juce::File& replacing = {},
                  FileProgress* progress = nullptr);

/**
    How many bytes writeNewFile has handed to the system so far, on any
    thread: a write that still adds to it is slow, not stalled. Any thread.
*/
juce::int64 getBytesWritten() noexcept;

/**
    The longest name, in bytes, that the file system of the folder takes for a
    file in it (asked of the nearest folder above that exists, when the folder
    does not yet); 255, as most file systems take, when the system does not say.
*/
size_t maxNameBytes (const juce::File& folder);

/** Gives the file the other's name, replacing the file of that name in one step. */
int renameOver (const juce::File& from, const juce::File& to);
} // namespace FileSystemWrites
