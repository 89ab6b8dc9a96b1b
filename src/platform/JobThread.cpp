#include "platform/JobThread.h"

#include <juce_core/juce_core.h>

#include <chrono>

JobThread::JobThread (std::string threadName, AtEnd whenEnding) : name (std::move (threadName)), atEnd (whenEnding) {}

JobThread::~JobThread()
{
    bool jobRunning = false;

    {
        const std::lock_guard<std::mutex> l (shared->lock);
        shared->ending = true;
        shared->jobs.clear();
        jobRunning = shared->running;
    }

    shared->changed.notify_all();

    if (! thread.joinable())
        return;

    // An idle thread sees the end as soon as it wakes; a running job is waited for only where its owner made sure
    // it ends.
    if (atEnd == AtEnd::waitForIt || ! jobRunning)
        thread.join();
    else
        thread.detach();
}

void JobThread::addJob (std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> l (shared->lock);

        if (shared->ending)
            return;

        shared->jobs.push_back (std::move (job));

        if (! thread.joinable())
            thread = std::thread (run, shared, name);
    }

    shared->changed.notify_all();
}

bool JobThread::removeAllJobs (int timeoutMs)
{
    // The jobs dropped go outside the lock: what they hold may take it on its way.
    std::deque<std::function<void()>> dropped;
    std::unique_lock<std::mutex> l (shared->lock);
    dropped.swap (shared->jobs);
    const auto idle = [this] { return ! shared->running; };

    if (timeoutMs < 0)
    {
        shared->changed.wait (l, idle);
        return true;
    }

    return shared->changed.wait_for (l, std::chrono::milliseconds (timeoutMs), idle);
}

bool JobThread::isBusy() const
{
    const std::lock_guard<std::mutex> l (shared->lock);
    return shared->running || ! shared->jobs.empty();
}

void JobThread::run (std::shared_ptr<Shared> s, std::string name)
{
    juce::Thread::setCurrentThreadName (name);
    std::unique_lock<std::mutex> l (s->lock);

    for (;;)
    {
        s->changed.wait (l, [&] { return s->ending || ! s->jobs.empty(); });

        if (s->jobs.empty())
            return;

        auto job = std::move (s->jobs.front());
        s->jobs.pop_front();
        s->running = true;
        l.unlock();

        job();
        job = nullptr; // what it held goes before the job counts as ended

        l.lock();
        s->running = false;
        s->changed.notify_all();
    }
}
