#pragma once

#include <juce_core/juce_core.h>

/**
    A private folder in the temporary folder for files that one run of the
    program hands to the user, which other programs may still have open while
    it runs: made on first use, named the prefix and six letters, and held for
    as long as this object lives by a lock on the folder, which the system
    lets go of when the process ends, however it ends. Nothing removes a held
    folder; a later start removes those no one holds any more
    (removeLeftBehind). One owner's thread.
*/
class HeldTemporaryFolder
{
public:
    /** Makes nothing yet; the folder goes into the parent, the temporary folder when none is given. */
    explicit HeldTemporaryFolder (juce::String namePrefix, juce::File parentFolder = {});

    /** Lets go of the folder, which stays. */
    ~HeldTemporaryFolder();

    /** The folder, made and held on the first call (again when it has gone); an empty File when none can be made. */
    juce::File getFolder();

    /**
        Removes, with all they hold, the folders whose names begin with the
        prefix directly in the parent (the temporary folder when none is
        given) that belong to this user and that no running program holds:
        what earlier runs left. Links, files and other users' folders are left
        alone. Returns how many went.
    */
    static int removeLeftBehind (const juce::String& namePrefix, const juce::File& parentFolder = {});

private:
    void letGo();

    const juce::String prefix;
    const juce::File parent;
    juce::File folder;
    int lockFd = -1;

    JUCE_DECLARE_NON_COPYABLE (HeldTemporaryFolder)
};
