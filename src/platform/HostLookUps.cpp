/*
 * Runs queued jobs one at a time on a worker thread that the first add starts. The queue, lock and
 * flags sit in a block that the object and the worker own jointly, so a detached worker can still
 * use them after the object has gone.
 */
#include "platform/HostLookUps.h"

#include <condition_variable>
#include <deque>
#include <mutex>

struct HostLookUps::Shared
{
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    bool busy = false;
};

void HostLookUps::add (std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> l (shared->lock);

        if (shared->stopping)
            return;

        shared->jobs.push_back (std::move (job));

        if (! thread.joinable())
            thread = std::thread (run, shared);
    }

    shared->wake.notify_one();
}

HostLookUps::HostLookUps() : shared (std::make_shared<Shared>()) {}

HostLookUps::~HostLookUps()
{
    bool busy;

    {
        const std::lock_guard<std::mutex> l (shared->lock);
        shared->stopping = true;
        shared->jobs.clear();
        // Read under the lock that sets stopping: if it is false, the worker can begin no further
        // job and the join is short.
        busy = shared->busy;
    }

    shared->wake.notify_one();

    if (thread.joinable())
    {
        if (busy)
            thread.detach();
        else
            thread.join();
    }
}

void HostLookUps::run (std::shared_ptr<Shared> shared)
{
    std::unique_lock<std::mutex> l (shared->lock);

    for (;;)
    {
        shared->wake.wait (l, [&] { return shared->stopping || ! shared->jobs.empty(); });

        if (shared->stopping)
            return;

        auto job = std::move (shared->jobs.front());
        shared->jobs.pop_front();
        shared->busy = true;
        l.unlock();

        job();
        // Frees what the job captured while the lock is released and busy is still true.
        job = nullptr;

        l.lock();
        shared->busy = false;
    }
}
