#include "platform/UserFolders.h"

namespace
{
juce::SpinLock redirectLock;
juce::File redirectedFolder;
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
