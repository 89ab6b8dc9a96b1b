#pragma once

#include "sensorlink/dispatcher.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace sensorlink_test
{
/**
    Registers a callback for every kind of item on a dispatcher and keeps what
    arrives, in order, for a test to wait for and inspect. Statistics are kept
    apart, since they arrive on their own clock.
*/
class ItemRecorder
{
public:
    explicit ItemRecorder (sensorlib::Dispatcher& dispatcher, bool withStatistics = false);

    /** Waits until at least `count` items came; false when they did not within the time-out. */
    bool waitForItems (std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds (10));

    /** Waits until an item satisfies the predicate. */
    bool waitUntil (const std::function<bool (const std::vector<sensorlib::DispatchItem>&)>& predicate,
                    std::chrono::milliseconds timeout = std::chrono::seconds (10));

    bool waitForStatistics (std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds (10));

    std::vector<sensorlib::DispatchItem> items() const;
    std::vector<sensorlib::Statistics> statistics() const;

    /** The ids the recorder registered, so a test can remove them. */
    const std::vector<std::uint64_t>& ids() const noexcept { return callbackIds; }

    // Callbacks hold the state, so that one still running after the recorder has gone touches nothing freed.
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<sensorlib::DispatchItem> received;
        std::vector<sensorlib::Statistics> stats;

        void add (sensorlib::DispatchItem item);
    };

private:
    std::shared_ptr<State> state = std::make_shared<State>();
    std::vector<std::uint64_t> callbackIds;
};

/** The tags of items, for comparing a whole sequence at once. */
std::vector<std::size_t> tagsOf (const std::vector<sensorlib::DispatchItem>& items);
} // namespace sensorlink_test
