#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

/**
    One thread that runs the jobs handed to it, one after another; it starts
    with the first job.

    Its owner ends it without a time limit: a thread that is killed leaves its
    locks held and its stack unwound by force, which ends the program. So a
    job must end soon once its owner has told it to (cancelled its waits,
    closed what it reads) before the owner stops the thread; a job that may
    take long whatever it is told (a look-up on the network) is run on a
    thread made to be left behind, which then ends by itself.
*/
class JobThread final
{
public:
    /** What becomes of a job still running when the JobThread goes. */
    enum class AtEnd
    {
        waitForIt, // the JobThread's end waits for the job
        leaveIt    // the job finishes on its own thread, which then ends
    };

    explicit JobThread (std::string threadName, AtEnd atEnd = AtEnd::waitForIt);

    /** Drops the jobs not yet begun; then waits for the one running, or leaves it, as made. */
    ~JobThread();

    /** Queues a job; a job added from the destructor on is dropped. Any thread. */
    void addJob (std::function<void()> job);

    /**
        Drops the jobs not yet begun and waits until the one running has ended,
        at most timeoutMs (-1: no limit); whether none is running now. Never
        from a job of this thread.
    */
    bool removeAllJobs (int timeoutMs = -1);

    /** Whether a job is running or queued. */
    bool isBusy() const;

private:
    struct Shared
    {
        mutable std::mutex lock;
        std::condition_variable changed;
        std::deque<std::function<void()>> jobs;
        bool running = false, ending = false;
    };

    static void run (std::shared_ptr<Shared> shared, std::string name);

    const std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    const std::string name;
    const AtEnd atEnd;
    std::thread thread; // made with the first job, under the shared lock

    JobThread (const JobThread&) = delete;
    JobThread& operator= (const JobThread&) = delete;
};
