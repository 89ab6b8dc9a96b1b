#pragma once

#include "sensorlink/callback_list.h"
#include "sensorlink/channel.h"
#include "sensorlink/command_message.h"
#include "sensorlink/data_messages/data_message.h"
#include "sensorlink/thread_priority.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <variant>
#include <vector>

namespace sensorlib
{
/** The receiver's counters and the rates that the statistics thread works out once per second. */
struct Statistics
{
    std::uint64_t timestamp = 0; // microseconds since the connection was made, at the last update
    std::uint64_t dataTotal = 0;
    std::uint32_t dataRate = 0;
    std::uint64_t messageTotal = 0;
    std::uint32_t messageRate = 0;
    std::uint64_t errorTotal = 0;
    std::uint32_t errorRate = 0;

    bool operator== (const Statistics&) const = default;
};

/** One line of a multiplexed channel: its channel number and its bytes with their line feed. */
struct MuxData
{
    std::uint8_t channel = 0;
    std::vector<std::uint8_t> payload;
};

struct EndOfFile
{
};

/** What the dispatcher delivers; the alternative's index is the item's tag (0 to 19). */
using DispatchItem =
    std::variant<ReceiveError, Statistics, CommandMessage, MuxData, SENSORLINK_InertialMessage,
                 SENSORLINK_MagnetometerMessage, SENSORLINK_QuaternionMessage, SENSORLINK_RotationMatrixMessage,
                 SENSORLINK_EulerAnglesMessage, SENSORLINK_LinearAccelerationMessage,
                 SENSORLINK_EarthAccelerationMessage, SENSORLINK_AhrsStatusMessage,
                 SENSORLINK_HighGAccelerometerMessage, SENSORLINK_TemperatureMessage, SENSORLINK_BatteryMessage,
                 SENSORLINK_RssiMessage, SENSORLINK_SerialAccessoryMessage, SENSORLINK_NotificationMessage,
                 SENSORLINK_ErrorMessage, EndOfFile>;

using ReceiveErrorCallback = std::function<void (ReceiveError)>;
using StatisticsCallback = std::function<void (const Statistics&)>;
using CommandResponseCallback = std::function<void (CommandMessage)>;
using MuxCallback = std::function<void (std::uint8_t channel, std::vector<std::uint8_t> payload)>;
using DataMessageCallback = std::function<void (std::unique_ptr<DataMessage>)>;
using EndOfFileCallback = std::function<void()>;
template <typename Record>
using RecordCallback = std::function<void (const Record&)>;

/**
    Delivers what a connection produces to its registered callbacks, on one
    thread of its own, in the order in which the items were queued.

    What comes from outside must not grow memory without bound: a receive
    error that no callback would hear of is dropped when it is sent, and the
    queue holds at most queueCapacity items; an item that finds it full is
    dropped and counted (the stream goes on, only that item is lost).

    No lock of the dispatcher is held while a callback runs, so a callback may
    add callbacks, remove them, or call into its connection. Once a removal
    has returned, the removed callback is neither running nor called again,
    so what it captured may be released; made from within a callback of the
    same dispatcher, it returns at once and the callback is not called again.
*/
class Dispatcher
{
public:
    /** Several seconds of a module's fastest stream; a mux line may carry up to 4 KB, so at most some 16 MB. */
    static constexpr std::size_t queueCapacity = 4096;

    Dispatcher();
    ~Dispatcher();

    std::uint64_t addInertialCallback (RecordCallback<SENSORLINK_InertialMessage> callback);
    std::uint64_t addQuaternionCallback (RecordCallback<SENSORLINK_QuaternionMessage> callback);
    std::uint64_t addBatteryCallback (RecordCallback<SENSORLINK_BatteryMessage> callback);
    std::uint64_t addErrorCallback (RecordCallback<SENSORLINK_ErrorMessage> callback);
    std::uint64_t addNotificationCallback (RecordCallback<SENSORLINK_NotificationMessage> callback);
    std::uint64_t addSerialAccessoryCallback (RecordCallback<SENSORLINK_SerialAccessoryMessage> callback);
    std::uint64_t addCommandResponseCallback (CommandResponseCallback callback);
    std::uint64_t addMuxCallback (MuxCallback callback);

    /** Every data message as an owned copy behind the type-free interface (the CSV writer's view). */
    std::uint64_t addDataMessageCallback (DataMessageCallback callback);
    std::uint64_t addReceiveErrorCallback (ReceiveErrorCallback callback);
    std::uint64_t addStatisticsCallback (StatisticsCallback callback);
    std::uint64_t addEndOfFileCallback (EndOfFileCallback callback);

    /** Any data message kind by its record type. */
    template <typename Record>
    std::uint64_t addRecordCallback (RecordCallback<Record> callback);

    /**
        Removes the callback with this id from whichever list holds it and
        waits until no call of it is running (on the dispatcher thread or on
        a receiving thread), unless called from within a callback of this
        dispatcher. An unknown id changes nothing. The caller must hold no
        lock that the callback may take.
    */
    void removeCallback (std::uint64_t id);

    /** Removes it without waiting for a call of it that is running: for callbacks that hold only what they own. */
    void dropCallback (std::uint64_t id);

    /** True while the calling thread runs a callback of this dispatcher (on its thread or on a receiving thread). */
    bool isCallingBackOnThisThread() const noexcept;

    /**
        From now on data messages are delivered by the thread that decodes
        them (the receive thread of the connection), at once and in their
        order, instead of by the dispatcher thread, which keeps every other
        kind. The thread a message arrives on then is the one that handles
        it: nothing between them waits for another thread.
    */
    void deliverDataOnReceivingThread() noexcept;
    bool isDataDeliveredOnReceivingThread() const noexcept;

    /** Calls the callbacks of one item on the calling thread, now (a data message of a receiving thread). */
    void deliverOnThisThread (const DispatchItem& item);

    /** Whether the item is one of the fifteen data messages. */
    static bool isDataMessage (const DispatchItem& item) noexcept;

    /** The next id that will be handed out: every id below it has been used. */
    std::uint64_t nextCallbackId() const noexcept;

    /**
        Queues an item; false (and the item dropped) for a receive error with
        no callback to hear of it, when the queue is full (counted) or when
        the dispatcher thread has ended. Never waits.
    */
    bool send (DispatchItem item);

    /** Items dropped so far because the queue was full. */
    std::uint64_t getDroppedItems() const noexcept;

    /** Items waiting for delivery now. */
    std::size_t getQueuedItems() const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared;

    Dispatcher (const Dispatcher&) = delete;
    Dispatcher& operator= (const Dispatcher&) = delete;
};

namespace detail
{
template <typename Tuple>
struct RecordCallbackLists;

template <typename... Records>
struct RecordCallbackLists<std::tuple<Records...>>
{
    using type = std::tuple<CallbackList<RecordCallback<Records>>...>;
};
} // namespace detail

struct Dispatcher::Shared
{
    Channel<DispatchItem> queue { queueCapacity };
    std::atomic<std::uint64_t> nextId { 0 };
    std::atomic<std::uint64_t> dropped { 0 };

    CallbackList<ReceiveErrorCallback> receiveErrors;
    CallbackList<StatisticsCallback> statistics;
    CallbackList<CommandResponseCallback> commandResponses;
    CallbackList<MuxCallback> mux;
    CallbackList<DataMessageCallback> dataMessages;
    detail::RecordCallbackLists<DataMessageRecords>::type records;
    CallbackList<EndOfFileCallback> endOfFile;

    std::atomic<bool> dataOnReceivingThread { false };
};

inline std::uint64_t Dispatcher::nextCallbackId() const noexcept { return shared->nextId.load(); }

template <typename Record>
std::uint64_t Dispatcher::addRecordCallback (RecordCallback<Record> callback)
{
    const auto id = shared->nextId.fetch_add (1);
    std::get<CallbackList<RecordCallback<Record>>> (shared->records).add (id, std::move (callback));
    return id;
}
} // namespace sensorlib
