#pragma once

#include "core/Clock.h"
#include "model/Project.h"

/**
    Writes a dated copy of the open project into the auto-save folder about
    every five minutes while it has unsaved changes and perform mode is off,
    and clears out auto-saves older than 30 days at start-up. The application
    object owns one. Message thread.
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
        Writes the copy at once when the project has unsaved changes, perform
        mode or not: for when the program is made to end without asking.
        Fails, saying why, only when a copy was needed and could not be written.
    */
    juce::Result saveUnsavedWork();

    /** "Korvel/AutoSave" in the user's application-data folder (not created here). */
    static juce::File getAutoSaveFolder();

    /**
        Gives each auto-save whose write was cut short before it had its name
        (the program made to end at once while it wrote) that name, when it
        reads as a project; beside a file of that name it takes the next free
        one. One that does not read stays as it is, and ages out with the
        rest. Returns the auto-saves named.
    */
    static juce::Array<juce::File> recoverUnfinishedAutoSaves();

    /**
        Deletes the auto-saves modified more than 30 days ago, both by the
        clock and before the newest auto-save, so that a clock set far ahead
        or far behind deletes none that the other does not also find old. A
        file whose age cannot be read is kept.
    */
    static void deleteOldAutoSaves (const Clock& clock);

    /** The most entries of the auto-save folder the size text looks at. */
    static constexpr int maxEntriesCounted = 5000;

    /**
        The total size of the files in the auto-save folder, as the File menu
        shows it ("1.5 KB"), found at once: symbolic links are not followed,
        and past maxEntriesCounted entries the text is what was counted so
        far, as "at least 1.5 KB".
    */
    static juce::String getAutoSaveFolderSizeText();

private:
    static juce::String formatSize (juce::int64 numBytes);

    /** Writes the copy to the file (with its folder); when it could not, why. */
    juce::Result saveTo (const juce::File& file);

    /** The file the copy goes to now. */
    juce::File fileForNow() const;

    Project& project;
    Clock& clock;
    int ticksBetweenSaves = 300;
    bool lastSaveFailed = false;

    JUCE_DECLARE_NON_COPYABLE (AutoSaver)
};
