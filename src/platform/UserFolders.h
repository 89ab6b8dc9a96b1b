#pragma once

#include <juce_core/juce_core.h>

/**
    The per-user folders in which the program keeps its own files (settings,
    auto-saves, plug-ins) and where it offers the user's own (documents),
    with the temporary folder. They are looked up once per run (lookUpOnce,
    at the program's start), never again: the framework finds the
    configuration and documents folders by reading a file in the home, whose
    disk (a network share) may stop answering. Tests redirect the
    application-data folder to a temporary folder so that they never touch a
    real user's files. Any thread.
*/
class UserFolders
{
public:
    /**
        Looks the folders up on a thread of its own and waits for the answer
        at most waitMs: a home whose disk has not answered by then leaves,
        for the whole run, the folders the system names without asking the
        disk (the home's ".config", and the home itself for the documents), and
        says so on standard error. Once per process, at its
        start; later calls do nothing. Without it the first use looks the
        folders up, waiting as long as that takes.
    */
    static void lookUpOnce (int waitMs);

    /** The user's application-data folder: the roaming one on Windows, the framework's on Linux. */
    static juce::File getApplicationDataFolder();

    /** The program's own folder inside it: "Korvel". */
    static juce::File getKorvelFolder();

    /** Where auto-saved copies of projects go: "Korvel/AutoSave" (not created here). */
    static juce::File getAutoSaveFolder();

    /** Where the user keeps documents: the desktop's documents folder ("~/Documents"), or the home when there is none.
     */
    static juce::File getDocumentsFolder();

    /**
        The folder of this run's temporary files (report data, firmware images,
        packing and export files) under the system's temporary folder: one of
        the program's own per run, so that removing it at the end never
        touches the files of another program. Created when first asked for.
    */
    static juce::File getTemporaryFilesFolder();

    /** Removes this run's temporary files folder with all it holds, and waits for that; the rest of the temporary
     * folder stays. */
    static void deleteTemporaryFilesFolder();

    /**
        Starts removing this run's temporary files folder on a thread of its
        own, once: a temporary folder whose disk does not answer holds that
        thread alone. Then waits for the removal until at most
        temporaryCleanUpWaitMs after it started, so that the end it is part of
        is held up no longer than that.
    */
    static void deleteTemporaryFilesFolderAtTheEnd();

    /** How long after the end's removal of the temporary files started the end waits for it at most. */
    static constexpr int temporaryCleanUpWaitMs = 200;

    /** Makes getApplicationDataFolder return this folder; an empty File restores the one looked up. */
    static void redirectApplicationDataFolder (const juce::File& folder);
};
