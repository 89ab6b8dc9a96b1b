/*
 * Builds the transport that a configuration names and runs everything a connection does on top of
 * it: opening and closing, periodic statistics, and commands matched to their responses. Calls on
 * the transport go through the cell's lock, while waits for responses and removals of callbacks
 * happen outside it, on shared pointers copied out first. Background threads are detached and hold
 * shares of the cell, the receiver or the freed flag rather than the connection, so they may
 * outlive it. The freed flag ties them together: once it is set, the statistics thread ends and no
 * further asynchronous callback starts.
 */
#include "sensorlink/connection.h"

#include "sensorlink/connections/file_connection.h"
#include "sensorlink/connections/mux_connection.h"
#include "sensorlink/connections/serial_connection.h"
#include "sensorlink/connections/tcp_connection.h"
#include "sensorlink/connections/udp_connection.h"
#include "sensorlink/timing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>

namespace sensorlib
{
// The overload is chosen by the type the variant holds, so an alternative that no overload accepts
// stops the build instead of failing at run time.
std::unique_ptr<Transport> makeTransport (const ConnectionConfig& config)
{
    struct Make
    {
        std::unique_ptr<Transport> operator() (const UsbConfig& c) const { return std::make_unique<UsbConnection> (c); }
        std::unique_ptr<Transport> operator() (const SerialConfig& c) const
        {
            return std::make_unique<SerialConnection> (c);
        }
        std::unique_ptr<Transport> operator() (const TcpConfig& c) const { return std::make_unique<TcpConnection> (c); }
        std::unique_ptr<Transport> operator() (const UdpConfig& c) const { return std::make_unique<UdpConnection> (c); }
        std::unique_ptr<Transport> operator() (const BluetoothConfig& c) const
        {
            return std::make_unique<BluetoothConnection> (c);
        }
        std::unique_ptr<Transport> operator() (const FileConfig& c) const
        {
            return std::make_unique<FileConnection> (c);
        }
        std::unique_ptr<Transport> operator() (const MuxConfig& c) const { return std::make_unique<MuxConnection> (c); }
    };

    return std::visit (Make {}, config);
}

namespace
{
// Growth of a counter per second, rounded and held within 32 bits: from 500 to 1500 in 2 s gives
// 500. The subtraction is unsigned, so `previous` must not exceed `total`. With an interval of
// zero, any growth divides to infinity and comes out as the maximum.
std::uint32_t rateOf (std::uint64_t total, std::uint64_t previous, float interval)
{
    const float rate = static_cast<float> (total - previous) / interval;

    // 0 / 0, when nothing was counted in no time. NaN fails both comparisons below and would reach
    // the cast, which is undefined for it.
    if (std::isnan (rate))
        return 0;

    const float rounded = std::round (rate);

    if (rounded <= 0.0f)
        return 0;

    // As a float the maximum rounds up to 4294967296, so `>=` catches every value the cast could
    // not hold; the next smaller float, 4294967040, still fits.
    if (rounded >= static_cast<float> (std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();

    return static_cast<std::uint32_t> (rounded);
}

// The freed flag whose lock this thread holds while it runs an asynchronous callback of that connection.
thread_local const FreedFlag* flagHeldForCallback = nullptr;

/** Calls back under the freed flag's lock unless the connection has been freed, noting whose lock is held. */
template <typename Call>
void callBackUnlessFreed (FreedFlag& freed, Call&& call)
{
    struct Noted
    {
        // Initialised before the constructor's body overwrites the flag, so a callback run within
        // another one restores the outer one's flag when it ends.
        const FreedFlag* outer = flagHeldForCallback;

        explicit Noted (const FreedFlag& f) { flagHeldForCallback = &f; }
        ~Noted() { flagHeldForCallback = outer; }
    };

    // Held for the whole call: a destructor on another thread waits here until the callback has
    // returned, and a callback that comes after it finds the flag set.
    std::lock_guard lock (freed.lock);

    if (freed.freed)
        return;

    const Noted noted (freed);
    call();
}

// Body of the statistics thread, one round per interval until the connection is freed. Timestamps
// are microseconds since `created`, and the interval is read once, so a later change of the timing
// does not reach a running thread.
void runStatistics (std::shared_ptr<ReceiverCell> receiver, std::shared_ptr<FreedFlag> freed,
                    std::chrono::steady_clock::time_point created)
{
    Statistics previous;
    const auto interval = getTiming().statisticsInterval;

    for (;;)
    {
        {
            std::unique_lock lock (freed->lock);

            // True once the connection is freed, which ends the thread without waiting out the
            // interval; false when the interval has passed, which starts a round. The predicate
            // keeps a spurious wake-up from cutting an interval short.
            if (freed->changed.wait_for (lock, interval, [&] { return freed->freed; }))
                return;
        }

        {
            auto statistics = receiver->receiver.getStatistics();
            statistics.timestamp = static_cast<std::uint64_t> (
                std::chrono::duration_cast<std::chrono::microseconds> (std::chrono::steady_clock::now() - created)
                    .count());
            computeRates (statistics, previous);
            // Replaced after the rates are computed: done earlier, every difference would be zero
            // and every rate would read 0.
            previous = statistics;
            receiver->receiver.getDispatcher().send (statistics);
        }
    }
}

} // namespace

// Sets the three rates from the totals and microsecond timestamps of two readings. Timestamps
// 1,000,000 and 3,000,000 are 2 s apart, so a message total going from 100 to 300 gives a rate of
// 100.
void computeRates (Statistics& current, const Statistics& previous) noexcept
{
    const auto seconds = static_cast<float> (current.timestamp - previous.timestamp) / 1'000'000.0f;
    current.dataRate = rateOf (current.dataTotal, previous.dataTotal, seconds);
    current.messageRate = rateOf (current.messageTotal, previous.messageTotal, seconds);
    current.errorRate = rateOf (current.errorTotal, previous.errorTotal, seconds);
}

namespace
{
// Reads a text that may be stored under either of two names, but not under both. `out` is written
// only on success.
bool pingTextMember (const nlohmann::json& object, const char* name, const char* otherName, std::string& out)
{
    const auto first = object.find (name);
    const auto second = object.find (otherName);

    if ((first == object.end()) == (second == object.end()))
        return false; // missing, or present under both names

    const auto& value = first != object.end() ? *first : *second;

    if (! value.is_string())
        return false;

    out = value.get<std::string>();
    return true;
}
} // namespace

// Accepts two shapes of the "ping" value: an array of exactly three strings, or an object with
// "interface", a name and a serial number. Anything else gives no result, never a partly filled
// one.
std::optional<PingResponse> parsePingResponse (const CommandMessage& response)
{
    // With exceptions off, text that does not parse gives a discarded value, which is not an
    // object and so is turned away by the next check.
    const auto json = nlohmann::json::parse (response.json, nullptr, false);

    if (! json.is_object())
        return std::nullopt;

    const auto ping = json.find ("ping");

    if (ping == json.end())
        return std::nullopt;

    PingResponse result;

    if (ping->is_array())
    {
        // The size is checked first because indexing a constant array past its end is undefined.
        if (ping->size() != 3 || ! (*ping)[0].is_string() || ! (*ping)[1].is_string() || ! (*ping)[2].is_string())
            return std::nullopt;

        return PingResponse { (*ping)[0].get<std::string>(), (*ping)[1].get<std::string>(),
                              (*ping)[2].get<std::string>() };
    }

    if (! ping->is_object())
        return std::nullopt;

    const auto interface = ping->find ("interface");

    if (interface == ping->end() || ! interface->is_string())
        return std::nullopt;

    result.interface = interface->get<std::string>();

    // Each text has its own pair of names, so an object may mix them, such as "name" with
    // "serialNumber".
    if (! pingTextMember (*ping, "name", "deviceName", result.name) ||
        ! pingTextMember (*ping, "sn", "serialNumber", result.serialNumber))
        return std::nullopt;

    return result;
}

namespace
{
std::vector<std::uint8_t> lineOf (const CommandMessage& command)
{
    std::vector<std::uint8_t> line (command.json.begin(), command.json.end());
    // The newline ends the command. The JSON before it is compact, with line breaks inside strings
    // escaped, so it holds no other.
    line.push_back ('\n');
    return line;
}
} // namespace

// Returns one entry per text, in the same order; an entry is empty when its text did not parse or
// no response came. Blocks for about (retries + 1) × timeout at most: 2 retries of 100 ms mean up
// to three sends and some 300 ms of waiting.
std::vector<std::optional<CommandMessage>> sendCommands (const std::shared_ptr<ReceiverCell>& receiver,
                                                         const WriteSender& writer,
                                                         const std::vector<std::string>& texts, std::uint32_t retries,
                                                         std::chrono::milliseconds timeout)
{
    struct Pending
    {
        std::optional<CommandMessage> command;
        std::optional<CommandMessage> response;
    };

    std::vector<Pending> pending (texts.size());
    std::size_t awaiting = 0;

    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        auto parsed = parseCommandMessage (std::string_view (texts[i]));

        // A text that does not parse keeps its place but is neither sent nor waited for.
        if (auto* command = std::get_if<CommandMessage> (&parsed))
        {
            pending[i].command = std::move (*command);
            ++awaiting;
        }
    }

    std::vector<std::optional<CommandMessage>> results;

    // From a callback of this link, the answers could only come through the thread that runs it: the commands
    // go out once, and nothing is waited for.
    if (awaiting > 0 && receiver->receiver.getDispatcher().isCallingBackOnThisThread())
    {
        for (auto& p : pending)
            if (p.command)
                (void) writer->send (lineOf (*p.command));

        awaiting = 0;
    }

    if (awaiting > 0)
    {
        // Bounded, as whatever a module floods the link with passes through it while a send waits.
        auto responses = std::make_shared<Channel<CommandMessage>> (Dispatcher::queueCapacity);
        // Registered before the first send, so that a quick response is not missed. The callback
        // holds its own share of the channel.
        const auto id = receiver->receiver.getDispatcher().addCommandResponseCallback (
            [responses] (CommandMessage message) { (void) responses->send (std::move (message)); });

        for (std::uint32_t attempt = 0; attempt <= retries && awaiting > 0; ++attempt)
        {
            for (auto& p : pending)
            {
                // Later attempts repeat just the commands still unanswered. A refused send is not
                // told apart from a missing response: both are left to the next attempt.
                if (p.command && ! p.response)
                    (void) writer->send (lineOf (*p.command));
            }

            // One deadline for the whole attempt; responses that arrive do not extend it.
            const auto deadline = std::chrono::steady_clock::now() + timeout;

            // The clock is checked here too, because receiveUntil() still hands out queued items
            // after the deadline, and a stream of unrelated responses could otherwise prolong the
            // attempt.
            while (awaiting > 0 && std::chrono::steady_clock::now() < deadline)
            {
                const auto response = responses->receiveUntil (deadline);

                if (! response)
                    break;

                for (auto& p : pending)
                {
                    // The key is all that links a response to a command. Two pending commands with
                    // the same key are both answered by the first such response, hence the copy,
                    // and a late response to an earlier attempt counts as well.
                    if (p.command && ! p.response && p.command->key == response->key)
                    {
                        p.response = *response;
                        --awaiting;
                    }
                }
            }
        }

        receiver->receiver.getDispatcher().removeCallback (id);
    }

    for (auto& p : pending)
        results.push_back (std::move (p.response));

    return results;
}

Connection::Connection (ConnectionConfig config)
    : cell (std::make_shared<TransportCell>()),
      freed (std::make_shared<FreedFlag>())
{
    cell->transport = makeTransport (config);
    // The thread is given the receiver and the flag, not `this`, as it may still be finishing a
    // round when the connection is gone.
    std::thread (runStatistics, cell->transport->getReceiver(), freed, std::chrono::steady_clock::now()).detach();
}

Connection::~Connection()
{
    // Freed from within one of its own asynchronous callbacks, this thread holds the flag's lock already: the
    // connection ends now, without waiting for the callback that this thread is running.
    if (flagHeldForCallback == freed.get())
    {
        freed->freed = true;
    }
    else
    {
        std::lock_guard lock (freed->lock);
        freed->freed = true;
    }

    // Wakes the statistics thread from its wait so that it ends now.
    freed->changed.notify_all();
    std::shared_ptr<ReceiverCell> receiver;

    {
        std::lock_guard cellLock (cell->lock);
        receiver = cell->transport->getReceiver();
    }

    // Each removal waits for a call of its callback still running, which may call into this connection:
    // no lock of it is held meanwhile.
    auto& dispatcher = receiver->receiver.getDispatcher();
    const auto last = dispatcher.nextCallbackId();

    // Goes through the whole range of ids, so callbacks whose ids nobody kept are removed too.
    for (std::uint64_t id = 0; id < last; ++id)
        dispatcher.removeCallback (id);

    // Also raises the count of closes, so an openAsync() thread that has not yet got the lock
    // leaves the link closed.
    close();
}

SENSORLINK_Result Connection::open()
{
    std::lock_guard lock (cell->lock);
    return toResult (cell->transport->open());
}

void Connection::openAsync (std::function<void (SENSORLINK_Result)> callback)
{
    std::uint64_t closesBefore;

    {
        std::lock_guard lock (cell->lock);
        // Read on the caller's thread, before the new one starts, so that a close() right after
        // this call is noticed: asked for at 3 closes, the open finds 4 and reports Interrupted.
        closesBefore = cell->closes;
    }

    std::thread (
        [cell = cell, freed = freed, closesBefore, callback = std::move (callback)]
        {
            SENSORLINK_Result result;

            {
                std::lock_guard lock (cell->lock);

                // Closed (or freed, which closes) since the open was asked for: the link stays closed and
                // its port free. An open that comes first is closed by that close.
                if (cell->closes != closesBefore)
                    result = toResult (IoFailureKind::Interrupted);
                else
                    result = toResult (cell->transport->open());
            }

            // The cell's lock is released by now, so the callback may call open(), close() or
            // isOpen() on this connection.
            callBackUnlessFreed (*freed, [&] { callback (result); });
        })
        .detach();
}

void Connection::close()
{
    std::lock_guard lock (cell->lock);
    // Counted even when the link is not open, since an asynchronous open may be pending.
    ++cell->closes;
    cell->transport->close();
}

bool Connection::isOpen()
{
    std::lock_guard lock (cell->lock);
    return cell->transport->isOpen();
}

int Connection::getType()
{
    std::lock_guard lock (cell->lock);
    // The number is the position of the configuration's type in the variant, so reordering its
    // alternatives changes what callers get.
    return static_cast<int> (cell->transport->getConfig().index());
}

ConnectionConfig Connection::getConfig()
{
    std::lock_guard lock (cell->lock);
    return cell->transport->getConfig();
}

void Connection::deliverDataOnReceiveThread (int realtimePriority)
{
    std::lock_guard cellLock (cell->lock);
    auto receiver = cell->transport->getReceiver();
    // Stored before delivery is switched over; a negative priority becomes 0.
    receiver->receiveThreadPriority.store (std::max (0, realtimePriority));
    receiver->receiver.getDispatcher().deliverDataOnReceivingThread();
}

std::uint64_t Connection::addStatisticsCallback (StatisticsCallback callback)
{
    return withDispatcher ([&] (Dispatcher& d) { return d.addStatisticsCallback (std::move (callback)); });
}

std::uint64_t Connection::addReceiveErrorCallback (ReceiveErrorCallback callback)
{
    return withDispatcher ([&] (Dispatcher& d) { return d.addReceiveErrorCallback (std::move (callback)); });
}

std::uint64_t Connection::addEndOfFileCallback (EndOfFileCallback callback)
{
    return withDispatcher ([&] (Dispatcher& d) { return d.addEndOfFileCallback (std::move (callback)); });
}

// Takes both ends under one lock and hands out copies, so that a command can wait for its
// responses without keeping close() or isOpen() waiting.
std::pair<std::shared_ptr<ReceiverCell>, std::optional<WriteSender>> Connection::commandEnds()
{
    std::lock_guard lock (cell->lock);
    return { cell->transport->getReceiver(), cell->transport->getWriteSender() };
}

std::vector<std::optional<CommandMessage>> Connection::sendCommands (const std::vector<std::string>& texts,
                                                                     std::uint32_t retries,
                                                                     std::chrono::milliseconds timeout)
{
    auto [receiver, writer] = commandEnds();

    // An empty vector means that there was nothing to write to, unlike a vector of empty entries,
    // which means that no response came.
    if (! writer)
        return {};

    return sensorlib::sendCommands (receiver, *writer, texts, retries, timeout);
}

void Connection::sendCommandsAsync (std::vector<std::string> texts, std::uint32_t retries,
                                    std::chrono::milliseconds timeout,
                                    std::function<void (std::vector<std::optional<CommandMessage>>)> callback)
{
    auto [receiver, writer] = commandEnds();

    // Without a writer no thread is started and the callback is not called.
    if (! writer)
        return;

    std::thread (
        [receiver = receiver, writer = *writer, texts = std::move (texts), retries, timeout, freed = freed,
         callback = std::move (callback)]
        {
            // Waits without the freed flag's lock, so freeing the connection is not held up by the
            // timeouts; the responses are then dropped.
            auto responses = sensorlib::sendCommands (receiver, writer, texts, retries, timeout);
            callBackUnlessFreed (*freed, [&] { callback (std::move (responses)); });
        })
        .detach();
}

// Blocks like sendCommands(). Called from a callback of this link it sends the ping but gives no
// result, as nothing is waited for there.
std::optional<PingResponse> Connection::ping()
{
    const auto timing = getTiming();
    const auto responses = sendCommands ({ "{\"ping\":null}" }, timing.pingRetries, timing.pingAttemptTimeout);

    if (responses.empty() || ! responses[0])
        return std::nullopt;

    return parsePingResponse (*responses[0]);
}
} // namespace sensorlib
