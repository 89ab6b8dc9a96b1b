#include "model/AutoSaver.h"

#include "core/Alerts.h"
#include "core/ModelIDs.h"
#include "core/OutsideXml.h"
#include "core/SafeFileWrite.h"
#include "core/TextValidation.h"
#include "model/FileWorkNotice.h"
#include "model/ProjectFiles.h"
#include "platform/FileSystemReads.h"
#include "platform/FolderSize.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

AutoSaver::AutoSaver (Project& projectToSave)
    : ClockTimer (projectToSave.getEngine().getClock()),
      project (projectToSave),
      clock (projectToSave.getEngine().getClock())
{
    startTimer (tickIntervalMs * (ticksBetweenSaves + 1));
}

AutoSaver::~AutoSaver() { stopTimer(); }

juce::File AutoSaver::getAutoSaveFolder() { return UserFolders::getAutoSaveFolder(); }

void AutoSaver::timerCallback()
{
    // An attempt every 301 ticks: the timer wakes only for the attempts.
    startTimer (tickIntervalMs * (ticksBetweenSaves + 1));

    // One at a time: a disk that hangs holds one auto-save, not one more at each attempt.
    if (writing || project.isSaved() || (bool) project.getTree().getProperty (IDs::PerformMode))
        return;

    auto& engine = project.getEngine();
    auto& work = engine.getUnsavedWork();
    const UnsavedWork::Making making (work); // until the write is counted: an end at once waits for it
    const auto copy = makeCopy (project);
    const auto folder = getAutoSaveFolder();
    const bool withSeconds = ticksBetweenSaves < 60;
    writing = true;

    // A write that takes long is said, in a notice that leaves the keys to the user, a few seconds on.
    auto progress = std::make_shared<FileProgress>();
    progress->total = (juce::int64) copy.bytes->getSize();
    slowWrite = FileWorkNotice::watch (engine, slowWriteNoticeMs,
                                       { "Auto-Save Taking Long", "an auto-save of \"" + copy.projectName + "\"",
                                         folder, true, "the next auto-save follows once this one is written." },
                                       progress);

    // Counted as underway from now: the end waits for it, a bounded while, from the moment it is asked for.
    const auto write = work.writeStarted (copy, folder, progress);

    work.getFileWork().run (
        folder,
        [&work, copy, folder, withSeconds, write, progress, weak = std::weak_ptr<AutoSaver*> (self)]
        {
            const auto file =
                folder.getChildFile (UnsavedWork::autoSaveNameFor (copy.projectName, copy.madeAt, withSeconds, folder));
            work.writeNamed (write, file);
            auto result = createFolderForWriting (folder);

            if (result.wasOk())
                result = writeFileSafely (copy.bytes->getData(), copy.bytes->getSize(), file, progress.get());

            progress->ended = true;

            // The saver goes on the message thread: one found there stays for the call. The answer
            // is on its way before the write counts as ended, so that what waits for the writes
            // finds it.
            FileWork::answer (
                [weak, file, result]
                {
                    if (auto saver = weak.lock())
                        (*saver)->written (file, result);
                });

            work.writeEnded (write, result.wasOk());
        });
}

void AutoSaver::written (const juce::File& file, const juce::Result& result)
{
    writing = false;

    if (slowWrite != nullptr)
        std::exchange (slowWrite, nullptr)->end();

    if (result.wasOk())
    {
        lastSaveFailed = false;
        return;
    }

    // The next tick tries again rather than leaving the changes unprotected for five minutes.
    startTimer (tickIntervalMs);
    tellFailure (file, result.getErrorMessage());
}

void AutoSaver::tellFailure (const juce::File& file, const juce::String& why)
{
    // Said once: the attempts every second after it would only repeat it.
    if (std::exchange (lastSaveFailed, true))
        return;

    const auto folder = getAutoSaveFolder().getFullPathName();
    std::cerr << "Korvel: the auto-save " << file.getFullPathName() << " could not be written (" << why
              << "); it is tried again every second." << std::endl;

    project.getEngine().getAlerts().show (
        { "Auto-Save Failed",
          "Korvel could not write an auto-save of \"" + project.getProjectName() + "\" into " + folder + ": " + why +
              ". Korvel keeps trying every second; save the project yourself to be sure to keep your changes.",
          AlertSpec::Icon::warning,
          { { "OK", 0 } } },
        nullptr);
}

void AutoSaver::keepUnsavedWork()
{
    if (! project.isSaved())
        project.getEngine().getUnsavedWork().keep (makeCopy (project));
}

UnsavedWork::Copy AutoSaver::makeCopy (Project& project)
{
    auto& work = project.getEngine().getUnsavedWork();
    const UnsavedWork::Making making (work);
    UnsavedWork::Copy copy;
    copy.bytes = std::make_shared<const juce::MemoryBlock> (xmlFileBytesOf (project.getTree()));
    copy.edit = project.getEditCount();
    copy.madeAt = juce::Time (project.getEngine().getClock().currentTimeMillis());
    copy.projectName = project.getProjectName();
    work.setNewest (copy);
    return copy;
}

namespace
{
/**
    Whether the bytes are what the program's own write of a project leaves
    when cut short: nothing yet, or the start of a project file. Another
    file (a user's, under a name like a temporary one) is no such thing.
*/
bool isCutProjectWrite (const juce::MemoryBlock& bytes)
{
    const juce::String header ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), element ("<KORVEL");
    const auto start = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()),
                                               (int) std::min<size_t> (bytes.getSize(), 256));

    if (header.startsWith (start))
        return true;

    const auto rest = start.substring (header.length()).trimStart();
    return start.startsWith (header) && (rest.startsWith (element) || element.startsWith (rest));
}
} // namespace

juce::Array<juce::File> AutoSaver::recoverUnfinishedAutoSaves (juce::Time startedAt)
{
    juce::Array<juce::File> named;
    const auto folder = getAutoSaveFolder();

    if (! folder.isDirectory())
        return named;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto target = targetOfUnfinishedWrite (file);

        // Only what an earlier run left: a write of this run may be underway.
        if (! target.has_value() || ! target->hasFileExtension (".korvel") || entry.getModificationTime() >= startedAt)
            continue;

        const auto read = FileSystemReads::readWholeFile (file);

        if (! read.wasRead())
            continue;

        juce::ValueTree tree;

        if (auto xml = parseXmlBytes (read.bytes.getData(), read.bytes.getSize()))
            tree = valueTreeFromXml (std::move (xml));

        if (! tree.hasType (IDs::KORVEL))
        {
            // A write cut short before it held a whole project is of no use to anyone: it goes without a word. One
            // under an earlier version's name, which a user's file may have too, only when it is the start of a
            // project.
            if ((! file.hasFileExtension (".korvel") || isCutProjectWrite (read.bytes)) && ! file.deleteFile())
                std::cerr << "Korvel: the unfinished auto-save " << file.getFullPathName() << " could not be removed."
                          << std::endl;

            continue;
        }

        auto name = *target;

        for (int number = 2; name.exists(); ++number)
            name = target->getSiblingFile (target->getFileNameWithoutExtension() + " (" + juce::String (number) + ")" +
                                           target->getFileExtension());

        if (file.moveFileTo (name))
            named.add (name);
        else
            std::cerr << "Korvel: the unfinished auto-save " << file.getFullPathName() << " could not be named "
                      << name.getFullPathName() << "." << std::endl;
    }

    return named;
}

void AutoSaver::tidyUpAtStart (FileWork& work, juce::Time now)
{
    work.run (getAutoSaveFolder(),
              [now]
              {
                  recoverUnfinishedAutoSaves (now); // before the old ones go: they keep their age
                  deleteOldAutoSaves (now);
              });
}

void AutoSaver::deleteOldAutoSaves (juce::Time now)
{
    const auto folder = getAutoSaveFolder();

    if (! folder.isDirectory())
        return;

    // By project: the name before the date, or the whole name of a file not named as an auto-save.
    std::map<juce::String, std::vector<std::pair<juce::File, juce::int64>>> byProject;
    juce::int64 newest = std::numeric_limits<juce::int64>::min();

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.korvel", juce::File::findFiles))
    {
        const auto modified = entry.getModificationTime().toMilliseconds();

        // An age that cannot be read says nothing about the file: keep it.
        if (modified == 0)
            continue;

        const auto name = entry.getFile().getFileName();
        byProject[name.upToLastOccurrenceOf (" [Auto-saved", false, false)].emplace_back (entry.getFile(), modified);
        newest = std::max (newest, modified);
    }

    // Old only when both the clock and the newest auto-save say so: a clock set far wrong, at this start or in the
    // run that wrote one of them, cannot age the others out by itself. And whatever the clocks say, the newest few of
    // each project stay: one dated far ahead makes every other look old.
    const auto nowMs = now.toMilliseconds();
    const auto isOld = [] (juce::int64 ageMs) { return (double) ageMs / 1000.0 / 86400.0 > maxAgeInDays; };

    for (auto& [name, files] : byProject)
    {
        std::sort (files.begin(), files.end(), [] (const auto& a, const auto& b) { return a.second > b.second; });

        for (size_t i = keptPerProject; i < files.size(); ++i)
        {
            const auto& [file, modified] = files[i];

            if (isOld (nowMs - modified) && isOld (newest - modified) && ! file.deleteFile())
                std::cerr << "Korvel: the old auto-save " << file.getFullPathName() << " could not be deleted."
                          << std::endl;
        }
    }
}

juce::String AutoSaver::getAutoSaveFolderSizeText()
{
    // Counted while the File menu opens: links are not followed (one to a folder above would never end) and a folder
    // of very many files is counted only in part.
    const auto size = FolderSize::measure (getAutoSaveFolder(), maxEntriesCounted);
    return (size.complete ? "" : "at least ") + formatSize (size.bytes);
}

juce::String AutoSaver::getAutoSaveFolderSizeTextCounted()
{
    const std::lock_guard<std::mutex> l (sizeCount->lock);

    if (! std::exchange (sizeCount->counting, true))
        project.getEngine().getUnsavedWork().getFileWork().run (
            getAutoSaveFolder(),
            [count = sizeCount, folder = getAutoSaveFolder()]
            {
                const auto size = FolderSize::measure (folder, maxEntriesCounted);
                const auto text = (size.complete ? "" : "at least ") + formatSize (size.bytes);
                const std::lock_guard<std::mutex> done (count->lock);
                count->text = text;
                count->counting = false;
            });

    return sizeCount->text;
}

juce::String AutoSaver::formatSize (juce::int64 numBytes)
{
    if (numBytes < 1000)
        return juce::String (numBytes) + " bytes";

    if (numBytes < 500000)
        return juce::String ((double) numBytes / 1000.0, 1) + " KB";

    if (numBytes < 1000000000)
        return juce::String ((double) numBytes / 1000000.0, 1) + " MB";

    return juce::String ((double) numBytes / 1000000000.0, 1) + " GB";
}
