#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support
{
/**
    What may stand in a folder where a document is looked for: a named pipe
    "cues.pdf" (with a writer holding "%PDF" while this lives, so that an open
    that waits for one is not held for good) and "endless.pdf", a link to a
    device.
*/
struct DocumentsThatAreNoFiles
{
    explicit DocumentsThatAreNoFiles (const juce::File& folder)
        : pipe (folder.getChildFile ("cues.pdf")),
          device (folder.getChildFile ("endless.pdf"))
    {
        if (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600) != 0)
            throw std::runtime_error ("the named pipe could not be made");

        writer = ::open (pipe.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC);

        if (writer < 0 || ::write (writer, "%PDF", 4) != 4 ||
            ! juce::File ("/dev/zero").createSymbolicLink (device, true))
            throw std::runtime_error ("the named pipe's writer or the device's link could not be made");
    }

    ~DocumentsThatAreNoFiles()
    {
        if (writer >= 0)
            ::close (writer);
    }

    DocumentsThatAreNoFiles (const DocumentsThatAreNoFiles&) = delete;
    DocumentsThatAreNoFiles& operator= (const DocumentsThatAreNoFiles&) = delete;

    const juce::File pipe, device;
    int writer = -1;
};
} // namespace testing_support
