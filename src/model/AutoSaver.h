#pragma once

#include "core/Clock.h"
#include "core/UnsavedWork.h"
#include "model/Project.h"

#include <memory>
#include <mutex>

class FileWorkNotice;

/**
    Writes a dated copy of the open project into the auto-save folder about
    every five minutes while it has unsaved changes and perform mode is off,
    and clears out auto-saves older than 30 days at start-up. The copy is made
    here and written by the auto-save folder's worker (FileWork), as the newest
    copy of the program's unsaved work (UnsavedWork). The application object
    owns one. Message thread.
*/
class AutoSaver : private ClockTimer
{
public:
    static constexpr int tickIntervalMs = 1000;
    static constexpr double maxAgeInDays = 30.0;

    explicit AutoSaver (Project& projectToSave);
    ~AutoSaver() override;

    /**
        An attempt at a save, every 301 ticks (a tick is a second); a failed
        save is tried again at the next tick. The first failure of a run of
        them is said, with why, in an alert and on standard error; the attempts
        after it say nothing until one succeeds. The timer wakes only for the
        attempts.
    */
    void timerCallback() override;

    /**
        Makes the copy now when the project has unsaved changes, perform mode
        or not, and hands it to the program's unsaved work to keep (UnsavedWork::
        keep): for when the program is made to end without asking. A copy made
        already of every edit is not made again.
    */
    void keepUnsavedWork();

    /**
        The project's bytes as its file holds them, made now as the newest
        copy of the program's unsaved work (counted as being made while they
        are, so that the end waits for them); the newest copy made already is
        taken when it holds every edit.
    */
    static UnsavedWork::Copy makeCopy (Project& project);

    /** "Korvel/AutoSave" in the user's application-data folder (not created here). */
    static juce::File getAutoSaveFolder();

    /**
        Gives each auto-save whose write an earlier run cut short before it
        had its name (the program made to end at once while it wrote), last
        changed before startedAt, that name, when it reads as a project;
        beside a file of that name it takes the next free one. One that does
        not read as a project is removed without a word: the program's own
        temporary file, or one of an earlier version's name that holds
        nothing or the start of a project; any other file stays as it is, and
        ages out with the rest. Returns the auto-saves named.
    */
    static juce::Array<juce::File> recoverUnfinishedAutoSaves (juce::Time startedAt);

    /**
        Deletes the auto-saves modified more than 30 days before now, both by
        that and before the newest auto-save, so that a clock set far ahead
        or far behind deletes none that the other does not also find old. The
        newest keptPerProject auto-saves of each project are kept whatever the
        clocks say, and so is a file whose age cannot be read.
    */
    static void deleteOldAutoSaves (juce::Time now);

    /**
        The start's care of the auto-save folder, on its worker (FileWork), so
        that a home whose disk does not answer holds up no window: the
        auto-saves cut short before now are named or removed
        (recoverUnfinishedAutoSaves), then the old ones deleted
        (deleteOldAutoSaves).
    */
    static void tidyUpAtStart (FileWork& work, juce::Time now);

    /** How many of each project's newest auto-saves are never deleted for their age. */
    static constexpr int keptPerProject = 3;

    /** How long an auto-save may be written before a notice says which file is taking long. */
    static constexpr int slowWriteNoticeMs = 3000;

    /** The most entries of the auto-save folder the size text looks at. */
    static constexpr int maxEntriesCounted = 5000;

    /**
        The total size of the files in the auto-save folder, as the File menu
        shows it ("1.5 KB"), found at once: symbolic links are not followed,
        and past maxEntriesCounted entries the text is what was counted so
        far, as "at least 1.5 KB".
    */
    static juce::String getAutoSaveFolderSizeText();

    /**
        getAutoSaveFolderSizeText as the auto-save folder's worker (of the
        engine's unsaved work) last found it for this auto-saver, empty before
        it first has; a new count starts there unless one is underway. So the
        File menu shows the size without waiting on the disk, which may not
        answer. Message thread.
    */
    juce::String getAutoSaveFolderSizeTextCounted();

private:
    static juce::String formatSize (juce::int64 numBytes);

    /** The answer of the auto-save's worker. */
    void written (const juce::File& file, const juce::Result& result);

    /** Says once, on screen and on standard error, that the auto-save could not be written, and why. */
    void tellFailure (const juce::File& file, const juce::String& why);

    /** The size text last counted, shared with the count underway: the worker may end it after this has gone. */
    struct SizeCount
    {
        std::mutex lock;
        juce::String text;
        bool counting = false;
    };

    Project& project;
    Clock& clock;
    int ticksBetweenSaves = 300;
    bool lastSaveFailed = false;
    bool writing = false;                                                         // an auto-save is on its worker
    std::shared_ptr<FileWorkNotice> slowWrite;                                    // the notice of it taking long
    const std::shared_ptr<SizeCount> sizeCount = std::make_shared<SizeCount>();   // the File menu's
    const std::shared_ptr<AutoSaver*> self = std::make_shared<AutoSaver*> (this); // its answer finds it gone

    JUCE_DECLARE_NON_COPYABLE (AutoSaver)
};
