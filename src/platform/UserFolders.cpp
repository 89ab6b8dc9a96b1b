#include "platform/UserFolders.h"

namespace
{
juce::SpinLock redirectLock; // process-wide: the user's folders are the process's
juce::File redirectedFolder; // process-wide: the user's folders are the process's
} // namespace

juce::File UserFolders::getApplicationDataFolder()
{
    {
        const juce::SpinLock::ScopedLockType sl (redirectLock);

        if (redirectedFolder != juce::File())
            return redirectedFolder;
    }

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File UserFolders::getKorvelFolder() { return getApplicationDataFolder().getChildFile ("Korvel"); }

juce::File UserFolders::getAutoSaveFolder() { return getKorvelFolder().getChildFile ("AutoSave"); }

juce::File UserFolders::getDocumentsFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void UserFolders::redirectApplicationDataFolder (const juce::File& folder)
{
    const juce::SpinLock::ScopedLockType sl (redirectLock);
    redirectedFolder = folder;
}

namespace
{
juce::File temporaryFilesFolderOfThisRun()
{
    // Drawn once per run: a later run, or a second program, never finds the same name.
    static const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("Korvel-" + juce::String::toHexString (juce::Random().nextInt64()));
    return folder;
}
} // namespace

juce::File UserFolders::getTemporaryFilesFolder()
{
    const auto folder = temporaryFilesFolderOfThisRun();
    folder.createDirectory();
    return folder;
}

void UserFolders::deleteTemporaryFilesFolder()
{
    const auto folder = temporaryFilesFolderOfThisRun();

    if (folder.isDirectory())
        folder.deleteRecursively();
}
