#pragma once

#include "platform/JobThread.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

/**
    Where the program's own file work runs, off the message thread: the
    looks at files (are the recent ones there, was the project's file changed
    on disk), the writes of saves and auto-saves, and the reads of files the
    user asked for. Each folder has a thread of its own, made with its first
    job, so that a disk that stops answering (a network share whose server is
    gone) holds the jobs on that folder alone; jobs on one folder run one
    after another, in the order given. A thread whose job never returns is
    left to it when the program ends. Any thread.
*/
class FileWork final
{
public:
    FileWork() = default;

    /** Queues the job on the thread of the folder. */
    void run (const juce::File& folder, std::function<void()> job);

    /**
        Hands a job's answer to the message thread, unless the framework's
        message loop has ended by then (a disk that answered as the program
        ended): the answer is dropped then. Any thread.
    */
    static void answer (std::function<void()> function);

    /** Whether any job is queued or running (one that hangs stays counted). */
    bool isBusy() const noexcept { return jobsUnderway->load() != 0; }

private:
    std::mutex lock;
    // Shared with the jobs: one left running at the end counts into what outlives this.
    std::shared_ptr<std::atomic<int>> jobsUnderway = std::make_shared<std::atomic<int>> (0);
    std::map<juce::String, std::unique_ptr<JobThread>> threads; // by folder

    FileWork (const FileWork&) = delete;
    FileWork& operator= (const FileWork&) = delete;
};
