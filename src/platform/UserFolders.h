#pragma once

#include <juce_core/juce_core.h>

/**
    The per-user folders in which the program keeps its own files (settings,
    auto-saves, plug-ins). Tests redirect them to a temporary folder so that
    they never touch a real user's files.
*/
class UserFolders
{
public:
    /** The user's application-data folder: the roaming one on Windows, the framework's on Linux. */
    static juce::File getApplicationDataFolder();

    /** The program's own folder inside it: "Korvel". */
    static juce::File getKorvelFolder();

    /** Where auto-saved copies of projects go: "Korvel/AutoSave" (not created here). */
    static juce::File getAutoSaveFolder();

    /** Where the user keeps documents: the desktop's documents folder ("~/Documents"), or the home folder when there is
     * none. */
    static juce::File getDocumentsFolder();

    /**
        The folder of this run's temporary files (report data, firmware images,
        packing and export files) under the user's temporary folder: one of the
        program's own per run, so that removing it at the end never touches
        the files of another program. Created when first asked for.
    */
    static juce::File getTemporaryFilesFolder();

    /** Removes this run's temporary files folder with all it holds; the rest of the temporary folder stays. */
    static void deleteTemporaryFilesFolder();

    /** Makes getApplicationDataFolder return this folder; an empty File restores the system's. */
    static void redirectApplicationDataFolder (const juce::File& folder);
};
