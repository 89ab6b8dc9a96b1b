#pragma once

#include "core/ServiceTable.h"
#include "model/FileWorkNotice.h"
#include "model/ProjectFiles.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

/**
    The engine's file work whose answers are still to come: what waits on the
    message thread for each read of an outside file (its answer carries only
    a number, and what waits may hold trees, which stay on this thread), and
    the writes of files underway with their notices of taking long. Message
    thread.
*/
class FileWorkUnderway
{
public:
    KORVEL_DECLARE_SERVICE (FileWorkUnderway)

    /**
        Keeps what waits for a read, and the notice of it taking long, until
        its answer comes; the number the answer takes them back with.
    */
    int waitForRead (std::function<void (OutsideFileRead&)> onRead, std::shared_ptr<FileWorkNotice> notice);

    /**
        What waits for the read of the number, taken off the list, its notice
        gone; nothing when it is no longer there.
    */
    std::function<void (OutsideFileRead&)> takeRead (int read);

    /**
        A write of the file starts: the progress it is to keep, of the bytes
        given, and its notice once it has taken delayMs (FileWorkNotice).
    */
    std::shared_ptr<FileProgress> writeStarted (Engine& engine, const juce::File& file, juce::int64 bytes,
                                                const FileWorkNotice::Subject& subject, int delayMs);

    /** The write of the file has ended: its notices go. */
    void writeEnded (const juce::File& file);

    /**
        Tells at once, about the write of the file underway, what the subject
        says, unless a notice of that title about it stands already. False
        when no write of the file is underway.
    */
    bool tellOfWrite (Engine& engine, const juce::File& file, const FileWorkNotice::Subject& subject);

private:
    FileWorkUnderway() = default;

    struct Write
    {
        std::shared_ptr<FileProgress> progress;
        std::vector<std::shared_ptr<FileWorkNotice>> notices;
    };

    struct Read
    {
        std::function<void (OutsideFileRead&)> onRead;
        std::shared_ptr<FileWorkNotice> notice;
    };

    std::map<int, Read> waiting;
    int nextRead = 0;
    std::map<juce::String, Write> writes; // by path
};
