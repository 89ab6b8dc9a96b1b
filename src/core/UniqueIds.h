#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

class Clock;

/**
    Fresh ids for the nodes of one engine's scenes: wall-clock milliseconds
    by the engine's clock, each above the one before, so that nodes made in
    the same millisecond still differ. The engine keeps one; each engine
    counts on its own. Any thread; never locks.
*/
class UniqueIds
{
public:
    explicit UniqueIds (const Clock& clockToRead) noexcept : clock (clockToRead) {}

    UniqueIds (const UniqueIds&) = delete;
    UniqueIds& operator= (const UniqueIds&) = delete;

    /** A fresh id: the clock's milliseconds, never equal to or below the id handed out before. */
    juce::int64 next() noexcept;

private:
    const Clock& clock;
    std::atomic<juce::int64> last { 0 };
};
