#pragma once

#include "core/SafeFileWrite.h"
#include "platform/FileWork.h"
#include "platform/TerminationRequests.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/**
    The one place that keeps what the open project's unsaved edits need when
    the program ends: how many edits were made, up to which one a file holds
    them, the newest bytes made of the project (for a save or an auto-save)
    and the writes of them underway. The message thread tells it of edits and
    hands it the bytes it makes; the end (finish) reads it from another
    thread, never waiting for the message thread, writes the newest bytes
    where they are kept nowhere yet, and says what it could not keep. It also
    holds the program's file work (FileWork), so that the writes outlive the
    windows that asked for them. An engine reaches it (Engine::getUnsavedWork);
    the program's own outlives the engine and is the end's. Any thread; only
    finish waits.
*/
class UnsavedWork final
{
public:
    /** The project's bytes as a file holds them, made at one moment. */
    struct Copy
    {
        std::shared_ptr<const juce::MemoryBlock> bytes;
        juce::int64 edit = 0;     // the edits it holds: every one up to this
        juce::Time madeAt;        // when it was made, by the engine's clock
        juce::String projectName; // the name of the project it was made of
    };

    UnsavedWork() = default;

    /** Waits for the writes it started (a test's own, which all end). */
    ~UnsavedWork();

    FileWork& getFileWork() noexcept { return fileWork; }

    /** Another project is open: every edit so far is in its file (or it has none, nor any edit). */
    void setProject (const juce::String& name, const juce::File& file, juce::int64 editsMade, bool saved);

    /** The open project's name and file changed (a save under another name). */
    void setProjectFile (const juce::String& name, const juce::File& file);

    /** The edits made to the open project so far; the message thread calls it at each edit. Never blocks long. */
    void setEditsMade (juce::int64 editsMade);

    /** The edits up to this one are in a file (a save or an auto-save landed). */
    void setKept (juce::int64 edit);

    /**
        The user chose not to save the open project's edits ("Don't Save"),
        and the program ends: none of them, nor any made from now until
        another project opens (a remote control's as the program closes), is
        to be kept, nor counts as lost.
    */
    void letGo();

    /** How many edits were made, and up to which one a file holds them. */
    juce::int64 getEditsMade() const;
    juce::int64 getEditsKept() const;

    /**
        While one lives, the bytes of a save or an auto-save are being made:
        the end waits for them, and an end at once (Ctrl+C again) as it waits
        for a file being written (TerminationRequests::HoldOff). The maker
        keeps it until the write of them has started (writeStarted).
    */
    class Making
    {
    public:
        explicit Making (UnsavedWork& work);
        ~Making();

    private:
        UnsavedWork& work;
        TerminationRequests::HoldOff heldOff;

        Making (const Making&) = delete;
        Making& operator= (const Making&) = delete;
    };

    /** The newest bytes made of the project; an older copy than the one kept changes nothing. */
    void setNewest (const Copy& copy);

    /** The newest copy made, if any. */
    std::optional<Copy> getNewest() const;

    /**
        A write of the copy to the file starts: counted as underway, so that
        the end waits for it (a bounded while), until writeEnded with the
        number returned. The write keeps its progress in the one given (made
        here when none is): the end sees by it how far the write has come, and
        tells it to stop once the program may wait no longer (its temporary
        file removed, the file as it was).
    */
    int writeStarted (const Copy& copy, const juce::File& target, std::shared_ptr<FileProgress> progress = {});

    /** The write started with its folder for a target has found its file's name there. */
    void writeNamed (int write, const juce::File& target);

    /** The write ended: landed, the file holds the copy whole. */
    void writeEnded (int write, bool landed);

    /** Whether a write to the file is underway (one that hangs, say). */
    bool isWriting (const juce::File& target) const;

    /** Whether any write is underway. */
    bool isAnyWriteUnderway() const;

    /**
        The name an auto-save of the project (its name, the extension ".korvel"
        left out) made at the time takes in the folder: the project's name, cut
        where the whole would not fit the folder's file system, and the date.
        Looks at the folder's file system: off the message thread.
    */
    static juce::String autoSaveNameFor (const juce::String& projectName, juce::Time madeAt, bool withSeconds,
                                         const juce::File& folder);

    /**
        The program is to end: the copy is to be kept where the end keeps
        unsaved work. Where a save or an auto-save underway holds its edits
        already, nothing more is written while that write keeps pace (finish
        watches it); otherwise, and once that write fails or falls behind, the
        copy is offered to every place at once, each on a thread of its own:
        the auto-save folder, the project's own folder and the system's
        temporary folder (which the system may empty as it starts). The first
        to hold it whole counts; one that holds it whole before a place earlier
        in that order waits for that place only while that one keeps pace (it
        has not stalled, nor fallen behind what the end can wait for). The
        others are stopped and their temporary files removed, where their
        disks answer. Where it went, when not to the auto-save folder, is said
        on standard error. Once per copy.
    */
    void keep (const Copy& copy);

    /** How long a write may go without getting a byte through before the end takes its disk for stalled. */
    static constexpr int stalledMs = 1500;

    /**
        The end: waits for the bytes being made, however long; then, where
        the newest edits are in no file, keeps the newest copy (keep); then
        waits for the writes underway, waitMs at most once the bytes are made,
        and not for those that have stalled once every edit is in a file: the
        writes still going near the end of waitMs are stopped, their temporary
        files removed where their disks answer (stopWaitMs). Says on standard
        error what it could not keep and where the newest copy is. Returns the
        exit status: 0 only when every edit is in a file, else 1. Once: a later
        call, from any thread, waits for the first's answer. Never on the
        message thread.
    */
    int finish (int waitMs);

    /**
        How long the writes stopped at the end have to take their temporary
        files away; those that have moved no byte for stoppedStillMs are not
        waited for.
    */
    static constexpr int stopWaitMs = 1000, stoppedStillMs = 700;

    /**
        For an end at once (Ctrl+C again), once the writes had their while:
        stops what still writes (its temporary file removed where its disk
        answers within a moment), and says on standard error, in one line,
        which unsaved edits no file holds and where the newest copy is;
        nothing when every edit is in a file. Any thread.
    */
    void endAtOnce();

    /** The folders keep tries, in order; for tests (a folder that fails). Empty gives the program's own back. */
    void usePlaces (std::vector<juce::File> folders);

    /** The file the newest landed write went to (empty when none), and the edits it holds. */
    std::pair<juce::File, juce::int64> getNewestLanded() const;

private:
    using Clock = std::chrono::steady_clock;

    /** How a write has got on so far, as the end looks at it. */
    struct Pace
    {
        size_t size = 0;
        std::shared_ptr<FileProgress> progress = std::make_shared<FileProgress>();
        Clock::time_point startedAt = Clock::now(), lastMoved = startedAt;
        juce::int64 lastBytes = 0;
    };

    struct Write
    {
        juce::File target;
        juce::int64 edit = 0;
        juce::Time madeAt;
        Pace pace;
        std::shared_ptr<TerminationRequests::HoldOff> heldOff = std::make_shared<TerminationRequests::HoldOff>();
    };

    struct Race;

    static std::vector<juce::File> placesToKeep (const juce::File& projectFile);
    void considerKeeping (Clock::time_point now);
    bool isStalled (Pace& pace, Clock::time_point now) const;
    bool keepsPace (Pace& pace, Clock::time_point now, int thenMs) const;
    void startRace (const Copy& copy);
    void runPlace (std::shared_ptr<Race> race, size_t place);
    bool mayLand (Race& race, size_t place);
    void placeEnded (Race& race, size_t place, const juce::Result& result);
    void stopWrites (std::unique_lock<std::mutex>& l, int waitMs);
    juce::String describeLoss (const juce::String& whyCut) const;
    void landed (const juce::File& file, juce::int64 edit, juce::Time madeAt);

    mutable std::mutex lock;
    std::condition_variable changed;
    juce::String projectName { "Untitled Project" };
    juce::File projectFile;
    juce::int64 editsMade = 0, editsKept = 0;
    bool lettingGo = false; // "Don't Save": no edit of the open project is kept or lost
    int making = 0;
    std::optional<Copy> newest;
    std::map<int, Write> underway;
    int nextWrite = 1;
    bool ending = false;                      // keep was asked: the end's copy is written once needed
    juce::int64 keptCopyEdit = -1;            // the copy last offered to the places
    int racesOpen = 0;                        // copies offered and neither landed nor failed everywhere yet
    int placesWriting = 0;                    // the places' threads still running, stopped or not
    std::vector<std::shared_ptr<Race>> races; // every copy offered, so that the end can stop what still writes
    std::optional<Clock::time_point> finishBy;
    juce::File landedFile;
    juce::int64 landedEdit = -1;
    juce::Time landedMadeAt;
    juce::StringArray failures; // where the last copy could not be written, and why
    std::vector<juce::File> places;
    bool finishing = false;
    bool endingAtOnce = false; // never false again: the process ends by the signal
    std::optional<int> status;
    FileWork fileWork;

    UnsavedWork (const UnsavedWork&) = delete;
    UnsavedWork& operator= (const UnsavedWork&) = delete;
};
