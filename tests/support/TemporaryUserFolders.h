#pragma once

#include "platform/UserFolders.h"
#include "support/TemporaryFolder.h"

/**
    Redirects the user's application-data folder to a fresh temporary folder
    for the lifetime of this object, and deletes that folder afterwards.
*/
class TemporaryUserFolders
{
public:
    TemporaryUserFolders() { UserFolders::redirectApplicationDataFolder (root.get()); }
    ~TemporaryUserFolders() { UserFolders::redirectApplicationDataFolder ({}); }

    const juce::File& getRoot() const noexcept { return root.get(); }

private:
    testing_support::TemporaryFolder root;

    JUCE_DECLARE_NON_COPYABLE (TemporaryUserFolders)
};
