#pragma once

#include "platform/FileStamp.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

class Engine;

/**
    The open and save dialogs of project and other tree files, and the
    question whether to save before another project is loaded. The dialogs
    and questions answer later, on the message thread, through the callback
    (FileChoosers and Alerts); so do the writes, which the file's worker
    makes (FileWork): the message thread only makes the bytes. A second save
    of a file whose first has not ended is not started, and said once. The
    project and the recent files are those of the engine handed in; a question
    or a write's answer acts on the project it was about, and a project is
    written only into its own file or one chosen for it. Message thread only.
*/
namespace ProjectFileDialogs
{
/**
    Asks for a file to open and reads it on its worker (readOutsideFile,
    loadValueTreeFromXmlRead); the tree read, or an invalid one, once read.
*/
void loadValueTreeWithDialog (Engine& engine, const juce::String& pattern,
                              std::function<void (juce::ValueTree loaded)> onDone);

/** Asks for a file to open as loadValueTreeWithDialog does, and only gives it (an empty File when dismissed). */
void chooseFileToOpen (Engine& engine, const juce::String& pattern,
                       std::function<void (const juce::File& chosen)> onDone);

/**
    As loadValueTreeWithDialog, and also tells which file was chosen: an empty
    File when the user dismissed the dialog, so that a cancel can pass in
    silence; and, when nothing was read of it, why (loadValueTreeFromXmlFile's words).
*/
void loadValueTreeWithDialog (
    Engine& engine, const juce::String& pattern,
    std::function<void (const juce::File& chosen, juce::ValueTree loaded, const juce::String& why)> onDone);

/**
    Asks where to save and writes the tree there. With "*.korvel" and the
    open project's tree, this is saveProjectAs: the file becomes the
    project's file and the project counts as saved, once it was written; any
    other tree or pattern (an exported device or arrangement) leaves the
    project's file and saved state as they were. A write that fails
    is said in an alert, with the file and why. Answers whether the file was
    written (false also when the dialog was dismissed).
*/
void saveValueTreeWithDialog (Engine& engine, const juce::ValueTree& tree, const juce::String& pattern,
                              std::function<void (bool written)> onDone);

/** The same, with the dialog starting at this file or folder instead of the default project folder. */
void saveValueTreeWithDialog (Engine& engine, const juce::ValueTree& tree, const juce::String& pattern,
                              const juce::File& initialLocation, std::function<void (bool written)> onDone);

/**
    Writes the engine's open project to its file, or asks for one when it has
    none; a write that fails is said as above, and so is a look at the file
    that fails (the disk's own reason). A file that is no longer the one the
    project last read or wrote (another program replaced or changed it, or it
    or its folder is gone) is not written over unasked: askBeforeSavingOver.
*/
void saveProject (Engine& engine, std::function<void (bool written)> onDone = {});

/**
    Says on the alerts that the file of the project of this identity
    (Project::getIdentity) was changed on disk (what was found there), or is
    gone, with its folder or not, and asks: write over it (a click only),
    "Save As..." (saveProjectAs) or "Cancel". Nothing is written until the
    answer, and nothing at all once that project is no longer open (the answer
    is false); while the question about the file is open, it is not asked
    again (the answer is false at once).
*/
void askBeforeSavingOver (Engine& engine, juce::int64 projectIdentity, const juce::File& file, const FileStamp& found,
                          bool folderMissing, std::function<void (bool written)> onDone);

/** How long a save may be written before a notice says which file is taking long, on which folder. */
constexpr int slowWriteNoticeMs = 3000;

/** Always asks for a file for the engine's open project; nothing is written once another project has replaced it. */
void saveProjectAs (Engine& engine, std::function<void (bool written)> onDone = {});

/**
    Answers true at once when the engine's open project has no unsaved
    changes; otherwise asks, on the alerts, "Save", "Don't Save" or "Cancel"
    with the title and message. True means what was asked for may go on:
    after a successful save (confirmed in an alert when confirmSave is set) or
    "Don't Save". The question is about the project open when it is asked: its
    "Save" writes that project to its own file; answered once another project
    has replaced it, it is asked again about the one open then (true at once
    when that one is saved). After a save, an edit made while it was written
    is asked about too.
*/
void askToSave (Engine& engine, const juce::String& title, const juce::String& message, bool confirmSave,
                std::function<void (bool mayGoOn)> onDone);

/** askToSave before another project replaces the open one, confirming a save. */
void askToSaveBeforeLoading (Engine& engine, std::function<void (bool mayLoad)> onDone);
} // namespace ProjectFileDialogs
