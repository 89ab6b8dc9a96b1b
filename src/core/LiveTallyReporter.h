#pragma once

#include "core/Clock.h"

#include <functional>
#include <string>

/**
    Tells, on the message thread, what the live threads counted in their
    tallies (LiveTally): at most one line per tally every reportIntervalMs,
    saying how many since the line before, and a last time when it goes. A
    flood of refused datagrams so costs a line every few seconds, written
    where waiting on the console harms no live thread.
*/
class LiveTallyReporter final : private ClockTimer
{
public:
    static constexpr int reportIntervalMs = 10000;

    /** Writes each line to the standard error stream, or to the function given, at times by the clock. */
    explicit LiveTallyReporter (Clock& clock, std::function<void (const std::string&)> writeLineToUse = {});
    ~LiveTallyReporter() override;

    /** Writes what grew since the last report now. Message thread. */
    void reportNow();

private:
    void timerCallback() override { reportNow(); }

    std::function<void (const std::string&)> writeLine;
};
