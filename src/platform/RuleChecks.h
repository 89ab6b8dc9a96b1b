#pragma once

/**
    Checks of the thread rules that the headers state ("Message thread."),
    of the program's other rules that a fault could break unseen
    (KORVEL_ASSERT_RULE), among them that the message thread never waits on a
    file system (KORVEL_ASSERT_OFF_MESSAGE_THREAD, in the readers and writers
    of files), and of what must go before what. A call on the wrong thread,
    or a rule broken, is named on the standard error stream and handed to the
    installed handler (the tests' fails the test that made it), or else ends
    the program (after stopping in the debugger, where one is attached),
    except file work on the message thread, which ends only a program told to
    be strict; a lifetime broken always ends it. The core adds the device thread's
    (core/ThreadChecks.h).

    The thread checks are compiled in where KORVEL_THREAD_CHECKS is 1 (every
    build the tests run, whatever its type) or, when that is not set, in debug
    builds; the program's release build leaves them out, so they cost the live
    path nothing there. The lifetime checks are in every build: they run once
    as an engine or a service ends, far from the live path, and a broken
    lifetime left unchecked would go on into freed memory.
*/
#include <juce_core/juce_core.h>

namespace ThreadChecks
{
/** Whether the calling thread is the message thread, or no message manager exists yet. */
bool isMessageThread() noexcept;

/**
    Whether the calling thread may wait on a file system: any thread but the
    message thread (once a message manager exists), which may only within a
    MessageThreadFileWork.
*/
bool mayWaitOnFiles() noexcept;

/**
    While one lives on the message thread, file work there is not taken for a
    broken rule: for a test's own calls of the readers and writers, made
    outside the message loop (which a Dispatching suspends), and for the few
    files the program still reads or writes there, each saying why. Message
    thread.
*/
class MessageThreadFileWork
{
public:
    MessageThreadFileWork() noexcept;
    ~MessageThreadFileWork();

    /** While one lives, the message loop runs the program's messages: what they do is checked again. */
    class Dispatching
    {
    public:
        Dispatching() noexcept;
        ~Dispatching();

    private:
        const int suspended;

        Dispatching (const Dispatching&) = delete;
        Dispatching& operator= (const Dispatching&) = delete;
    };

private:
    MessageThreadFileWork (const MessageThreadFileWork&) = delete;
    MessageThreadFileWork& operator= (const MessageThreadFileWork&) = delete;
};

/** What a failed check does once it has named it (the sentence said); called on the thread that made the call. */
using FailedCheckHandler = void (*) (const char* said);

/** Installs the handler, for the life of the process; nullptr goes back to ending the program. */
void setFailedCheckHandler (FailedCheckHandler handler) noexcept;

/** Names the function and the thread it needed on the standard error stream, then calls the handler or ends the
 * program. */
void reportWrongThread (const char* requiredThread, const char* function) noexcept;

/** Names the function and the rule it broke on the standard error stream, then calls the handler or ends the
 * program. */
void reportBrokenRule (const char* rule, const char* function) noexcept;

/**
    Says that a file was read or written on the message thread. A test's handler, or the environment's
    KORVEL_STRICT_FILE_CHECKS (which the end-to-end tests set), takes it as a broken rule; in a performer's program it
    is said and the work goes on, as a disk read there is a pause at worst and an end would lose the unsaved edits.
*/
void reportFileWorkOnMessageThread (const char* function) noexcept;

/**
    Names a broken rule of lifetimes (an object that should have gone before
    what it refers to) on the standard error stream and ends the program,
    whatever handler is installed: going on would use what has gone.
*/
[[noreturn]] void reportBrokenLifetime (const char* rule) noexcept;
} // namespace ThreadChecks

#ifndef KORVEL_THREAD_CHECKS
#if JUCE_DEBUG
#define KORVEL_THREAD_CHECKS 1
#else
#define KORVEL_THREAD_CHECKS 0
#endif
#endif

#if KORVEL_THREAD_CHECKS
#define KORVEL_ASSERT_MESSAGE_THREAD                                                                                   \
    do                                                                                                                 \
    {                                                                                                                  \
        if (! ThreadChecks::isMessageThread())                                                                         \
            ThreadChecks::reportWrongThread ("the message thread", __func__);                                          \
    } while (false)

// A rule of the program (rule: what must hold, as a sentence) that only a fault of its code could break.
#define KORVEL_ASSERT_RULE(condition, rule)                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
        if (! (condition))                                                                                             \
            ThreadChecks::reportBrokenRule (rule, __func__);                                                           \
    } while (false)
#else
#define KORVEL_ASSERT_MESSAGE_THREAD                                                                                   \
    do                                                                                                                 \
    {                                                                                                                  \
    } while (false)
#define KORVEL_ASSERT_RULE(condition, rule)                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
    } while (false)
#endif

// In what reads or writes a file: the message thread would wait there on a disk that may not answer.
#if KORVEL_THREAD_CHECKS
#define KORVEL_ASSERT_OFF_MESSAGE_THREAD                                                                               \
    do                                                                                                                 \
    {                                                                                                                  \
        if (! ThreadChecks::mayWaitOnFiles())                                                                          \
            ThreadChecks::reportFileWorkOnMessageThread (__func__);                                                    \
    } while (false)
#else
#define KORVEL_ASSERT_OFF_MESSAGE_THREAD                                                                               \
    do                                                                                                                 \
    {                                                                                                                  \
    } while (false)
#endif

// Whatever the setting above: see the header's comment.
#define KORVEL_ASSERT_LIFETIME(condition, rule)                                                                        \
    do                                                                                                                 \
    {                                                                                                                  \
        if (! (condition))                                                                                             \
            ThreadChecks::reportBrokenLifetime (rule);                                                                 \
    } while (false)
