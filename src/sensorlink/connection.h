#pragma once

#include "sensorlink/connections/transport.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sensorlib
{
/** Set once when a connection is freed; asynchronous work checks it (under its lock) before calling back. */
struct FreedFlag
{
    std::mutex lock;
    std::condition_variable changed;
    bool freed = false;
};

/** What a module says of itself in answer to a ping. */
struct PingResponse
{
    std::string interface;
    std::string name;
    std::string serialNumber;

    bool operator== (const PingResponse&) const = default;
};

/**
    Works out the three rates of a statistics record over the time since the
    previous record's timestamp, per second: each rounded to the nearest whole
    number, halves away from zero, and held within the range of a 32-bit
    unsigned number (0 where the division gives no number).
*/
void computeRates (Statistics& current, const Statistics& previous) noexcept;

/** Reads a ping answer: {"ping": {"interface", "name"/"deviceName", "sn"/"serialNumber"}} or the three as an array. */
std::optional<PingResponse> parsePingResponse (const CommandMessage& response);

/**
    Sends commands on a link and collects one response per command by key:
    retries + 1 attempts, each waiting up to the time-out for what is still
    unanswered. A response answers every pending command with its key,
    whoever asked for it, even a late answer to an earlier command. Texts that
    are not one JSON object of one member are never sent and stay unanswered.
    Called from within a callback of the link's own dispatcher, through whose
    thread the answers would have to come, it sends each command once and
    returns at once with every response absent.
*/
std::vector<std::optional<CommandMessage>> sendCommands (const std::shared_ptr<ReceiverCell>& receiver,
                                                         const WriteSender& writer,
                                                         const std::vector<std::string>& texts, std::uint32_t retries,
                                                         std::chrono::milliseconds timeout);

/**
    One link to one sensor module, made from a configuration: its transport,
    opening (also on a background thread), message callbacks on the
    dispatcher thread, commands, and a statistics thread that turns the
    receiver's counters into rates once per second. Destroying it ends it:
    no callback of it starts afterwards.
*/
class Connection
{
public:
    explicit Connection (ConnectionConfig config);
    ~Connection();

    /** Opens the transport; its result code (Ok on success). */
    SENSORLINK_Result open();

    /** Opens on a thread of its own and reports there, unless the connection has been destroyed meanwhile. */
    void openAsync (std::function<void (SENSORLINK_Result)> callback);

    void close();

    /** True while the link is open: false before opening, after closing, and once the peer has gone. */
    bool isOpen();

    int getType();
    ConnectionConfig getConfig();

    template <typename Record>
    std::uint64_t addRecordCallback (RecordCallback<Record> callback)
    {
        return withDispatcher ([&] (Dispatcher& d) { return d.addRecordCallback<Record> (std::move (callback)); });
    }

    /**
        Data message callbacks run on the receive thread itself from now on
        (Dispatcher::deliverDataOnReceivingThread()); from the next open on,
        that thread asks for round-robin real-time scheduling at the given
        priority, 0 for none. Meant to be called before opening.
    */
    void deliverDataOnReceiveThread (int realtimePriority);

    std::uint64_t addStatisticsCallback (StatisticsCallback callback);
    std::uint64_t addReceiveErrorCallback (ReceiveErrorCallback callback);
    std::uint64_t addEndOfFileCallback (EndOfFileCallback callback);

    /** Responses in command order, absent where none came; at once with none when the link was never opened. */
    std::vector<std::optional<CommandMessage>> sendCommands (const std::vector<std::string>& texts,
                                                             std::uint32_t retries, std::chrono::milliseconds timeout);

    /** The same on a thread of its own; no callback when there is nothing to write to or the connection has gone. */
    void sendCommandsAsync (std::vector<std::string> texts, std::uint32_t retries, std::chrono::milliseconds timeout,
                            std::function<void (std::vector<std::optional<CommandMessage>>)> callback);

    std::optional<PingResponse> ping();

    /** The transport cell, shared with mux children. */
    const std::shared_ptr<TransportCell>& getCell() const noexcept { return cell; }

private:
    std::shared_ptr<TransportCell> cell;
    std::shared_ptr<FreedFlag> freed;

    template <typename Fn>
    auto withDispatcher (Fn fn)
    {
        std::lock_guard cellLock (cell->lock);
        auto receiver = cell->transport->getReceiver();
        return fn (receiver->receiver.getDispatcher());
    }

    std::pair<std::shared_ptr<ReceiverCell>, std::optional<WriteSender>> commandEnds();

    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;
};

/** Builds the transport of a configuration's kind. */
std::unique_ptr<Transport> makeTransport (const ConnectionConfig& config);
} // namespace sensorlib
