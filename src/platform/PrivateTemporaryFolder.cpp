/*
 * Makes a uniquely named folder under the given parent, or under the system's temporary folder
 * when the parent is an empty File.
 */
#include "platform/PrivateTemporaryFolder.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdlib.h>

juce::File createPrivateTemporaryFolder (const juce::String& namePrefix, const juce::File& parentFolder)
{
    const auto parent =
        parentFolder != juce::File() ? parentFolder : juce::File::getSpecialLocation (juce::File::tempDirectory);
    // mkdtemp overwrites the six X's in place, so they must end a writable string, which
    // afterwards holds the real path.
    auto pattern = parent.getChildFile (namePrefix + "XXXXXX").getFullPathName().toStdString();

    // mkdtemp creates the folder with mode 0700, failing rather than reusing a name that exists.
    if (::mkdtemp (pattern.data()) == nullptr)
    {
        std::cerr << "Korvel: cannot make a private folder in " << parent.getFullPathName() << ": "
                  << std::strerror (errno) << std::endl;
        return {};
    }

    return juce::File (juce::String (pattern));
}
