#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/**
    A count, kept by a live thread (a driver's receive thread, the device
    thread), of something it refused or could not do, for the message thread
    to report: those threads never write to the console, which blocks them
    when nobody reads it. With the count goes the latest detail a thread gave
    (an error's text), copied into room of its own, never allocated.

    Made only as an object of static storage, which links itself into the
    list that takeReport goes through and is never destroyed.
*/
class LiveTally final
{
public:
    /** What each one counted is, to follow a number: "OSC messages with an unknown type tag were refused". */
    explicit LiveTally (const char* whatIsCounted) noexcept;

    /** Any thread; never waits, never allocates. */
    void add() noexcept { count.fetch_add (1, std::memory_order_relaxed); }

    /** Counts one, keeping the detail unless another thread is writing its own just now. Any thread. */
    void add (std::string_view detail) noexcept;

    std::uint64_t getTotal() const noexcept { return count.load (std::memory_order_relaxed); }

    /**
        One line for each tally that grew since the last call, saying how many
        since then: "Korvel: 12 OSC messages ... were refused since the last
        report (the latest: ...)." Message thread (one thread at a time).
    */
    static std::vector<std::string> takeReport();

private:
    static constexpr std::size_t detailCapacity = 240;

    const char* const description;
    std::atomic<std::uint64_t> count { 0 };
    std::uint64_t reported = 0; // by the reporting thread only
    std::atomic_flag writingDetail = ATOMIC_FLAG_INIT;
    char detail[detailCapacity] {};
    LiveTally* next = nullptr;
};
