/*
 * Hands the tallies' report lines to one writer, on each timer callback and once more at
 * destruction.
 */
#include "core/LiveTallyReporter.h"

#include "core/ThreadChecks.h"
#include "platform/LiveTally.h"

#include <iostream>

LiveTallyReporter::LiveTallyReporter (Clock& clock, std::function<void (const std::string&)> writeLineToUse)
    : ClockTimer (clock),
      writeLine (std::move (writeLineToUse))
{
    if (! writeLine)
        writeLine = [] (const std::string& line) { std::cerr << line << std::endl; };

    startTimer (reportIntervalMs);
}

LiveTallyReporter::~LiveTallyReporter()
{
    stopTimer();
    // Counts since the last callback still go out here, because writeLine is destroyed only after
    // this body.
    reportNow();
}

void LiveTallyReporter::reportNow()
{
    KORVEL_ASSERT_MESSAGE_THREAD;

    for (const auto& line : LiveTally::takeReport())
        writeLine (line);
}
