#include "sensorlink/dispatcher.h"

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
    // Snapshots are held by name: a callback may replace the list while it runs.
    const auto all = shared.dataMessages.snapshot();

    for (auto& entry : *all)
        entry.callback (std::make_unique<DataMessageOf<Record>> (record));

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
    if (shared->threadId.load() == std::this_thread::get_id())
        return;

    std::lock_guard wait (shared->deliveryMutex);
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
