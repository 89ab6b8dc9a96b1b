#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/**
    Where the program's own file work runs, off the message thread: the
    looks at files (are the recent ones there, was the project's file changed
    on disk), the writes of saves and auto-saves, and the reads of files the
    user asked for. Each folder has a thread of its own, made with its first
    job and ended once it has had none for a while, so that a disk that stops
    answering (a network share whose server is gone) holds the jobs on that
    folder alone, and a program that touched many folders keeps threads only
    for those still in use; jobs on one folder run one after another, in the
    order given. A thread whose job never returns is left to it when the
    program ends. Any thread.
*/
class FileWork final
{
public:
    /** How long a folder's thread waits for another job before it ends. */
    static constexpr int defaultIdleMs = 10000;

    explicit FileWork (int idleMs = defaultIdleMs);

    /** Drops the jobs not yet begun; the ones running finish on their own threads, which then end. */
    ~FileWork();

    /** Queues the job on the thread of the folder. */
    void run (const juce::File& folder, std::function<void()> job);

    /**
        As run, then waits for the job to end, at most waitMs; whether it
        ended by then. One that did not goes on, unwaited: what it leaves is
        for it alone. For what a start cannot go on without (its settings,
        the plug-ins to list), so that a disk that does not answer holds it up
        a bounded while. Never from a job of this file work.
    */
    bool runAndWait (const juce::File& folder, std::function<void()> job, int waitMs);

    /**
        As run, unless a job of the same key is queued or still running: one
        run of it then serves this request too (one document opened however
        often it was asked for while its disk did not answer), and nothing is
        queued. Returns whether the job was queued.
    */
    bool runUnlessPending (const juce::File& folder, const juce::String& key, std::function<void()> job);

    /**
        Hands a job's answer to the message thread, unless the framework's
        message loop has ended by then (a disk that answered as the program
        ended): the answer is dropped then. Any thread.
    */
    static void answer (std::function<void()> function);

    /** Whether any job is queued or running (one that hangs stays counted). */
    bool isBusy() const noexcept;

    /** How many folders have a thread now. */
    int getNumThreads() const;

private:
    struct Folder;
    struct Shared;

    void queue (const juce::File& folder, std::function<void()> job);
    static void serve (std::shared_ptr<Shared> shared, juce::String path, std::shared_ptr<Folder> folder);

    // Shared with the threads: one left running at the end counts into what outlives this.
    const std::shared_ptr<Shared> shared;

    FileWork (const FileWork&) = delete;
    FileWork& operator= (const FileWork&) = delete;
};
