#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace testing_support
{
/**
    A stand-in for a program that the program starts (the desktop's opener, a
    browser): each run notes its process id and then waits, as the program it
    became, so that a test can look at what it was handed (/proc/ID/fd,
    /proc/ID/status). The runs still waiting are ended, by their ids, when it
    goes.
*/
class WaitingStandIn
{
public:
    /** Writes the stand-in as this file, which runs and waits for up to a minute. */
    explicit WaitingStandIn (const juce::File& programToWrite)
        : program (programToWrite),
          runs (programToWrite.getSiblingFile (programToWrite.getFileName() + "-runs.txt"))
    {
        program.getParentDirectory().createDirectory();
        program.replaceWithText ("#!/bin/sh\necho $$ >> '" + runs.getFullPathName() + "'\nexec /bin/sleep 60\n", false,
                                 false, "\n");
        program.setExecutePermission (true);
    }

    ~WaitingStandIn()
    {
        for (const auto id : getRuns())
        {
            // The shell the framework starts a web page's opener through tries a browser once the opener fails: it
            // goes first.
            const auto stat = juce::File ("/proc/" + juce::String (id) + "/stat").loadFileAsString();
            const auto parent = stat.fromLastOccurrenceOf (")", false, false)
                                    .trim()
                                    .fromFirstOccurrenceOf (" ", false, false)
                                    .getIntValue();

            if (parent > 1 && parent != ::getpid() &&
                juce::File ("/proc/" + juce::String (parent) + "/cmdline").loadFileAsString().startsWith ("/bin/sh"))
                ::kill (parent, SIGKILL);

            ::kill (id, SIGKILL);
        }
    }

    const juce::File& getProgram() const noexcept { return program; }

    /** The process ids of the runs so far, in their order. */
    std::vector<int> getRuns() const
    {
        std::vector<int> ids;

        for (const auto& line : juce::StringArray::fromLines (runs.loadFileAsString()))
            if (line.trim().isNotEmpty())
                ids.push_back (line.trim().getIntValue());

        return ids;
    }

    /**
        The process id of the run at this place in their order once it has
        become the waiting program (so that what it holds is what it was
        handed), or 0 when it did not within the time-out.
    */
    int waitForRun (size_t index, int timeoutMs = 10000) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        do
        {
            if (const auto ids = getRuns(); ids.size() > index)
                if (juce::File ("/proc/" + juce::String (ids[index]) + "/comm").loadFileAsString().trim() == "sleep")
                    return ids[index];

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        } while (std::chrono::steady_clock::now() < end);

        return 0;
    }

    /** The descriptors a process holds, by number. */
    static std::vector<int> descriptorsOf (int processId)
    {
        std::vector<int> numbers;

        for (const auto& entry :
             juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (processId) + "/fd"), false, "*",
                                            juce::File::findFilesAndDirectories))
            numbers.push_back (entry.getFile().getFileName().getIntValue());

        std::sort (numbers.begin(), numbers.end());
        return numbers;
    }

    /** What each descriptor of the process above the standard three leads to, for a failure's message. */
    static std::string describeBeyondStandard (int processId)
    {
        std::string described;

        for (const auto number : descriptorsOf (processId))
            if (number > 2)
                described += std::to_string (number) + " -> " +
                             juce::File ("/proc/" + juce::String (processId) + "/fd/" + juce::String (number))
                                 .getNativeLinkedTarget()
                                 .toStdString() +
                             "; ";

        return described;
    }

    /** Whether the process has the signal set to be ignored, as the system lists it. */
    static bool ignores (int processId, int signal)
    {
        const auto status = juce::File ("/proc/" + juce::String (processId) + "/status").loadFileAsString();

        for (const auto& line : juce::StringArray::fromLines (status))
            if (line.startsWith ("SigIgn:"))
                return ((line.fromFirstOccurrenceOf (":", false, false).trim().getHexValue64() >> (signal - 1)) & 1) !=
                       0;

        return false;
    }

private:
    juce::File program, runs;

    WaitingStandIn (const WaitingStandIn&) = delete;
    WaitingStandIn& operator= (const WaitingStandIn&) = delete;
};
} // namespace testing_support
