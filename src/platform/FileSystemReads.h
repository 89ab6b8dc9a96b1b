#pragma once

#include "platform/FileProgress.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>

/**
    Reads the files that come from outside (a project, a preset, its
    attachments, the settings, posture data, a firmware image, a document to
    open, a plug-in) through the system's own calls, so that a path naming
    something that never ends or never answers cannot hold up or fill the
    program: links are followed, and only a regular file no larger than
    maxFileBytes is read whole. No open waits (for a named pipe's writer, or
    another program's lease), a device is never opened, and a file that grows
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
        reads", "there is no permission to read it", "another program holds
        it; try again in a moment").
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

/**
    Reads the file named by the system's bytes (which need not be UTF-8), at
    most limit bytes of it; how far it has come is kept in progress, when
    given (its size once looked at, and the bytes read).
*/
WholeFile readWholeFile (const std::string& path, size_t limit = maxFileBytes, FileProgress* progress = nullptr);

/** As above, for a file the framework names. */
WholeFile readWholeFile (const juce::File& file, size_t limit = maxFileBytes, FileProgress* progress = nullptr);

/**
    The first bytes of a regular file, at most count of them, whatever its
    size (what kind of file it is); refused as readWholeFile refuses.
*/
WholeFile readStart (const std::string& path, size_t count);

/**
    A regular file opened for reading after the same checks, for a reader that
    takes a descriptor, or that hands the file on by its path and must know it
    still leads to the file checked (the loader of plug-ins, the desktop's
    opener), whatever its size; closed when it goes.
*/
class OpenedFile
{
public:
    explicit OpenedFile (const std::string& path);
    ~OpenedFile();

    /** The open file's descriptor; -1 when it was refused. */
    int getDescriptor() const noexcept { return descriptor; }

    /** Why it was refused; wasRead() when it is open. */
    const WholeFile& getRefusal() const noexcept { return refused; }

    /** Hands the descriptor over, to stay open when this goes; -1 when it was refused. */
    int release() noexcept { return std::exchange (descriptor, -1); }

private:
    int descriptor = -1;
    WholeFile refused;

    OpenedFile (const OpenedFile&) = delete;
    OpenedFile& operator= (const OpenedFile&) = delete;
};

/**
    Called with the path of each file that passed its look (lookAt, or the
    look before a read), before anything opens it, on the thread that looked:
    a test makes it another kind of file there. nullptr, as the program has
    it, calls nothing. Any thread.
*/
void onLookedAt (void (*hook) (const std::string& path)) noexcept;

/**
    Called with the path of each file opened after its checks, once they
    passed, on the thread that opened it: a test makes the path lead to
    something else there, as another program may while what opened it still
    works with the path (hands it on, loads it). nullptr, as the program has
    it, calls nothing. Any thread.
*/
void onOpened (void (*hook) (const std::string& path)) noexcept;

/** Whether the path leads, now, to the file open on the descriptor (the same device and inode). */
bool leadsTo (const std::string& path, int descriptor);

/**
    The path the system knows the file open on the descriptor by now, with no
    link on the way, once that path is seen to lead to it; nothing when the
    file was moved out of every folder or deleted. Where the system cannot
    tell, the path it was opened by, when that still leads to it.
*/
std::optional<std::string> currentPath (int descriptor, const std::string& openedBy);
} // namespace FileSystemReads
