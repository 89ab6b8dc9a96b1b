/*
 * Collects what a dispatcher delivers into one list that a test can wait on. The constructor
 * registers callbacks that append to a shared state under its mutex and then wake the waiters. The
 * wait methods sleep on that state's condition variable and test the lists again at each wake-up,
 * while the readers hand out copies taken under the same lock. Statistics go into a list of their
 * own but share the mutex and the condition.
 */
#include "ItemRecorder.h"

namespace sensorlink_test
{
using namespace sensorlib;

ItemRecorder::ItemRecorder (Dispatcher& dispatcher, bool withStatistics)
{
    // The lambdas copy this local pointer; naming the member inside them would capture the
    // recorder itself instead.
    auto s = state;
    callbackIds.push_back (dispatcher.addReceiveErrorCallback ([s] (ReceiveError e) { s->add (e); }));
    callbackIds.push_back (dispatcher.addCommandResponseCallback ([s] (CommandMessage m) { s->add (std::move (m)); }));
    callbackIds.push_back (dispatcher.addMuxCallback (
        [s] (std::uint8_t channel, std::vector<std::uint8_t> payload) {
            s->add (MuxData { channel, std::move (payload) });
        }));
    // Unpacks a default-made tuple just for its element types: the comma fold registers one
    // callback for each record type, in tuple order.
    std::apply (
        [&] (auto... records)
        {
            (callbackIds.push_back (dispatcher.addRecordCallback<decltype (records)> (
                 [s] (const decltype (records)& record) { s->add (record); })),
             ...);
        },
        DataMessageRecords {});
    callbackIds.push_back (dispatcher.addEndOfFileCallback ([s] { s->add (EndOfFile {}); }));

    if (withStatistics)
        callbackIds.push_back (dispatcher.addStatisticsCallback (
            [s] (const Statistics& statistics)
            {
                {
                    std::lock_guard lock (s->mutex);
                    s->stats.push_back (statistics);
                }
                s->changed.notify_all();
            }));
}

void ItemRecorder::State::add (DispatchItem item)
{
    {
        // The inner block releases the mutex before the notification, so a woken waiter doesn't
        // run straight into a held lock.
        std::lock_guard lock (mutex);
        received.push_back (std::move (item));
    }
    changed.notify_all();
}

// Items that came before the call count too, since the condition is tested before sleeping.
bool ItemRecorder::waitForItems (std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock (state->mutex);
    return state->changed.wait_for (lock, timeout, [&] { return state->received.size() >= count; });
}

// The predicate runs with the mutex held, so it must look at the list it is given and not call
// items() or another locking method, which would deadlock.
bool ItemRecorder::waitUntil (const std::function<bool (const std::vector<DispatchItem>&)>& predicate,
                              std::chrono::milliseconds timeout)
{
    std::unique_lock lock (state->mutex);
    return state->changed.wait_for (lock, timeout, [&] { return predicate (state->received); });
}

bool ItemRecorder::waitForStatistics (std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock (state->mutex);
    return state->changed.wait_for (lock, timeout, [&] { return state->stats.size() >= count; });
}

// Returns a copy, so items arriving later don't change what the test is inspecting.
std::vector<DispatchItem> ItemRecorder::items() const
{
    std::lock_guard lock (state->mutex);
    return state->received;
}

std::vector<Statistics> ItemRecorder::statistics() const
{
    std::lock_guard lock (state->mutex);
    return state->stats;
}

// A tag is the position of the item's type within the variant, not its content.
std::vector<std::size_t> tagsOf (const std::vector<DispatchItem>& items)
{
    std::vector<std::size_t> tags;

    for (auto& item : items)
        tags.push_back (item.index());

    return tags;
}
} // namespace sensorlink_test
