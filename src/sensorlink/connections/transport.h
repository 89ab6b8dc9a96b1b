#pragma once

#include "sensorlink/channel.h"
#include "sensorlink/connection_config.h"
#include "sensorlink/io_failure.h"
#include "sensorlink/receiver.h"

#include <atomic>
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
    What a transport's thread is told: a close request, and whether the thread
    is still running (it clears that when it ends, by close or by a lost link).
*/
struct ThreadControl
{
    std::atomic<bool> closeRequested { false };
    std::atomic<bool> running { true };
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

    /** Opens the medium and starts the thread; a thread still running from an earlier open is ended first. */
    virtual std::optional<IoFailure> open() = 0;

    /** Tells the thread to end; does not wait for it. */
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
};

/**
    The state that every kind of transport keeps for its thread: the receiver,
    the current thread's control and write channel. open() of a kind calls
    startThread() with its loop once the medium is open.
*/
class TransportBase : public Transport
{
public:
    TransportBase() : receiver (std::make_shared<ReceiverCell>()) {}
    ~TransportBase() override = default;

    void close() override
    {
        if (control != nullptr)
            control->closeRequested = true;
    }

    std::shared_ptr<ReceiverCell> getReceiver() const override { return receiver; }

    std::optional<WriteSender> getWriteSender() const override
    {
        if (writeChannel == nullptr)
            return std::nullopt;

        return writeChannel;
    }

    bool isOpen() const override { return control != nullptr && control->running; }

protected:
    std::shared_ptr<ReceiverCell> receiver;
    std::shared_ptr<ThreadControl> control;
    std::shared_ptr<WriteChannel> writeChannel;

    /**
        Ends a thread still running from an earlier open and waits (briefly)
        until it has let go of its medium, so that the medium can be opened
        again and no old thread goes on reading it.
    */
    void closePrevious()
    {
        close();

        for (int i = 0; i < 2000 && control != nullptr && control->running; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    /** New control and write channel for a new thread; returns them for the thread to hold. */
    void makeChannels (bool withWriteChannel)
    {
        control = std::make_shared<ThreadControl>();

        if (withWriteChannel)
            writeChannel = std::make_shared<WriteChannel>();
    }
};

/** Feeds one chunk to a receiver under its lock. */
inline void feedReceiver (ReceiverCell& cell, const std::uint8_t* bytes, std::size_t count)
{
    std::lock_guard lock (cell.lock);
    cell.receiver.processBytes (bytes, count);
}
} // namespace sensorlib
