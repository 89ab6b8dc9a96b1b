#include "core/GracePeriodReclaimer.h"

// Every operation on the epoch and the counters is sequentially consistent:
// a reader that counted itself under the old epoch is seen by the reclaim
// that moved the epoch on, and a reader that saw the new epoch also sees
// every replacement made before the move.

GracePeriodReclaimer::ReadSection::ReadSection (const GracePeriodReclaimer& reclaimer) noexcept
{
    for (;;)
    {
        const auto current = reclaimer.epoch.load();
        auto& count = reclaimer.readers[current & 1u].count;
        count.fetch_add (1);

        // Counted under an epoch that has already moved on: the reclaim may
        // have looked at that counter before this one joined it.
        if (reclaimer.epoch.load() == current)
        {
            counter = &count;
            return;
        }

        count.fetch_sub (1);
    }
}

GracePeriodReclaimer::ReadSection::~ReadSection() { counter->fetch_sub (1); }

void GracePeriodReclaimer::retire (std::shared_ptr<const void> object)
{
    if (object == nullptr)
        return;

    const std::lock_guard<std::mutex> l (lock);
    retired.push_back (std::move (object));
    numRetired.fetch_add (1);
}

bool GracePeriodReclaimer::reclaim()
{
    if (numRetired.load() == 0)
        return true;

    std::vector<std::shared_ptr<const void>> freed;

    {
        const std::unique_lock<std::mutex> l (lock, std::try_to_lock);

        if (! l.owns_lock())
            return false;

        const auto drained = [this] { return readers[waitingParity].count.load() == 0; };

        if (! waiting.empty() && drained())
            freed.swap (waiting);

        // One batch waits at a time: the epoch moves on again only once the
        // readers of the one before it have all left.
        if (waiting.empty() && ! retired.empty())
        {
            waiting.swap (retired);
            waitingParity = epoch.fetch_add (1) & 1u;

            if (drained())
            {
                freed.insert (freed.end(), std::make_move_iterator (waiting.begin()),
                              std::make_move_iterator (waiting.end()));
                waiting.clear();
            }
        }

        numRetired.store ((int) (retired.size() + waiting.size()));
    }

    // Destroyed here, outside the lock, so that a writer never waits for it.
    freed.clear();
    return numRetired.load() == 0;
}
