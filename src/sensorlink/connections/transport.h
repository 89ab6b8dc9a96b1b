#pragma once

#include "sensorlink/channel.h"
#include "sensorlink/connection_config.h"
#include "sensorlink/io_failure.h"
#include "sensorlink/receiver.h"
#include "sensorlink/wakeup.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sensorlib
{
using WriteChannel = Channel<std::vector<std::uint8_t>>;

/** The sending end of a transport's write channel: buffers queued here go out on the medium in order. */
using WriteSender = std::shared_ptr<WriteChannel>;

/**
    What a transport's thread is told (a close request) and what it tells back:
    that it has ended and let go of its medium, by close or by a lost link.
*/
class ThreadControl
{
public:
    std::atomic<bool> closeRequested { false };
    std::atomic<std::thread::id> threadId {}; // set by the thread when it starts

    // The thread sleeps on this beside its medium; a close request and a buffer queued to write wake it.
    Wakeup wakeup;

    /** True until the thread has released its medium. */
    bool isRunning() const
    {
        std::lock_guard guard (lock);
        return running;
    }

    /** Called by the thread last, once its port, socket or file is closed. */
    void finished()
    {
        {
            std::lock_guard guard (lock);
            running = false;
        }

        ended.notify_all();
    }

    /**
        Asks the thread to end and returns once it has released its medium, so
        that the port can be opened again at once. The thread sees the request
        within one turn of its loop; it never waits for anything this caller
        may hold.
    */
    void closeAndWait()
    {
        closeRequested = true;
        wakeup.notify();

        // Asked by a callback on the thread itself: it ends once the callback has returned.
        if (threadId.load() == std::this_thread::get_id())
            return;

        std::unique_lock guard (lock);
        ended.wait (guard, [this] { return ! running; });
    }

private:
    mutable std::mutex lock;
    std::condition_variable ended;
    bool running = true;
};

/**
    Moves raw bytes between one sensor module and the library: opens its medium,
    runs one thread that feeds every received chunk to the receiver and writes
    every queued buffer, and lets that thread end when told to close.
*/
class Transport
{
public:
    virtual ~Transport() = default;

    /**
        Opens the medium and starts the thread. A thread still running from an
        earlier open is ended once the new medium is open; when the new one
        cannot be opened, that thread goes on as if nothing had happened.
    */
    virtual std::optional<IoFailure> open() = 0;

    /**
        Ends the thread and returns once it has released its medium; called on
        that thread (by a callback it delivers), only asks it to end.
    */
    virtual void close() = 0;

    virtual ConnectionConfig getConfig() const = 0;
    virtual std::shared_ptr<ReceiverCell> getReceiver() const = 0;

    /** A sender for the write channel once the transport has been opened; nothing before that. */
    virtual std::optional<WriteSender> getWriteSender() const = 0;

    /** True while the transport's thread runs: opened and neither closed nor lost its link. */
    virtual bool isOpen() const = 0;
};

/** A connection's transport behind the connection lock, shared with mux children and asynchronous opens. */
struct TransportCell
{
    std::mutex lock;
    std::unique_ptr<Transport> transport;

    // Counts the closes, so that an open asked for on another thread before a close does not happen after it.
    std::uint64_t closes = 0;
};

/**
    The state that every kind of transport keeps for its thread: the receiver,
    the current thread's control and write channel. open() of a kind opens its
    medium and hands it to startThread() (transport_thread.h) with its loop.
*/
class TransportBase : public Transport
{
public:
    TransportBase() : receiver (std::make_shared<ReceiverCell>()) {}

    // A transport let go of while open still ends its thread, so that no thread outlives it holding a port.
    ~TransportBase() override { TransportBase::close(); }

    void close() override
    {
        if (control != nullptr)
            control->closeAndWait();
    }

    std::shared_ptr<ReceiverCell> getReceiver() const override { return receiver; }

    std::optional<WriteSender> getWriteSender() const override
    {
        if (writeChannel == nullptr)
            return std::nullopt;

        return writeChannel;
    }

    bool isOpen() const override { return control != nullptr && control->isRunning(); }

protected:
    std::shared_ptr<ReceiverCell> receiver;
    std::shared_ptr<ThreadControl> control;
    std::shared_ptr<WriteChannel> writeChannel;

    /**
        For open() once its medium is open: ends the thread of an earlier open,
        then starts a new one that runs the transport loop on the medium with
        `read` and `write` (transport_thread.h). When no thread can be started
        the medium is closed again and the failure returned.
    */
    template <typename Medium, typename Read, typename Write>
    std::optional<IoFailure> startThread (std::unique_ptr<Medium> medium, bool withWriteChannel, Read read,
                                          Write write);

    /** Ends the thread of an earlier open (if any) and makes the control and write channel of a new one. */
    void replaceThread (bool withWriteChannel)
    {
        close();
        control = std::make_shared<ThreadControl>();

        // A buffer queued wakes the thread; the channel keeps the control (and so the wake-up) alive.
        writeChannel = withWriteChannel
                           ? std::make_shared<WriteChannel> (0, std::shared_ptr<Wakeup> (control, &control->wakeup))
                           : nullptr;
    }
};

/**
    Feeds one chunk to a receiver under its lock. Data messages that the
    dispatcher leaves to the receiving thread are delivered here, one line at
    a time with the lock let go, so that their callbacks may call into their
    connection as the dispatcher thread's may.
*/
inline void feedReceiver (ReceiverCell& cell, const std::uint8_t* bytes, std::size_t count)
{
    std::size_t fed = 0;

    do
    {
        Receiver::Taken taken;

        {
            std::lock_guard lock (cell.lock);
            taken = cell.receiver.processBytesUntilData (bytes + fed, count - fed);
        }

        fed += taken.bytes;

        if (taken.data)
            cell.receiver.getDispatcher().deliverOnThisThread (*taken.data);
    } while (fed < count);
}

/** Ends the line in progress at a datagram's end (Receiver::endDatagram()), delivering as feedReceiver() does. */
inline void endDatagram (ReceiverCell& cell, bool cut)
{
    std::optional<DispatchItem> data;

    {
        std::lock_guard lock (cell.lock);
        data = cell.receiver.endDatagram (cut);
    }

    if (data)
        cell.receiver.getDispatcher().deliverOnThisThread (*data);
}
} // namespace sensorlib
