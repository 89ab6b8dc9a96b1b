/*
 * Passes received items to registered callbacks, either through a queue drained by a background
 * thread or directly on the caller's thread. Both routes end in Deliver, which picks the callback
 * list by the item's type. The queue, the callback lists and the counters live in a Shared object
 * owned jointly by the Dispatcher and its thread, so the thread can outlast the Dispatcher.
 * Callbacks are known by ids, which are needed to take them out again.
 */
#include "sensorlink/dispatcher.h"

#include <type_traits>

namespace sensorlib
{
namespace
{
// Ids come from one atomic counter for all lists passed here, so an id alone is enough to find its
// callback later.
template <typename Fn>
std::uint64_t addTo (Dispatcher::Shared& shared, CallbackList<Fn>& list, Fn callback)
{
    const auto id = shared.nextId.fetch_add (1);
    list.add (id, std::move (callback));
    return id;
}

template <typename Record>
void deliverRecord (Dispatcher::Shared& shared, const Record& record)
{
    // The type-free list is seldom used: while it is empty, a receive thread that delivers takes no lock for it.
    if (! shared.dataMessages.empty())
        shared.dataMessages.callEach (&shared, [&] (auto& callback)
                                      { callback (std::make_unique<DataMessageOf<Record>> (record)); });

    // The list is looked up by type in the tuple, so a record type without a list there fails to
    // compile.
    std::get<CallbackList<RecordCallback<Record>>> (shared.records)
        .callEach (&shared, [&] (auto& callback) { callback (record); });
}

// Visitor with one overload per kind of item. It holds only a reference, so the Shared object must
// outlive the visit.
struct Deliver
{
    Dispatcher::Shared& shared;

    void operator() (ReceiveError error) const
    {
        shared.receiveErrors.callEach (&shared, [&] (auto& callback) { callback (error); });
    }

    void operator() (const Statistics& statistics) const
    {
        shared.statistics.callEach (&shared, [&] (auto& callback) { callback (statistics); });
    }

    void operator() (const CommandMessage& message) const
    {
        shared.commandResponses.callEach (&shared, [&] (auto& callback) { callback (message); });
    }

    void operator() (const MuxData& data) const
    {
        shared.mux.callEach (&shared, [&] (auto& callback) { callback (data.channel, data.payload); });
    }

    void operator() (const EndOfFile&) const
    {
        shared.endOfFile.callEach (&shared, [&] (auto& callback) { callback(); });
    }

    // Takes the alternatives that have no overload of their own, the data records. For an exact
    // match a non-template overload wins, so errors, statistics and the like do not land here.
    template <typename Record>
    void operator() (const Record& record) const
    {
        deliverRecord (shared, record);
    }
};

// Tells at compile time whether Item is one of the tuple's types; the specialisation below unpacks
// the tuple and compares each in turn.
template <typename Item, typename Tuple>
struct DispatcherIsDataRecord;

template <typename Item, typename... Records>
struct DispatcherIsDataRecord<Item, std::tuple<Records...>>
{
    static constexpr bool value = (std::is_same_v<Item, Records> || ...);
};

// Body of the background thread. The shared_ptr is taken by value, so the queue and lists stay
// alive until the loop has ended, even if the Dispatcher is gone by then.
void run (std::shared_ptr<Dispatcher::Shared> shared)
{
    std::vector<DispatchItem> batch;

    while (shared->queue.receiveAll (batch))
        for (auto& item : batch)
            std::visit (Deliver { *shared }, item);

    shared->queue.closeReceiving();
}
} // namespace

// The thread is detached, so nothing can join it; it ends when receiveAll returns false.
Dispatcher::Dispatcher() : shared (std::make_shared<Shared>()) { std::thread (run, shared).detach(); }

// Closes the sending side but does not wait for the thread, so a callback may still be running
// when the destructor returns. What a callback captures must therefore not depend on the
// Dispatcher's lifetime.
Dispatcher::~Dispatcher() { shared->queue.closeSending(); }

std::uint64_t Dispatcher::addInertialCallback (RecordCallback<SENSORLINK_InertialMessage> callback)
{
    return addRecordCallback (std::move (callback));
}

std::uint64_t Dispatcher::addQuaternionCallback (RecordCallback<SENSORLINK_QuaternionMessage> callback)
{
    return addRecordCallback (std::move (callback));
}

std::uint64_t Dispatcher::addBatteryCallback (RecordCallback<SENSORLINK_BatteryMessage> callback)
{
    return addRecordCallback (std::move (callback));
}

std::uint64_t Dispatcher::addErrorCallback (RecordCallback<SENSORLINK_ErrorMessage> callback)
{
    return addRecordCallback (std::move (callback));
}

std::uint64_t Dispatcher::addNotificationCallback (RecordCallback<SENSORLINK_NotificationMessage> callback)
{
    return addRecordCallback (std::move (callback));
}

std::uint64_t Dispatcher::addSerialAccessoryCallback (RecordCallback<SENSORLINK_SerialAccessoryMessage> callback)
{
    return addRecordCallback (std::move (callback));
}

std::uint64_t Dispatcher::addCommandResponseCallback (CommandResponseCallback callback)
{
    return addTo (*shared, shared->commandResponses, std::move (callback));
}

std::uint64_t Dispatcher::addMuxCallback (MuxCallback callback)
{
    return addTo (*shared, shared->mux, std::move (callback));
}

std::uint64_t Dispatcher::addDataMessageCallback (DataMessageCallback callback)
{
    return addTo (*shared, shared->dataMessages, std::move (callback));
}

std::uint64_t Dispatcher::addReceiveErrorCallback (ReceiveErrorCallback callback)
{
    return addTo (*shared, shared->receiveErrors, std::move (callback));
}

std::uint64_t Dispatcher::addStatisticsCallback (StatisticsCallback callback)
{
    return addTo (*shared, shared->statistics, std::move (callback));
}

std::uint64_t Dispatcher::addEndOfFileCallback (EndOfFileCallback callback)
{
    return addTo (*shared, shared->endOfFile, std::move (callback));
}

namespace
{
// Tries each list in turn, since the id does not say which kind of callback it belongs to. The
// result is null when no list holds it, for example on a second removal.
std::shared_ptr<CallbackGate> takeOut (Dispatcher::Shared& shared, std::uint64_t id)
{
    std::shared_ptr<CallbackGate> gate;
    const auto from = [&] (auto& list)
    {
        // Assigns only on a hit, so the lists searched afterwards do not overwrite the gate with
        // null.
        if (auto removed = list.remove (id))
            gate = std::move (removed);
    };

    from (shared.receiveErrors);
    from (shared.statistics);
    from (shared.commandResponses);
    from (shared.mux);
    from (shared.dataMessages);
    std::apply ([&] (auto&... lists) { (from (lists), ...); }, shared.records);
    from (shared.endOfFile);
    return gate;
}
} // namespace

// Takes the callback out first and then waits on its gate, so what the callback uses can be
// released after the return. An unknown id returns at once.
void Dispatcher::removeCallback (std::uint64_t id)
{
    if (const auto gate = takeOut (*shared, id))
        waitUntilNotRunning (shared.get(), *gate);
}

// Unlike removeCallback this does not wait, so a call already in progress may still be running
// afterwards.
void Dispatcher::dropCallback (std::uint64_t id) { (void) takeOut (*shared, id); }

bool Dispatcher::isCallingBackOnThisThread() const noexcept { return isInCallbackOf (shared.get()); }

// Only sets a flag: neither send nor deliverOnThisThread looks at it, so the code that calls them
// has to read it and choose the route. Nothing here clears it again.
void Dispatcher::deliverDataOnReceivingThread() noexcept { shared->dataOnReceivingThread.store (true); }

bool Dispatcher::isDataDeliveredOnReceivingThread() const noexcept { return shared->dataOnReceivingThread.load(); }

// True only for the record types in DataMessageRecords; errors, statistics, command responses, mux
// data and end of file give false.
bool Dispatcher::isDataMessage (const DispatchItem& item) noexcept
{
    return std::visit (
        [] (const auto& alternative)
        { return DispatcherIsDataRecord<std::decay_t<decltype (alternative)>, DataMessageRecords>::value; },
        item);
}

// Bypasses the queue: the callbacks run before this returns, so a slow one holds up the caller,
// and they may run while the background thread delivers other items.
void Dispatcher::deliverOnThisThread (const DispatchItem& item) { std::visit (Deliver { *shared }, item); }

// Returns true only if the item was queued. An error nobody listens for gives false without
// counting as dropped.
bool Dispatcher::send (DispatchItem item)
{
    // A stream of bad lines (a flood of empty ones, say) costs nothing when nobody asked to hear of them.
    if (std::holds_alternative<ReceiveError> (item) && shared->receiveErrors.empty())
        return false;

    const auto sent = shared->queue.offer (std::move (item));

    // Only a full queue counts as a drop; any other refusal just returns false.
    if (sent == Channel<DispatchItem>::Sent::full)
        ++shared->dropped;

    return sent == Channel<DispatchItem>::Sent::yes;
}

std::uint64_t Dispatcher::getDroppedItems() const noexcept { return shared->dropped.load(); }

std::size_t Dispatcher::getQueuedItems() const { return shared->queue.size(); }
} // namespace sensorlib
