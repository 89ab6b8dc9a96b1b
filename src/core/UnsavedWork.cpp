#include "core/UnsavedWork.h"

#include "core/SafeFileWrite.h"
#include "core/TextValidation.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <thread>

/** A copy offered to every place at once: the first to hold it whole counts. Under the work's lock. */
struct UnsavedWork::Race
{
    enum class State
    {
        writing,
        landed,
        failed
    };

    struct Place
    {
        juce::File folder, target;
        Pace pace;
        State state = State::writing;
        juce::String why;
    };

    Copy copy;
    juce::String projectName;
    std::vector<Place> places;
    Clock::time_point began = Clock::now();
    bool resolved = false;
    bool cut = false; // stopped by the end's bound: its places' failures say nothing of their disks
};

namespace
{
// What the end leaves to its own copy after a save it waits for: a save that would end later falls behind.
constexpr int endsCopyMs = 3000;

// What a place's copy needs once a place before it has failed or fallen behind: the name given.
constexpr int namingMs = 500;

juce::String timeOfDay (const juce::Time& t) { return t.formatted ("%H:%M:%S"); }
} // namespace

UnsavedWork::~UnsavedWork()
{
    // A test's work: its writes end (their disks answer), and report to it.
    std::unique_lock<std::mutex> l (lock);
    changed.wait (l, [this] { return placesWriting == 0; });
    l.unlock();

    while (fileWork.isBusy())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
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
    return ! underway.empty() || racesOpen > 0;
}

void UnsavedWork::setProject (const juce::String& name, const juce::File& file, juce::int64 edits, bool saved)
{
    const std::lock_guard<std::mutex> l (lock);
    projectName = name;
    projectFile = file;
    editsMade = edits;
    lettingGo = false;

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

    if (lettingGo)
        editsKept = std::max (editsKept, edits);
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
    lettingGo = true;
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

    changed.notify_all();
}

std::optional<UnsavedWork::Copy> UnsavedWork::getNewest() const
{
    const std::lock_guard<std::mutex> l (lock);
    return newest;
}

int UnsavedWork::writeStarted (const Copy& copy, const juce::File& target, std::shared_ptr<FileProgress> progress)
{
    const std::lock_guard<std::mutex> l (lock);
    auto& write = underway[nextWrite];
    write.target = target;
    write.edit = copy.edit;
    write.madeAt = copy.madeAt;
    write.pace.size = copy.bytes != nullptr ? copy.bytes->getSize() : 0;

    if (progress != nullptr)
        write.pace.progress = std::move (progress);

    return nextWrite++;
}

void UnsavedWork::writeNamed (int write, const juce::File& target)
{
    const std::lock_guard<std::mutex> l (lock);

    if (const auto found = underway.find (write); found != underway.end())
        found->second.target = target;
}

void UnsavedWork::writeEnded (int write, bool wasLanded)
{
    const std::lock_guard<std::mutex> l (lock);
    const auto found = underway.find (write);

    if (found == underway.end())
        return;

    if (wasLanded)
    {
        editsKept = std::max (editsKept, found->second.edit);
        landed (found->second.target, found->second.edit, found->second.madeAt);
    }

    underway.erase (found);

    // A save that held the newest edits failed: at the end, they go to the places now.
    considerKeeping (Clock::now());
    changed.notify_all();
}

void UnsavedWork::landed (const juce::File& file, juce::int64 edit, juce::Time madeAt)
{
    if (edit >= 0 && edit >= landedEdit)
    {
        landedEdit = edit;
        landedFile = file;
        landedMadeAt = madeAt;
    }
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

std::vector<juce::File> UnsavedWork::placesToKeep (const juce::File& projectFile)
{
    std::vector<juce::File> folders { UserFolders::getAutoSaveFolder() };

    if (projectFile != juce::File())
        folders.push_back (projectFile.getParentDirectory());

    // The system's own, not the program's, which goes as it ends.
    folders.push_back (juce::File::getSpecialLocation (juce::File::tempDirectory));

    // The project kept in the auto-save folder, say: one place once.
    std::vector<juce::File> each;

    for (const auto& folder : folders)
        if (std::find (each.begin(), each.end(), folder) == each.end())
            each.push_back (folder);

    return each;
}

void UnsavedWork::keep (const Copy& copy)
{
    const std::lock_guard<std::mutex> l (lock);
    ending = true;

    if (copy.bytes != nullptr && (! newest.has_value() || newest->edit <= copy.edit))
        newest = copy;

    considerKeeping (Clock::now());
}

bool UnsavedWork::isStalled (Pace& pace, Clock::time_point now) const
{
    if (const auto bytes = pace.progress->bytes.load(); bytes != pace.lastBytes)
    {
        pace.lastBytes = bytes;
        pace.lastMoved = now;
    }

    return now - pace.lastMoved >= std::chrono::milliseconds (stalledMs);
}

bool UnsavedWork::keepsPace (Pace& pace, Clock::time_point now, int thenMs) const
{
    const auto stalled = isStalled (pace, now);
    const auto bytes = pace.lastBytes;
    const auto left = std::max<juce::int64> (0, (juce::int64) pace.size - bytes);
    const auto then = std::chrono::milliseconds (thenMs);

    // Its bytes all handed over, it waits for its disk to take them: for as long as what follows it could still be
    // done after it.
    if (left == 0)
        return ! finishBy.has_value() || now + then < *finishBy;

    if (stalled)
        return false;

    if (! finishBy.has_value() || bytes == 0)
        return true;

    // At the pace it has had, it must end in time for what follows it.
    const auto took = std::chrono::duration<double> (now - pace.startedAt).count();
    const auto more = std::chrono::duration<double> ((double) left * took / (double) bytes);
    return now + std::chrono::duration_cast<Clock::duration> (more) + then < *finishBy;
}

void UnsavedWork::considerKeeping (Clock::time_point now)
{
    if (! ending || lettingGo || editsKept >= editsMade || ! newest.has_value() || newest->bytes == nullptr ||
        newest->edit <= keptCopyEdit)
        return;

    // A save or an auto-save of these edits underway is not joined by a second copy of the same bytes while it keeps
    // pace: only if it fails or falls behind.
    bool covered = false;

    for (auto& [number, write] : underway)
        if (write.edit >= newest->edit)
            covered = keepsPace (write.pace, now, endsCopyMs) || covered;

    if (! covered)
        startRace (*newest);
}

void UnsavedWork::startRace (const Copy& copy)
{
    keptCopyEdit = copy.edit;
    auto race = std::make_shared<Race>();
    race->copy = copy;
    race->projectName = projectName;
    ++racesOpen;
    ++placesWriting; // the thread that finds them, until they write
    races.push_back (race);

    // The places are found off the lock (the user's folders may be looked up on a disk), on a thread of their own.
    std::thread (
        [this, race, chosen = places, file = projectFile]
        {
            const auto folders = chosen.empty() ? placesToKeep (file) : chosen;
            const std::lock_guard<std::mutex> l (lock);

            // Stopped by the end before it began: nothing was written.
            if (race->cut)
            {
                race->resolved = true;
                --racesOpen;
                --placesWriting;
                changed.notify_all();
                return;
            }

            for (const auto& folder : folders)
            {
                auto& place = race->places.emplace_back();
                place.folder = folder;
                place.pace.size = race->copy.bytes->getSize();
            }

            placesWriting += (int) race->places.size() - 1;

            // A thread of its own for each place: a disk that hangs holds its place's write alone.
            for (size_t place = 0; place < race->places.size(); ++place)
                std::thread ([this, race, place] { runPlace (race, place); }).detach();
        })
        .detach();
}

void UnsavedWork::runPlace (std::shared_ptr<Race> race, size_t place)
{
    const auto folder = race->places[place].folder;
    const auto progress = race->places[place].pace.progress;
    const auto& copy = race->copy;

    auto result = createFolderForWriting (folder);

    if (result.wasOk())
    {
        const auto target = folder.getChildFile (autoSaveNameFor (copy.projectName, copy.madeAt, false, folder));

        {
            const std::lock_guard<std::mutex> l (lock);
            race->places[place].target = target;
        }

        result = writeFileSafely (copy.bytes->getData(), copy.bytes->getSize(), target, progress.get(),
                                  [this, &race = *race, place] { return mayLand (race, place); });
    }

    placeEnded (*race, place, result);
}

bool UnsavedWork::mayLand (Race& race, size_t place)
{
    std::unique_lock<std::mutex> l (lock);
    const auto given = [&race, place] { return race.resolved || race.places[place].pace.progress->stop.load(); };

    // A place earlier in the order is preferred: it is waited for while it keeps pace.
    const auto earlierKeepsPace = [this, &race, place]
    {
        const auto now = Clock::now();
        return std::any_of (race.places.begin(), race.places.begin() + (std::ptrdiff_t) place,
                            [this, now] (Race::Place& p)
                            { return p.state == Race::State::writing && keepsPace (p.pace, now, namingMs); });
    };

    while (! given() && earlierKeepsPace())
        changed.wait_for (l, std::chrono::milliseconds (50));

    return ! given();
}

void UnsavedWork::placeEnded (Race& race, size_t place, const juce::Result& result)
{
    const std::lock_guard<std::mutex> l (lock);
    auto& ended = race.places[place];
    ended.state = result.wasOk() ? Race::State::landed : Race::State::failed;
    ended.why = result.getErrorMessage();
    --placesWriting;

    if (! race.resolved && result.wasOk())
    {
        race.resolved = true;
        --racesOpen;
        editsKept = std::max (editsKept, race.copy.edit);
        landed (ended.target, race.copy.edit, race.copy.madeAt);

        juce::StringArray before;

        for (auto& other : race.places)
        {
            other.pace.progress->stop = true;

            if (&other == &ended)
                continue;

            if (&other < &ended)
                before.add (other.folder.getFullPathName() +
                            (other.state == Race::State::failed
                                 ? " could not be written (" + other.why + ")"
                                 : juce::String (" did not take them in time (its disk is slow or does not "
                                                 "answer)")));
        }

        // Said before the end can take the answer: it is the end's last word on them.
        if (! before.isEmpty())
            std::cerr << "Korvel: " << before.joinIntoString ("; ") << ". The unsaved changes of \"" << race.projectName
                      << "\" were written to " << ended.target.getFullPathName() << " instead." << std::endl;
    }
    else if (! race.resolved && std::all_of (race.places.begin(), race.places.end(),
                                             [] (const Race::Place& p) { return p.state == Race::State::failed; }))
    {
        race.resolved = true;
        --racesOpen;

        if (! race.cut)
        {
            failures.clear();

            for (const auto& p : race.places)
                failures.add (p.folder.getFullPathName() + " could not be written (" + p.why + ")");
        }
    }

    changed.notify_all();
}

juce::String UnsavedWork::describeLoss (const juce::String& whyCut) const
{
    const bool partly = landedEdit >= 0 && landedFile != juce::File();
    juce::String said = "Korvel: " +
                        (partly ? "the changes to \"" + projectName + "\" made after " + timeOfDay (landedMadeAt)
                                : "the unsaved changes to \"" + projectName + "\"") +
                        " are lost";

    if (newest.has_value() && newest->edit > editsKept)
    {
        said << ": the copy made at " << timeOfDay (newest->madeAt) << " could not be written";

        if (! failures.isEmpty() && racesOpen == 0 && newest->edit <= keptCopyEdit)
            said << " (" << failures.joinIntoString ("; ") << ")";
        else
            said << " before " << whyCut;
    }
    else if (making > 0)
    {
        said << ": " << whyCut << " while their copy was being made";
    }
    else
    {
        said << ": Korvel had to end before its window could hand them over";
    }

    if (partly)
        said << ". The newest copy is " << landedFile.getFullPathName() << ", the project as it was at "
             << timeOfDay (landedMadeAt);
    else if (projectFile != juce::File())
        said << ". The newest copy is " << projectFile.getFullPathName() << ", as last saved";
    else
        said << ". There is no copy of them";

    return said + ".";
}

void UnsavedWork::stopWrites (std::unique_lock<std::mutex>& l, int waitMs)
{
    const auto settled = [this] { return underway.empty() && placesWriting == 0; };

    if (settled())
        return;

    // Every write still going, and the bytes they have written, by which those that still move are told.
    const auto bytesWritten = [this]
    {
        juce::int64 bytes = 0;

        for (auto& [number, write] : underway)
            bytes += write.pace.progress->bytes.load();

        for (auto& race : races)
            for (auto& place : race->places)
                bytes += place.pace.progress->bytes.load();

        return bytes;
    };

    for (auto& [number, write] : underway)
        write.pace.progress->stop = true;

    for (auto& race : races)
    {
        race->cut = ! race->resolved;

        for (auto& place : race->places)
            place.pace.progress->stop = true;
    }

    // Waited for while they move: one whose disk does not answer would only hold the end.
    const auto end = Clock::now() + std::chrono::milliseconds (waitMs);
    auto lastBytes = bytesWritten();
    auto lastMoved = Clock::now();

    while (! settled() && Clock::now() < end && Clock::now() - lastMoved < std::chrono::milliseconds (stoppedStillMs))
    {
        changed.wait_for (l, std::chrono::milliseconds (10));

        if (const auto bytes = bytesWritten(); bytes != lastBytes)
        {
            lastBytes = bytes;
            lastMoved = Clock::now();
        }
    }
}

void UnsavedWork::endAtOnce()
{
    juce::String said;

    {
        std::unique_lock<std::mutex> l (lock);

        // The orderly end has given its answer: it ends the program now.
        if (status.has_value())
            return;

        endingAtOnce = true;
        stopWrites (l, stopWaitMs);

        if (editsMade > editsKept)
            said = describeLoss ("Korvel was ended at once (Ctrl+C again)");
    }

    if (said.isNotEmpty())
        std::cerr << said << std::endl;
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
    ending = true;

    // Bytes being made for a save or an auto-save hold the newest edits: never cut off. The writes' time counts from
    // when they are made.
    changed.wait (l, [this] { return making == 0; });
    finishBy = Clock::now() + std::chrono::milliseconds (std::max (0, waitMs - stopWaitMs));

    // The newest edits kept, by a write underway that keeps pace or by the end's own copy, and the writes underway
    // waited for until the bound: a disk that never answers does not hold the end longer, nor at all once every edit
    // is in a file.
    const auto settled = [this] { return underway.empty() && racesOpen == 0; };

    for (auto now = Clock::now(); now < *finishBy; now = Clock::now())
    {
        considerKeeping (now);

        if (settled() || (racesOpen == 0 && editsKept >= editsMade &&
                          std::all_of (underway.begin(), underway.end(),
                                       [this, now] (auto& write) { return isStalled (write.second.pace, now); })))
            break;

        changed.wait_until (l, std::min (*finishBy, now + std::chrono::milliseconds (100)));
    }

    stopWrites (l, stopWaitMs);

    // An end at once under way (Ctrl+C again) ends the program by its signal, as the user asked, and says what is lost.
    changed.wait (l, [this] { return ! endingAtOnce; });

    if (editsMade > editsKept)
        std::cerr << describeLoss ("Korvel had to end (the disk did not take it in time)") << std::endl;

    status = editsMade > editsKept ? 1 : 0;
    changed.notify_all();
    return *status;
}
