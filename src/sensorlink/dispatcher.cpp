#include "sensorlink/dispatcher.h"

#include <type_traits>

namespace sensorlib
{
namespace
{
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
    // Snapshots are held by name: a callback may replace the list while it runs. The type-free
    // list is seldom used: while it is empty, a receive thread that delivers takes no lock for it.
    if (! shared.dataMessages.empty())
    {
        const auto all = shared.dataMessages.snapshot();

        for (auto& entry : *all)
            entry.callback (std::make_unique<DataMessageOf<Record>> (record));
    }

    const auto own = std::get<CallbackList<RecordCallback<Record>>> (shared.records).snapshot();

    for (auto& entry : *own)
        entry.callback (record);
}

struct Deliver
{
    Dispatcher::Shared& shared;

    void operator() (ReceiveError error) const
    {
        const auto entries = shared.receiveErrors.snapshot();

        for (auto& entry : *entries)
            entry.callback (error);
    }

    void operator() (const Statistics& statistics) const
    {
        const auto entries = shared.statistics.snapshot();

        for (auto& entry : *entries)
            entry.callback (statistics);
    }

    void operator() (const CommandMessage& message) const
    {
        const auto entries = shared.commandResponses.snapshot();

        for (auto& entry : *entries)
            entry.callback (message);
    }

    void operator() (const MuxData& data) const
    {
        const auto entries = shared.mux.snapshot();

        for (auto& entry : *entries)
            entry.callback (data.channel, data.payload);
    }

    void operator() (const EndOfFile&) const
    {
        const auto entries = shared.endOfFile.snapshot();

        for (auto& entry : *entries)
            entry.callback();
    }

    template <typename Record>
    void operator() (const Record& record) const
    {
        deliverRecord (shared, record);
    }
};

template <typename Item, typename Tuple>
struct DispatcherIsDataRecord;

template <typename Item, typename... Records>
struct DispatcherIsDataRecord<Item, std::tuple<Records...>>
{
    static constexpr bool value = (std::is_same_v<Item, Records> || ...);
};

// The dispatcher whose data message the calling thread is delivering, so that waiting for that delivery is skipped.
thread_local const Dispatcher::Shared* dispatcherDeliveringOnThisThread = nullptr;

void run (std::shared_ptr<Dispatcher::Shared> shared)
{
    shared->threadId.store (std::this_thread::get_id());
    std::vector<DispatchItem> batch;

    while (shared->queue.receiveAll (batch))
    {
        for (auto& item : batch)
        {
            std::lock_guard delivering (shared->deliveryMutex);
            std::visit (Deliver { *shared }, item);
        }
    }

    shared->queue.closeReceiving();
}
} // namespace

Dispatcher::Dispatcher() : shared (std::make_shared<Shared>()) { std::thread (run, shared).detach(); }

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

void Dispatcher::removeCallback (std::uint64_t id)
{
    shared->receiveErrors.remove (id);
    shared->statistics.remove (id);
    shared->commandResponses.remove (id);
    shared->mux.remove (id);
    shared->dataMessages.remove (id);
    std::apply ([id] (auto&... lists) { (lists.remove (id), ...); }, shared->records);
    shared->endOfFile.remove (id);
}

void Dispatcher::waitForDelivery()
{
    if (shared->threadId.load() != std::this_thread::get_id())
        std::lock_guard wait (shared->deliveryMutex);

    if (dispatcherDeliveringOnThisThread == shared.get())
        return;

    // Counts compared modulo 2^32: a receiving thread delivers one item at a time, far fewer than 2^31 apart.
    const auto begun = shared->receivingDeliveriesBegun.load();

    for (auto ended = shared->receivingDeliveriesEnded.load(); static_cast<std::int32_t> (ended - begun) < 0;
         ended = shared->receivingDeliveriesEnded.load())
        shared->receivingDeliveriesEnded.wait (ended);
}

void Dispatcher::deliverDataOnReceivingThread() noexcept { shared->dataOnReceivingThread.store (true); }

bool Dispatcher::isDataDeliveredOnReceivingThread() const noexcept { return shared->dataOnReceivingThread.load(); }

bool Dispatcher::isDataMessage (const DispatchItem& item) noexcept
{
    return std::visit (
        [] (const auto& alternative)
        { return DispatcherIsDataRecord<std::decay_t<decltype (alternative)>, DataMessageRecords>::value; },
        item);
}

void Dispatcher::deliverOnThisThread (const DispatchItem& item)
{
    struct Delivering
    {
        Shared& shared;
        const Shared* outer = dispatcherDeliveringOnThisThread;

        explicit Delivering (Shared& s) : shared (s)
        {
            shared.receivingDeliveriesBegun.fetch_add (1);
            dispatcherDeliveringOnThisThread = &shared;
        }

        ~Delivering()
        {
            dispatcherDeliveringOnThisThread = outer;
            shared.receivingDeliveriesEnded.fetch_add (1);
            shared.receivingDeliveriesEnded.notify_all(); // no system call while nobody waits
        }
    };

    const Delivering delivering (*shared);
    std::visit (Deliver { *shared }, item);
}

bool Dispatcher::send (DispatchItem item)
{
    // A stream of bad lines (a flood of empty ones, say) costs nothing when nobody asked to hear of them.
    if (std::holds_alternative<ReceiveError> (item) && shared->receiveErrors.empty())
        return false;

    const auto sent = shared->queue.offer (std::move (item));

    if (sent == Channel<DispatchItem>::Sent::full)
        ++shared->dropped;

    return sent == Channel<DispatchItem>::Sent::yes;
}

std::uint64_t Dispatcher::getDroppedItems() const noexcept { return shared->dropped.load(); }

std::size_t Dispatcher::getQueuedItems() const { return shared->queue.size(); }
} // namespace sensorlib
