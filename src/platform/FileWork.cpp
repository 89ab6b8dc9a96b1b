#include "platform/FileWork.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// Whether the framework's message loop still takes answers: it goes at the framework's end, before the message
// queue. Process-wide, as the framework's loop is; made again when the framework starts again (in tests).
std::mutex answersLock;                     // process-wide: the framework's loop is
bool answersClosed = false;                 // process-wide: the framework's loop is
bool closerMade = false;                    // process-wide: the framework's loop is
juce::MessageManager* closedWith = nullptr; // process-wide: the framework's loop is

/** Closes the answers as the framework ends, before it deletes its message queue. */
struct AnswersCloser final : juce::DeletedAtShutdown
{
    ~AnswersCloser() override
    {
        const std::lock_guard<std::mutex> l (answersLock);
        answersClosed = true;
        closerMade = false;
        closedWith = juce::MessageManager::getInstanceWithoutCreating();
    }
};
} // namespace

struct FileWork::Folder
{
    std::deque<std::function<void()>> jobs;
    std::condition_variable changed;
};

struct FileWork::Shared
{
    explicit Shared (int idle) : idleMs (idle) {}

    const int idleMs;
    mutable std::mutex lock;
    std::map<juce::String, std::shared_ptr<Folder>> folders; // by path: those with a thread now
    std::set<juce::String> pending;                          // the keys of jobs queued or running
    std::atomic<int> underway { 0 };
    bool ending = false;
};

FileWork::FileWork (int idleMs) : shared (std::make_shared<Shared> (idleMs)) {}

FileWork::~FileWork()
{
    // The jobs dropped go outside the lock: what they hold may take it on its way.
    std::vector<std::function<void()>> dropped;

    {
        const std::lock_guard<std::mutex> l (shared->lock);
        shared->ending = true;

        for (auto& [path, folder] : shared->folders)
        {
            for (auto& job : folder->jobs)
                dropped.push_back (std::move (job));

            folder->jobs.clear();
            folder->changed.notify_all();
        }
    }

    shared->underway -= (int) dropped.size();
}

void FileWork::run (const juce::File& folder, std::function<void()> job)
{
    queue (folder,
           [underway = &shared->underway, job = std::move (job)]
           {
               job();
               --*underway;
           });
}

bool FileWork::runAndWait (const juce::File& folder, std::function<void()> job, int waitMs)
{
    struct Ended
    {
        std::mutex lock;
        std::condition_variable changed;
        bool ended = false;
    };

    const auto ended = std::make_shared<Ended>();
    run (folder,
         [ended, job = std::move (job)]
         {
             job();
             const std::lock_guard<std::mutex> l (ended->lock);
             ended->ended = true;
             ended->changed.notify_all();
         });

    std::unique_lock<std::mutex> held (ended->lock);
    return ended->changed.wait_for (held, std::chrono::milliseconds (waitMs), [&ended] { return ended->ended; });
}

bool FileWork::runUnlessPending (const juce::File& folder, const juce::String& key, std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> l (shared->lock);

        if (! shared->pending.insert (key).second)
            return false;
    }

    queue (folder,
           [s = shared.get(), key, job = std::move (job)]
           {
               job();

               {
                   const std::lock_guard<std::mutex> l (s->lock);
                   s->pending.erase (key);
               }

               --s->underway;
           });

    return true;
}

void FileWork::queue (const juce::File& folder, std::function<void()> job)
{
    const auto path = folder.getFullPathName();
    const std::lock_guard<std::mutex> l (shared->lock);

    if (shared->ending)
        return;

    ++shared->underway;
    auto& made = shared->folders[path];

    if (made == nullptr)
    {
        made = std::make_shared<Folder>();
        std::thread (serve, shared, path, made).detach();
    }

    made->jobs.push_back (std::move (job));
    made->changed.notify_one();
}

void FileWork::serve (std::shared_ptr<Shared> s, juce::String path, std::shared_ptr<Folder> folder)
{
    juce::Thread::setCurrentThreadName ("Files: " + juce::File (path).getFileName());
    std::unique_lock<std::mutex> l (s->lock);

    // Idle for a while, the thread goes, under the lock that a new job for the folder takes: that job makes another.
    while (folder->changed.wait_for (l, std::chrono::milliseconds (s->idleMs),
                                     [&] { return s->ending || ! folder->jobs.empty(); }) &&
           ! folder->jobs.empty())
    {
        auto job = std::move (folder->jobs.front());
        folder->jobs.pop_front();
        l.unlock();

        job();
        job = nullptr; // what it held goes before the next job

        l.lock();
    }

    s->folders.erase (path);
}

bool FileWork::isBusy() const noexcept { return shared->underway.load() != 0; }

int FileWork::getNumThreads() const
{
    const std::lock_guard<std::mutex> l (shared->lock);
    return (int) shared->folders.size();
}

void FileWork::answer (std::function<void()> function)
{
    const std::lock_guard<std::mutex> l (answersLock);
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();

    // The framework started again after an end: it takes answers again.
    if (answersClosed && messages != nullptr && messages != closedWith)
        answersClosed = false;

    if (answersClosed || messages == nullptr)
        return;

    if (! std::exchange (closerMade, true))
        new AnswersCloser();

    juce::MessageManager::callAsync (std::move (function));
}
