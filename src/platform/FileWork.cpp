#include "platform/FileWork.h"

#include <juce_events/juce_events.h>

#include <utility>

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

void FileWork::run (const juce::File& folder, std::function<void()> job)
{
    JobThread* thread = nullptr;

    {
        const std::lock_guard<std::mutex> l (lock);
        auto& made = threads[folder.getFullPathName()];

        if (made == nullptr)
            made =
                std::make_unique<JobThread> ("Files: " + folder.getFileName().toStdString(), JobThread::AtEnd::leaveIt);

        thread = made.get();
    }

    ++*jobsUnderway;
    thread->addJob (
        [underway = jobsUnderway, job = std::move (job)]
        {
            job();
            --*underway;
        });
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
