#pragma once

#include "platform/UserFolders.h"

/**
    Redirects the user's application-data folder to a fresh temporary folder
    for the lifetime of this object, and deletes that folder afterwards.
*/
class TemporaryUserFolders
{
public:
    TemporaryUserFolders()
    {
        root.createDirectory();
        UserFolders::redirectApplicationDataFolder (root);
    }

    ~TemporaryUserFolders()
    {
        UserFolders::redirectApplicationDataFolder ({});
        root.deleteRecursively();
    }

    const juce::File& getRoot() const noexcept { return root; }

private:
    juce::File root = juce::File::createTempFile ("korvel-user");

    JUCE_DECLARE_NON_COPYABLE (TemporaryUserFolders)
};
