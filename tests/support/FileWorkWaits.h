#pragma once

#include "platform/FileWork.h"
#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <future>
#include <memory>

namespace testing_support
{
/**
    Runs the message loop until the file work (FileWork, an engine's) has
    ended and its answers have been handled; false when it did not end in time.
*/
inline bool finishFileWork (FileWork& work)
{
    // An answer may start more work, and a job started by a message of this pass (a click, say) may end, its answer
    // posted, just after the pass found nothing more to take: the work is done only when a pass that begins with it
    // ended takes nothing. A job posts its answer before it counts itself done.
    for (int pass = 0; pass < 10000; ++pass)
    {
        if (! runMessageLoopUntil ([&work] { return ! work.isBusy(); }, 30000))
            return false;

        if (pumpMessages() == 0 && ! work.isBusy())
            return true;
    }

    return false;
}

/** Whether a call posted to the message thread now runs there in time: nothing holds the thread up. */
inline bool messageThreadAnswers()
{
    auto answered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([answered] { *answered = true; });
    return runMessageLoopUntil ([answered] { return *answered; });
}

/**
    Holds the worker of a folder, as a disk that does not answer would, with
    a job that waits until release() (at the latest, the hold's end).
*/
class HeldFolderWork
{
public:
    HeldFolderWork (const juce::File& folder, FileWork& work)
    {
        work.run (folder, [held = released.get_future().share()] { held.wait(); });
    }

    ~HeldFolderWork() { release(); }

    void release()
    {
        if (! done)
            released.set_value();

        done = true;
    }

private:
    std::promise<void> released;
    bool done = false;
};
} // namespace testing_support
