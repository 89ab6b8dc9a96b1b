#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

/**
    Frees what readers on other threads may still be looking at, once none of
    them can be any more. A reader holds a ReadSection while it uses what it
    found (a counter taken and given back: no lock, no allocation); a writer
    that has replaced an object retires it; one thread, the device thread,
    calls reclaim now and then, which frees what was retired before every
    section open at that time has ended. reclaim never waits for a reader: it
    tries again on a later call.

    Readers count themselves in one of two counters, chosen by an epoch that
    reclaim advances. Once advanced, new sections count in the other counter,
    so the old one drains to zero however busy the readers are.
*/
class GracePeriodReclaimer
{
public:
    GracePeriodReclaimer() = default;

    /** Frees everything still retired: no reader may be left by then. */
    ~GracePeriodReclaimer() = default;

    /** Keeps whatever the reader finds from being freed while the section lasts. Any thread. */
    class ReadSection
    {
    public:
        explicit ReadSection (const GracePeriodReclaimer& reclaimer) noexcept;
        ~ReadSection();

        ReadSection (const ReadSection&) = delete;
        ReadSection& operator= (const ReadSection&) = delete;

    private:
        std::atomic<int>* counter;
    };

    /** Takes over an object that no new reader can find any more. Any thread. */
    void retire (std::shared_ptr<const void> object);

    /**
        Frees what no reader can still see. Never waits: another thread in
        reclaim or retire, or a reader still inside, puts it off to a later
        call. Returns true when nothing is left retired.
    */
    bool reclaim();

    int getNumRetired() const noexcept { return numRetired.load(); }

private:
    struct alignas (64) Counter
    {
        std::atomic<int> count { 0 };
    };

    mutable std::atomic<unsigned> epoch { 0 };
    mutable std::array<Counter, 2> readers;

    std::mutex lock;
    std::vector<std::shared_ptr<const void>> retired;
    std::vector<std::shared_ptr<const void>> waiting; // retired before the epoch last moved on
    unsigned waitingParity = 0;
    std::atomic<int> numRetired { 0 };
};
