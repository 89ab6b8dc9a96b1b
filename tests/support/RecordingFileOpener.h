#pragma once

#include "platform/FileOpener.h"

#include <vector>

/** A file opener for tests: records every document handed to the desktop and opens nothing. */
class RecordingFileOpener final : public FileOpener
{
public:
    juce::Result launch (const juce::File& document) override
    {
        launched.push_back (document);
        return failWith.isEmpty() ? juce::Result::ok() : juce::Result::fail (failWith);
    }

    std::vector<juce::File> launched;
    juce::String failWith; // set to make every launch fail with this text
};
