/*
 * Counts events on live threads and turns the counts into lines of text on the reporting thread.
 * Each tally pushes itself onto a lock-free list when constructed; takeReport walks that list and
 * words the growth since its previous call. The detail text is shared under a flag that both sides
 * try once and never wait for, so either may go without it.
 */
#include "platform/LiveTally.h"

#include <algorithm>
#include <cstring>

namespace
{
std::atomic<LiveTally*>& firstTally() noexcept
{
    static std::atomic<LiveTally*> first { nullptr }; // process-wide: every tally, for the report at exit
    return first;
}
} // namespace

LiveTally::LiveTally (const char* whatIsCounted) noexcept : description (whatIsCounted)
{
    auto& first = firstTally();
    next = first.load();

    // A failed exchange writes the current head into next, so the retry already links to the right
    // successor.
    while (! first.compare_exchange_weak (next, this)) {}
}

void LiveTally::add (std::string_view text) noexcept
{
    // The detail is only a hint: a thread that finds another writing it keeps its count and drops its text.
    if (! writingDetail.test_and_set (std::memory_order_acquire))
    {
        // One byte is kept for the terminator: a text of 300 bytes is cut to 239.
        const auto length = std::min (text.size(), detailCapacity - 1);
        std::memcpy (detail, text.data(), length);
        detail[length] = 0;
        writingDetail.clear (std::memory_order_release);
    }

    add();
}

std::vector<std::string> LiveTally::takeReport()
{
    std::vector<std::string> lines;

    for (auto* tally = firstTally().load(); tally != nullptr; tally = tally->next)
    {
        // Read once, so that what is counted while the line is being built falls into the next
        // report.
        const auto total = tally->getTotal();

        if (total == tally->reported)
            continue;

        auto line =
            "Korvel: " + std::to_string (total - tally->reported) + " " + tally->description + " since the last report";
        tally->reported = total;

        if (! tally->writingDetail.test_and_set (std::memory_order_acquire))
        {
            if (tally->detail[0] != 0)
                line += std::string (" (the latest: ") + tally->detail + ")";

            tally->writingDetail.clear (std::memory_order_release);
        }

        lines.push_back (line + ".");
    }

    return lines;
}
