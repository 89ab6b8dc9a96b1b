#pragma once

#include "platform/FileStamp.h"
#include "platform/FileSystemReads.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <string>

class Engine;

/** Whether a file pattern is one of the project files' ("*.korvel", or "*.krv" of older versions). */
bool isProjectPattern (const juce::String& pattern);

/**
    Reads an XML file into the tree (any element gives a tree of its type).
    With a project pattern, a KORVEL tree read makes the file the engine's
    open project's file and a recent file; anything else is only read.
    Returns whether a tree was read; a missing, unreadable or non-XML file
    changes nothing, and why is given the reason in words ("it is not a file").
    Bytes that are not text are read as U+FFFD, and the user is told so on
    screen, with the file's name (tellOfReplacedBytes).
*/
bool loadValueTreeFromXmlFile (Engine& engine, const juce::File& file, juce::ValueTree& tree,
                               const juce::String& pattern, juce::String* why = nullptr);

/** What a read of an outside file on its worker found: the file as looked at before it was read, and the read. */
struct OutsideFileRead
{
    FileStamp stamp;
    FileSystemReads::WholeFile read;
};

/** How long a read may take before a notice says which file is taking long, on which folder. */
constexpr int slowReadNoticeMs = 3000;

/**
    Reads a file the user or a remote request asked for (at most limit bytes
    of it) on its folder's worker (FileWork), so that a disk that stops
    answering holds up no window; onRead has what was found, on the message
    thread, unless the engine has gone by then. A read still underway after
    slowReadNoticeMs is said in a notice that does not take the keys
    (FileWorkNotice), until it ends. path:
    the system's bytes of the name, where the framework cannot name the file
    (empty: the file's own). With onlyLook the file is looked at, not read
    (FileSystemReads::lookAt). onRead may take the bytes read. Message thread.
*/
void readOutsideFile (Engine& engine, const juce::File& file, size_t limit,
                      std::function<void (OutsideFileRead&)> onRead, const std::string& path = {},
                      bool onlyLook = false);

/**
    As loadValueTreeFromXmlFile with the engine, for what readOutsideFile read of the file; the bytes read are let go
    once the tree is made of them, so that a large project is not held twice while what follows builds its model.
*/
bool loadValueTreeFromXmlRead (Engine& engine, const juce::File& file, OutsideFileRead& read, juce::ValueTree& tree,
                               const juce::String& pattern, juce::String* why = nullptr);

/**
    Reads a file that is no project, as the above does with a pattern that is
    not a project's, but tells nobody on screen: why is given the reason when
    nothing was read; where some of its bytes were not text (each stretch read
    as U+FFFD), notice (when given) is set to the sentence that tells the user
    so, naming the file; it is left as it was otherwise. A file larger than
    maxBytes is not read.
*/
bool loadValueTreeFromXmlFile (const juce::File& file, juce::ValueTree& tree, juce::String* why = nullptr,
                               juce::String* notice = nullptr, size_t maxBytes = FileSystemReads::maxFileBytes);

/** As the above, for the bytes of the file, read already (whose name the framework cannot reach, say). */
bool loadValueTreeFromXmlBytes (const void* data, size_t size, const juce::File& file, juce::ValueTree& tree,
                                juce::String* why = nullptr, juce::String* notice = nullptr);

/**
    Shows the notices of files read with bytes that were not text, in one
    alert, a moment later on the message thread (once what they were read for
    has its window); nothing when there are none.
*/
void tellOfReplacedBytes (Engine& engine, const juce::StringArray& notices);

/**
    Writes a tree as an XML file (declaration, lines wrapped at 60 characters,
    CR LF line ends), creating its folder. A failed or interrupted write never
    damages the file that was there. With markAsSaved the engine's open project counts as
    saved; a project file is offered to the recent files. A failure says why
    (describeWriteError's words).
*/
juce::Result writeValueTreeToXmlFile (Engine& engine, const juce::ValueTree& tree, const juce::File& file,
                                      bool markAsSaved);

/** Writes a file that is no project (not ".korvel" or ".krv"), as the above does without markAsSaved. */
juce::Result writeValueTreeToXmlFile (const juce::ValueTree& tree, const juce::File& file);

/**
    The bytes writeValueTreeToXmlFile writes for the tree, made without writing them; empty for an invalid tree. The
    document they are written from is let go afterwards, by the message loop.
*/
juce::MemoryBlock xmlFileBytesOf (const juce::ValueTree& tree);

/** How many bytes the file that writeValueTreeToXmlFile writes for the tree takes, counted without writing it. */
juce::int64 xmlFileSizeOf (const juce::ValueTree& tree);

/**
    As the above, but a failure is only returned, not also written to standard
    error: for a caller that tells of it itself, once for attempts that keep failing.
*/
juce::Result writeValueTreeToXmlFileSilently (const juce::ValueTree& tree, const juce::File& file);

/** What the user is told of a file that was not opened: "Korvel could not open "PATH": WHY." */
juce::String describeNotOpened (const juce::String& path, const juce::String& why);

/** Puts a project file (".korvel" or ".krv") at the front of the engine's recent files, unless it is an auto-save. */
void addToRecentFiles (Engine& engine, const juce::File& file);

/** The engine's open project's file name with its extension, or "Untitled Project". */
juce::String getProjectName (Engine& engine);

/** Where the file dialogs start: the folder of the engine's most recent file, or the user's documents folder. */
juce::File getDefaultProjectFolder (Engine& engine);
