#pragma once

#include "platform/FileOpener.h"

#include <sys/stat.h>

#include <vector>

/**
    A file opener for tests: records every document handed to the desktop, and
    what stood at its path as it was handed, and opens nothing.
*/
class RecordingFileOpener final : public FileOpener
{
public:
    juce::Result launch (const juce::File& document) override
    {
        launched.push_back (document);

        struct stat status = {};
        const auto found = ::stat (document.getFullPathName().toRawUTF8(), &status) == 0;
        handedOnlyFilesAndFolders =
            handedOnlyFilesAndFolders && found && (S_ISREG (status.st_mode) || S_ISDIR (status.st_mode));

        return failWith.isEmpty() ? juce::Result::ok() : juce::Result::fail (failWith);
    }

    std::vector<juce::File> launched;
    bool handedOnlyFilesAndFolders = true; // false once a path handed on led to nothing, or to anything else
    juce::String failWith;                 // set to make every launch fail with this text
};
