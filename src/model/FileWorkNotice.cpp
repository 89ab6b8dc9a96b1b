/*
 * Puts up an alert about slow file work and keeps its text current until the work ends. A notice
 * is made by watch, which looks at once or after a delay; each look reads the shared progress,
 * updates the alert and books the next look. The chain stops once the notice has ended, through
 * end or because the progress is marked ended. The text last shown is remembered, since changing
 * or withdrawing the alert passes that same text again.
 */
#include "model/FileWorkNotice.h"

#include "core/Alerts.h"
#include "core/Clock.h"
#include "core/Engine.h"

#include <iostream>
#include <iterator>

namespace
{
/** "60 MB", "2.5 MB", "700 KB": as a person says it, whole above ten, with one decimal below and none for ".0". */
juce::String size (juce::int64 bytes)
{
    // Steps are of 1024, so 1536 bytes give "1.5 KB" and 2048 give "2 KB"; past the last unit the
    // number just grows.
    const char* const units[] = { "bytes", "KB", "MB", "GB", "TB" };
    auto amount = (double) bytes;
    size_t unit = 0;

    while (amount >= 1024.0 && unit + 1 < std::size (units))
    {
        amount /= 1024.0;
        ++unit;
    }

    const auto rounded = amount >= 10.0 || unit == 0
                             ? juce::String (juce::roundToInt (amount))
                             : juce::String (amount, 1).upToLastOccurrenceOf (".0", false, false);
    return rounded + " " + units[unit];
}
} // namespace

// A negative start means now. Silence is counted from the start of the work, not from the making
// of the notice.
FileWorkNotice::FileWorkNotice (Engine& engineToUse, Subject aboutWhat, std::shared_ptr<FileProgress> workProgress,
                                juce::int64 started)
    : engine (engineToUse),
      subject (std::move (aboutWhat)),
      progress (std::move (workProgress)),
      startedMs (started >= 0 ? started : (juce::int64) engineToUse.getClock().getMillisecondCounterHiRes()),
      lastMovedMs (startedMs)
{
}

std::shared_ptr<FileWorkNotice> FileWorkNotice::watch (Engine& engine, int delayMs, Subject subject,
                                                       std::shared_ptr<FileProgress> progress, juce::int64 startedMs)
{
    auto notice = std::make_shared<FileWorkNotice> (engine, std::move (subject), std::move (progress), startedMs);

    // The pending call holds the notice, so it lives until its first look even if the caller drops
    // it.
    if (delayMs <= 0)
        notice->look();
    else
        engine.callAfterDelay (delayMs, [notice] { notice->look(); });

    return notice;
}

void FileWorkNotice::end()
{
    // Marked ended even when nothing was shown, so that a look still pending shows nothing.
    if (std::exchange (ended, true) || told.isEmpty())
        return;

    engine.getAlerts().untell ({ subject.title, told, AlertSpec::Icon::warning, {} });
    told.clear();
}

void FileWorkNotice::look()
{
    if (ended)
        return;

    // The worker's own mark is enough to take the notice down, before anyone calls end.
    if (progress->ended)
        return end();

    const auto now = (juce::int64) engine.getClock().getMillisecondCounterHiRes();
    const auto bytes = progress->bytes.load();
    const auto total = progress->total.load();

    // With no byte moved, a first look 3000 ms after the start already finds the work stalled, as
    // stalledMs is 3000.
    if (bytes != lastBytes)
    {
        lastBytes = bytes;
        lastMovedMs = now;
    }

    // Every byte handed over, a write waits for the disk to say they are kept: that is no silence of the disk.
    const bool allHanded = subject.writing && total >= 0 && bytes >= total;
    const auto message = describe (subject, bytes, total, ! allHanded && now - lastMovedMs >= stalledMs);

    // Said on standard error too, each time it says something new.
    if (message != told)
        std::cerr << "Korvel: " << subject.title << ": " << message << std::endl;

    if (told.isEmpty())
        engine.getAlerts().tell ({ subject.title, message, AlertSpec::Icon::warning, {} });
    else if (message != told)
        engine.getAlerts().retell ({ subject.title, told, AlertSpec::Icon::warning, {} },
                                   { subject.title, message, AlertSpec::Icon::warning, {} });

    told = message;
    // The call holds a reference to the notice, which so outlives its other owners while the work
    // goes on.
    engine.callAfterDelay (lookEveryMs, [self = shared_from_this()] { self->look(); });
}

juce::String FileWorkNotice::describe (const Subject& subject, juce::int64 bytes, juce::int64 total, bool stalled)
{
    const auto folder = subject.folder.getFullPathName();
    const auto goesOn = " Korvel goes on meanwhile, and " + subject.then;

    if (! subject.writing)
    {
        const auto reading = "Korvel is still reading " + subject.what + " in " + folder;

        if (stalled)
            return reading + ": the disk there does not answer." + goesOn;

        // A total of zero or unknown (-1) leaves the amounts out.
        return reading + (total > 0 ? " (" + size (bytes) + " of " + size (total) + " so far)." : juce::String (".")) +
               goesOn;
    }

    const auto amount = total >= 0 ? size (total) + " to " : juce::String();

    if (stalled)
        return "Korvel is still writing " + amount + subject.what + " in " + folder +
               ": the disk there does not answer." + goesOn;

    if (total >= 0 && bytes >= total)
        return "Korvel has handed all " + size (total) + " of " + subject.what + " to the disk in " + folder +
               " and waits for it to say that they are kept." + goesOn;

    return "Korvel is still writing " + amount + subject.what + " in " + folder + " (" + size (bytes) + " so far)." +
           goesOn;
}
