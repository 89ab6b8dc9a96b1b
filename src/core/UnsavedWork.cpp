#include "core/UnsavedWork.h"

#include "core/Engine.h"
#include "core/SafeFileWrite.h"
#include "core/TextValidation.h"
#include "platform/FileSystemWrites.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>

UnsavedWork& UnsavedWork::ofThisProcess()
{
    // Never destroyed: a write left to a disk that never answers still reports to it as the process ends.
    static auto* work = new UnsavedWork(); // process-wide: the end is the process's, for every engine's work
    return *work;
}

UnsavedWork& UnsavedWork::of (const Engine& engine)
{
    if (auto* given = engine.findProvided<UnsavedWork>())
        return *given;

    return ofThisProcess();
}

juce::String UnsavedWork::autoSaveNameFor (const juce::String& projectName, juce::Time madeAt, bool withSeconds,
                                           const juce::File& folder)
{
    auto name = projectName;

    if (name.endsWith (".korvel"))
        name = name.dropLastCharacters (7);

    const auto format = withSeconds ? "Auto-saved on %Y-%m-%d at %H.%M.%S" : "Auto-saved on %Y-%m-%d at %H.%M";
    const auto suffix = " [" + madeAt.formatted (format) + "].korvel";

    // A project's name may take all the file system allows: it is cut, so that the date and the temporary file's
    // mark still fit.
    const auto room = maxWholeNameBytes (folder);
    const auto suffixBytes = std::strlen (suffix.toRawUTF8());
    return cutToUtf8Bytes (name, room > suffixBytes ? room - suffixBytes : 0) + suffix;
}

bool UnsavedWork::isAnyWriteUnderway() const
{
    const std::lock_guard<std::mutex> l (lock);
    return ! underway.empty() || keeping > 0;
}

void UnsavedWork::setProject (const juce::String& name, const juce::File& file, juce::int64 edits, bool saved)
{
    const std::lock_guard<std::mutex> l (lock);
    projectName = name;
    projectFile = file;
    editsMade = edits;

    if (saved)
        editsKept = edits;

    // What was made and written of the project before is no copy of this one.
    newest.reset();
    keptCopyEdit = -1;
    landedFile = juce::File();
    landedEdit = -1;
    failures.clear();

    changed.notify_all();
}

void UnsavedWork::setProjectFile (const juce::String& name, const juce::File& file)
{
    const std::lock_guard<std::mutex> l (lock);
    projectName = name;
    projectFile = file;
}

void UnsavedWork::setEditsMade (juce::int64 edits)
{
    const std::lock_guard<std::mutex> l (lock);
    editsMade = edits;
}

void UnsavedWork::setKept (juce::int64 edit)
{
    const std::lock_guard<std::mutex> l (lock);
    editsKept = std::max (editsKept, edit);
    changed.notify_all();
}

void UnsavedWork::letGo()
{
    const std::lock_guard<std::mutex> l (lock);
    editsKept = std::max (editsKept, editsMade);
    changed.notify_all();
}

juce::int64 UnsavedWork::getEditsMade() const
{
    const std::lock_guard<std::mutex> l (lock);
    return editsMade;
}

juce::int64 UnsavedWork::getEditsKept() const
{
    const std::lock_guard<std::mutex> l (lock);
    return editsKept;
}

UnsavedWork::Making::Making (UnsavedWork& workToTell) : work (workToTell)
{
    const std::lock_guard<std::mutex> l (work.lock);
    ++work.making;
}

UnsavedWork::Making::~Making()
{
    const std::lock_guard<std::mutex> l (work.lock);
    --work.making;
    work.changed.notify_all();
}

void UnsavedWork::setNewest (const Copy& copy)
{
    const std::lock_guard<std::mutex> l (lock);

    if (! newest.has_value() || newest->edit <= copy.edit)
        newest = copy;
}

std::optional<UnsavedWork::Copy> UnsavedWork::getNewest() const
{
    const std::lock_guard<std::mutex> l (lock);
    return newest;
}

int UnsavedWork::writeStarted (const Copy& copy, const juce::File& target)
{
    const std::lock_guard<std::mutex> l (lock);
    underway[nextWrite] = { target, copy.edit, copy.madeAt };
    return nextWrite++;
}

void UnsavedWork::writeNamed (int write, const juce::File& target)
{
    const std::lock_guard<std::mutex> l (lock);

    if (const auto found = underway.find (write); found != underway.end())
        found->second.target = target;
}

void UnsavedWork::writeEnded (int write, bool landed)
{
    const std::lock_guard<std::mutex> l (lock);
    const auto found = underway.find (write);

    if (found == underway.end())
        return;

    if (landed)
    {
        editsKept = std::max (editsKept, found->second.edit);

        if (found->second.edit >= 0 && found->second.edit >= landedEdit)
        {
            landedEdit = found->second.edit;
            landedFile = found->second.target;
            landedMadeAt = found->second.madeAt;
        }
    }

    underway.erase (found);
    changed.notify_all();
}

bool UnsavedWork::isWriting (const juce::File& target) const
{
    const std::lock_guard<std::mutex> l (lock);

    for (const auto& [number, write] : underway)
        if (write.target == target)
            return true;

    return false;
}

std::pair<juce::File, juce::int64> UnsavedWork::getNewestLanded() const
{
    const std::lock_guard<std::mutex> l (lock);
    return { landedFile, landedEdit };
}

void UnsavedWork::usePlaces (std::vector<juce::File> folders)
{
    const std::lock_guard<std::mutex> l (lock);
    places = std::move (folders);
}

std::vector<juce::File> UnsavedWork::placesToKeep() const
{
    if (! places.empty())
        return places;

    std::vector<juce::File> folders { UserFolders::getAutoSaveFolder() };

    if (projectFile != juce::File())
        folders.push_back (projectFile.getParentDirectory());

    // The system's own, not the program's, which goes as it ends.
    folders.push_back (juce::File::getSpecialLocation (juce::File::tempDirectory));
    return folders;
}

void UnsavedWork::keep (const Copy& copy)
{
    {
        const std::lock_guard<std::mutex> l (lock);

        if (copy.bytes == nullptr || copy.edit <= keptCopyEdit)
            return;

        keptCopyEdit = copy.edit;
        ++keeping;
    }

    // A thread of its own: a folder whose disk hangs holds this write alone, and only up to the end's bound.
    std::thread ([this, copy] { keepNow (copy); }).detach();
}

void UnsavedWork::keepNow (Copy copy)
{
    std::vector<juce::File> folders;
    juce::String name;

    {
        const std::lock_guard<std::mutex> l (lock);
        folders = placesToKeep();
        name = projectName;
    }

    // Counted as underway from keep on, so that nothing waiting for the writes misses this one starting.
    const struct Kept
    {
        UnsavedWork& work;

        ~Kept()
        {
            const std::lock_guard<std::mutex> l (work.lock);
            --work.keeping;
            work.changed.notify_all();
        }
    } kept { *this };

    juce::StringArray failed;

    for (const auto& folder : folders)
    {
        const auto target = folder.getChildFile (autoSaveNameFor (copy.projectName, copy.madeAt, false, folder));
        const auto write = writeStarted (copy, target);
        auto result = createFolderForWriting (folder);

        if (result.wasOk())
            result = writeFileSafely (copy.bytes->getData(), copy.bytes->getSize(), target);

        writeEnded (write, result.wasOk());

        if (result.wasOk())
        {
            if (! failed.isEmpty())
                std::cerr << "Korvel: " << failed.joinIntoString ("; ") << ". The unsaved changes of \"" << name
                          << "\" were written to " << target.getFullPathName() << " instead." << std::endl;

            return;
        }

        failed.add (folder.getFullPathName() + " could not be written (" + result.getErrorMessage() + ")");
    }

    const std::lock_guard<std::mutex> l (lock);
    failures = failed;
}

int UnsavedWork::finish (int waitMs)
{
    std::unique_lock<std::mutex> l (lock);

    if (finishing)
    {
        changed.wait (l, [this] { return status.has_value(); });
        return *status;
    }

    finishing = true;
    using Clock = std::chrono::steady_clock;

    // Bytes being made for a save or an auto-save hold the newest edits: never cut off. The writes' time counts from
    // when they are made.
    changed.wait (l, [this] { return making == 0; });
    const auto deadline = Clock::now() + std::chrono::milliseconds (waitMs);

    if (editsKept < editsMade && newest.has_value() && newest->edit > keptCopyEdit)
    {
        const auto copy = *newest;
        l.unlock();
        keep (copy);
        l.lock();
    }

    // A save or an auto-save underway is waited for, but not for a disk that never answers: past the deadline, only
    // while the writes still get bytes through.
    auto lastBytes = FileSystemWrites::getBytesWritten();
    auto lastProgress = Clock::now();

    while (! changed.wait_until (l,
                                 std::min (Clock::now() + std::chrono::milliseconds (250),
                                           std::max (deadline, lastProgress + std::chrono::milliseconds (stalledMs))),
                                 [this] { return underway.empty() && keeping == 0; }))
    {
        const auto now = Clock::now();

        if (const auto bytes = FileSystemWrites::getBytesWritten(); bytes != lastBytes)
        {
            lastBytes = bytes;
            lastProgress = now;
        }

        if (now >= deadline && now >= lastProgress + std::chrono::milliseconds (stalledMs))
            break;
    }

    const auto time = [] (const juce::Time& t) { return t.formatted ("%H:%M:%S"); };
    const auto lost = editsMade - editsKept;

    if (lost > 0)
    {
        const bool partly = landedEdit >= 0 && landedFile != juce::File();
        juce::String said = "Korvel: " +
                            (partly ? "the changes to \"" + projectName + "\" made after " + time (landedMadeAt)
                                    : "the unsaved changes to \"" + projectName + "\"") +
                            " are lost";

        if (newest.has_value() && newest->edit > editsKept)
        {
            said << ": the copy made at " << time (newest->madeAt) << " could not be written";

            if (! failures.isEmpty())
                said << " (" << failures.joinIntoString ("; ") << ")";
            else if (! underway.empty() || keeping > 0)
                said << " before Korvel had to end (the disk did not answer)";
        }
        else
        {
            said << ": Korvel had to end before its window could hand them over";
        }

        if (partly)
            said << ". The newest copy is " << landedFile.getFullPathName() << ", the project as it was at "
                 << time (landedMadeAt);
        else if (projectFile != juce::File())
            said << ". The newest copy is " << projectFile.getFullPathName() << ", as last saved";
        else
            said << ". There is no copy of them";

        std::cerr << said << "." << std::endl;
    }

    status = lost > 0 ? 1 : 0;
    changed.notify_all();
    return *status;
}
