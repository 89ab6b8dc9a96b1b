#pragma once

#include "platform/FileProgress.h"

#include <juce_core/juce_core.h>

#include <memory>

class Engine;

/**
    The notice that work on a file takes long: shown, without taking the
    keys, once the work has gone on for a while; it says what is known (how
    many bytes of how many have moved), that the disk does not answer only
    once no byte has moved for a few seconds, and goes the moment the work
    ends. The work keeps the progress given on its own thread, and marks it
    ended there. Message thread.
*/
class FileWorkNotice final : public std::enable_shared_from_this<FileWorkNotice>
{
public:
    /** What the notice is about. */
    struct Subject
    {
        juce::String title;  // the notice's: "Saving Takes Long"
        juce::String what;   // the file as named in it: "\"Song.korvel\"", "an auto-save of \"Song\""
        juce::File folder;   // where it is read or written
        bool writing = true; // a write, else a read
        juce::String then;   // what comes once it is done: "the title loses its * once the file is written."
    };

    /**
        Watches the work whose progress is given, begun at startedMs by the
        engine's clock (-1: now): the notice comes after delayMs (at once for
        none) unless the work has ended by then.
    */
    static std::shared_ptr<FileWorkNotice> watch (Engine& engine, int delayMs, Subject subject,
                                                  std::shared_ptr<FileProgress> progress, juce::int64 startedMs = -1);

    /** The work has ended: the notice goes now, or never comes. */
    void end();

    bool hasEnded() const noexcept { return ended; }

    const Subject& getSubject() const noexcept { return subject; }

    /** How often a notice shown looks again at how far the work has come. */
    static constexpr int lookEveryMs = 500;

    /** How long no byte may move before the notice says that the disk does not answer. */
    static constexpr int stalledMs = 3000;

    /** What the notice says of the work as it stands: bytes moved of total (-1: unknown), and whether stalled. */
    static juce::String describe (const Subject& subject, juce::int64 bytes, juce::int64 total, bool stalled);

    FileWorkNotice (Engine& engine, Subject subject, std::shared_ptr<FileProgress> progress, juce::int64 startedMs);

    /** When the work began, by the engine's clock. */
    juce::int64 getStartedMs() const noexcept { return startedMs; }

private:
    void look();

    Engine& engine;
    const Subject subject;
    const std::shared_ptr<FileProgress> progress;
    const juce::int64 startedMs;
    juce::String told; // the message on screen; empty while none is
    juce::int64 lastBytes = 0;
    juce::int64 lastMovedMs; // by the engine's clock
    bool ended = false;
};
