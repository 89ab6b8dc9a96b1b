#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/**
    Keeps the program to one running copy per user and hands the command line
    of a later start to that copy. Both live in a folder only the user can
    open, their runtime folder: a lock file that the running copy holds for as
    long as it runs (the system lets go of it when the process ends, however
    it ends) and a local socket on which it takes the command lines. Another
    user, or a test with a runtime folder of its own, runs a copy of its own.
*/
class InstanceLock
{
public:
    /** Takes the lock "<name>.lock" in the folder unless another copy holds it, and then listens on "<name>.socket". */
    InstanceLock (const juce::File& folder, const juce::String& name);
    ~InstanceLock();

    /** Whether another running copy holds the lock: this start is to hand over its command line and end. */
    bool isHeldElsewhere() const noexcept { return heldElsewhere; }

    /**
        From a start that found the lock held: gives the command line to the
        running copy and waits until it has taken it. False, with the reason on
        standard error, when that did not happen within the time.
    */
    bool handOver (const juce::String& commandLine, int timeoutMs = 5000) const;

    /**
        Where the command lines of later starts go, called on a thread of this
        object; those that came before a receiver was set are passed to it at
        once. nullptr keeps them back again.
    */
    void setReceiver (std::function<void (const juce::String& commandLine)> receiver);

    /**
        The user's runtime folder: XDG_RUNTIME_DIR when it names a folder that
        belongs to the user and only they can open; otherwise a folder of the
        program's own in the temporary folder, "korvel-<user id>", made when
        missing and used only when it is private to the user. An empty File
        when there is no such folder: the program then runs unguarded.
    */
    static juce::File getRuntimeFolder();

    /** The longest command line taken. */
    static constexpr size_t maxCommandLineBytes = 64 * 1024;

private:
    void listen();
    void serve (int connection);
    void deliver (const juce::String& commandLine);

    std::string socketPath;
    int lockFd = -1;
    int listenFd = -1;
    int wakeFds[2] = { -1, -1 };
    bool heldElsewhere = false;
    std::thread listener;

    std::mutex receiverLock;
    std::function<void (const juce::String&)> receiver;
    std::vector<juce::String> waiting;

    InstanceLock (const InstanceLock&) = delete;
    InstanceLock& operator= (const InstanceLock&) = delete;
};
