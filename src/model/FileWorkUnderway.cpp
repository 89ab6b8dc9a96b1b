/*
 * Keeps account of the reads awaited, by number, and of the writes underway, by full path, each
 * with its notices. A read is entered by waitForRead and claimed once by takeRead; a write is
 * entered by writeStarted and removed by writeEnded, and tellOfWrite can add notices in between.
 * Removing an entry ends its notices.
 */
#include "model/FileWorkUnderway.h"

int FileWorkUnderway::waitForRead (std::function<void (OutsideFileRead&)> onRead,
                                   std::shared_ptr<FileWorkNotice> notice)
{
    waiting[++nextRead] = { std::move (onRead), std::move (notice) };
    return nextRead;
}

std::function<void (OutsideFileRead&)> FileWorkUnderway::takeRead (int read)
{
    const auto found = waiting.find (read);

    if (found == waiting.end())
        return {};

    // Taken out before it is handed back, so a second call with the same number gets an empty
    // function.
    auto [onRead, notice] = std::move (found->second);
    waiting.erase (found);

    if (notice != nullptr)
        notice->end();

    return onRead;
}

std::shared_ptr<FileProgress> FileWorkUnderway::writeStarted (Engine& engine, const juce::File& file, juce::int64 bytes,
                                                              const FileWorkNotice::Subject& subject, int delayMs)
{
    auto progress = std::make_shared<FileProgress>();
    progress->total = bytes;

    auto& write = writes[file.getFullPathName()];

    // A write already entered for this path is replaced, so its notices end first.
    for (auto& notice : write.notices)
        notice->end();

    write = { progress, { FileWorkNotice::watch (engine, delayMs, subject, progress) } };
    return progress;
}

void FileWorkUnderway::writeEnded (const juce::File& file)
{
    const auto found = writes.find (file.getFullPathName());

    if (found == writes.end())
        return;

    for (auto& notice : found->second.notices)
        notice->end();

    writes.erase (found);
}

bool FileWorkUnderway::tellOfWrite (Engine& engine, const juce::File& file, const FileWorkNotice::Subject& subject)
{
    const auto found = writes.find (file.getFullPathName());

    if (found == writes.end())
        return false;

    auto& notices = found->second.notices;

    // A notice of the same title still running is enough; one that has ended does not count.
    for (auto& notice : notices)
        if (notice->getSubject().title == subject.title && ! notice->hasEnded())
            return true;

    // Bytes that have not moved since the write began are a silence of the disk already.
    notices.push_back (
        FileWorkNotice::watch (engine, 0, subject, found->second.progress, notices.front()->getStartedMs()));
    return true;
}
