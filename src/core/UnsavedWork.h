#pragma once

#include "platform/FileWork.h"

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class Engine;

/**
    The one place that keeps what the open project's unsaved edits need when
    the program ends: how many edits were made, up to which one a file holds
    them, the newest bytes made of the project (for a save or an auto-save)
    and the writes of them underway. The message thread tells it of edits and
    hands it the bytes it makes; the end (finish) reads it from another
    thread, never waiting for the message thread, writes the newest bytes
    where they are kept nowhere yet, and says what it could not keep. It also
    holds the program's file work (FileWork), so that the writes outlive the
    windows that asked for them. Any thread; only finish waits.
*/
class UnsavedWork final
{
public:
    /** The project's bytes as a file holds them, made at one moment. */
    struct Copy
    {
        std::shared_ptr<const juce::MemoryBlock> bytes;
        juce::int64 edit = 0;     // the edits it holds: every one up to this
        juce::Time madeAt;        // when it was made, by the engine's clock
        juce::String projectName; // the name of the project it was made of
    };

    UnsavedWork() = default;

    /**
        The program's own, for its whole run and its end, after every window
        and the engine have gone (never destroyed).
    */
    static UnsavedWork& ofThisProcess();

    FileWork& getFileWork() noexcept { return fileWork; }

    /** Another project is open: every edit so far is in its file (or it has none, nor any edit). */
    void setProject (const juce::String& name, const juce::File& file, juce::int64 editsMade, bool saved);

    /** The open project's name and file changed (a save under another name). */
    void setProjectFile (const juce::String& name, const juce::File& file);

    /** The edits made to the open project so far; the message thread calls it at each edit. Never blocks long. */
    void setEditsMade (juce::int64 editsMade);

    /** The edits up to this one are in a file (a save or an auto-save landed). */
    void setKept (juce::int64 edit);

    /** The user chose not to save the edits made so far ("Don't Save"): nothing of them is to be kept. */
    void letGo();

    /** How many edits were made, and up to which one a file holds them. */
    juce::int64 getEditsMade() const;
    juce::int64 getEditsKept() const;

    /** While one lives, the bytes of a save or an auto-save are being made: the end waits for them. */
    class Making
    {
    public:
        explicit Making (UnsavedWork& work);
        ~Making();

    private:
        UnsavedWork& work;

        Making (const Making&) = delete;
        Making& operator= (const Making&) = delete;
    };

    /** The newest bytes made of the project; an older copy than the one kept changes nothing. */
    void setNewest (const Copy& copy);

    /** The newest copy made, if any. */
    std::optional<Copy> getNewest() const;

    /**
        A write of the copy to the file starts: counted as underway, so that
        the end waits for it (a bounded while), until writeEnded with the
        number returned.
    */
    int writeStarted (const Copy& copy, const juce::File& target);

    /** The write started with its folder for a target has found its file's name there. */
    void writeNamed (int write, const juce::File& target);

    /** The write ended: landed, the file holds the copy whole. */
    void writeEnded (int write, bool landed);

    /** Whether a write to the file is underway (one that hangs, say). */
    bool isWriting (const juce::File& target) const;

    /** Whether any write is underway. */
    bool isAnyWriteUnderway() const;

    /**
        The program's unsaved work as the engine is given it (the program's own,
        which outlives the engine), or, where it is given none (a test of a
        part of the program), the process's own.
    */
    static UnsavedWork& of (const Engine& engine);

    /**
        The name an auto-save of the project (its name, the extension ".korvel"
        left out) made at the time takes in the folder: the project's name, cut
        where the whole would not fit the folder's file system, and the date.
        Looks at the folder's file system: off the message thread.
    */
    static juce::String autoSaveNameFor (const juce::String& projectName, juce::Time madeAt, bool withSeconds,
                                         const juce::File& folder);

    /**
        Writes the copy where the end keeps unsaved work, on a thread of its
        own: the auto-save folder, or where that cannot be written, the
        project's own folder, then the system's temporary folder (the place is
        said on standard error). Once per copy.
    */
    void keep (const Copy& copy);

    /** How long the writes may go without getting a byte through before the end takes the disk for stalled. */
    static constexpr int stalledMs = 3000;

    /**
        The end: waits for the bytes being made, however long; then, where
        the newest edits are in no file, keeps the newest copy (keep); then
        waits for the writes underway, waitMs at most once the bytes are made,
        and longer only while the writes still get bytes through (a slow disk,
        not a stalled one). Says on standard error what it could not keep and where the
        newest copy is. Returns the exit status: 0 only when every edit is in
        a file, else 1. Once: a later call, from any thread, waits for the
        first's answer. Never on the message thread.
    */
    int finish (int waitMs);

    /** The folders keep tries, in order; for tests (a folder that fails). Empty gives the program's own back. */
    void usePlaces (std::vector<juce::File> folders);

    /** The file the newest landed write went to (empty when none), and the edits it holds. */
    std::pair<juce::File, juce::int64> getNewestLanded() const;

private:
    struct Write
    {
        juce::File target;
        juce::int64 edit = 0;
        juce::Time madeAt;
    };

    std::vector<juce::File> placesToKeep() const;
    void keepNow (Copy copy);

    mutable std::mutex lock;
    std::condition_variable changed;
    juce::String projectName { "Untitled Project" };
    juce::File projectFile;
    juce::int64 editsMade = 0, editsKept = 0;
    int making = 0;
    int keeping = 0; // keep's threads still running
    std::optional<Copy> newest;
    std::map<int, Write> underway;
    int nextWrite = 1;
    juce::int64 keptCopyEdit = -1; // the copy keep was last asked to write
    juce::File landedFile;
    juce::int64 landedEdit = -1;
    juce::Time landedMadeAt;
    juce::StringArray failures; // where keep could not write, and why
    std::vector<juce::File> places;
    bool finishing = false;
    std::optional<int> status;
    FileWork fileWork;

    UnsavedWork (const UnsavedWork&) = delete;
    UnsavedWork& operator= (const UnsavedWork&) = delete;
};
