#pragma once

#include <juce_core/juce_core.h>

#include <string>

/**
    Reads a whole file that came from outside (a project, a preset, its
    attachments, the settings, posture data) through the system's own calls,
    so that a path naming something that never ends or never answers cannot
    hold up or fill the program: links are followed, and only a regular file
    no larger than maxFileBytes is read. A named pipe is never waited on (its
    open does not block), a device is never opened, and a file that grows
    while it is read costs no more than the limit. Any thread.
*/
namespace FileSystemReads
{
/** The most a file is read of: far above any real project, preset or settings file. */
constexpr size_t maxFileBytes = 256 * 1024 * 1024;

/** What readWholeFile found. */
struct WholeFile
{
    /** Every byte of the file, when it was read. */
    juce::MemoryBlock bytes;

    /**
        Empty when the file was read whole; else why it was not, as a clause
        the user reads after "could not read FILE: " ("it is not a regular
        file (a named pipe)", "it is larger than 256 MB, the most Korvel
        reads", "there is no permission to read it").
    */
    juce::String refusal;

    /** Nothing is at the path (a dangling link counts as nothing): there was nothing to refuse. */
    bool missing = false;

    bool wasRead() const noexcept { return refusal.isEmpty(); }
};

/**
    What readWholeFile would refuse the file for, from what the system says of
    it (there, its kind, its size) without opening it; the bytes stay empty.
*/
WholeFile lookAt (const std::string& path, size_t limit = maxFileBytes);

/** Reads the file named by the system's bytes (which need not be UTF-8), at most limit bytes of it. */
WholeFile readWholeFile (const std::string& path, size_t limit = maxFileBytes);

/** As above, for a file the framework names. */
WholeFile readWholeFile (const juce::File& file, size_t limit = maxFileBytes);
} // namespace FileSystemReads
