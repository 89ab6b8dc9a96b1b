#pragma once

#include "sensorlink/connections/transport.h"
#include "sensorlink/thread_priority.h"
#include "sensorlink/timing.h"

#include <array>
#include <memory>
#include <system_error>
#include <thread>

namespace sensorlib
{
/** What a medium's read gave: bytes, nothing this turn, or a failure after which the loop pauses. */
enum class ReadOutcome
{
    Data,
    Datagram,    // one whole datagram, whose end ends its line
    CutDatagram, // the start of a datagram longer than the buffer; the rest is lost
    Nothing,
    Failed,
    Lost, // the peer has gone for good: the thread ends and the transport counts as closed
};

/**
    What a write that must wait for its medium to take more may do meanwhile:
    feed what arrives to the receiver (in the thread's read buffer), and see
    that the thread is asked to end.
*/
struct WhileWriting
{
    ReceiverCell& receiver;
    const ThreadControl& control;
    std::uint8_t* buffer;
    std::size_t size;

    void feed (std::size_t count) const { feedReceiver (receiver, buffer, count); }
    bool closeRequested() const noexcept { return control.closeRequested.load(); }
};

/**
    The loop that every byte-stream transport thread runs: close check, one
    read of up to 2048 bytes fed to the receiver, then every queued buffer
    written in order. `read` (medium, buffer, size, count, wakeup) fills the
    buffer and says what happened; a medium that can be waited on sleeps in
    wakeup.wait() until it has data or the thread is woken for a write or a
    close. `write` (medium, bytes, whileWriting) sends one buffer. When the loop
    ends, the write channel refuses further buffers, the medium is closed, and
    only then does the thread report that it has ended.
*/
template <typename Medium, typename Read, typename Write>
void runTransportLoop (const std::shared_ptr<ThreadControl>& control, const std::shared_ptr<ReceiverCell>& receiver,
                       const std::shared_ptr<WriteChannel>& writes, std::unique_ptr<Medium> medium, Read read,
                       Write write)
{
    control->threadId.store (std::this_thread::get_id());

    if (const auto priority = receiver->receiveThreadPriority.load(); priority > 0)
        (void) requestRealtimeScheduling (priority); // refused: the thread goes on at ordinary priority

    {
        std::array<std::uint8_t, 2048> buffer;
        std::vector<std::vector<std::uint8_t>> pending;
        const auto errorPause = getTiming().readErrorPause;
        const WhileWriting whileWriting { *receiver, *control, buffer.data(), buffer.size() };

        while (! control->closeRequested)
        {
            std::size_t count = 0;
            const auto outcome = read (*medium, buffer.data(), buffer.size(), count, control->wakeup);

            const bool datagram = outcome == ReadOutcome::Datagram || outcome == ReadOutcome::CutDatagram;

            if ((outcome == ReadOutcome::Data || datagram) && count > 0)
                feedReceiver (*receiver, buffer.data(), count);

            if (datagram)
                endDatagram (*receiver, outcome == ReadOutcome::CutDatagram);

            if (outcome == ReadOutcome::Failed)
                std::this_thread::sleep_for (errorPause);
            else if (outcome == ReadOutcome::Lost)
                break;

            if (writes != nullptr && writes->tryReceiveAll (pending))
                for (auto& bytes : pending)
                    write (*medium, bytes, whileWriting);
        }

        if (writes != nullptr)
            writes->closeReceiving();
    }

    medium.reset();
    control->finished();
}

template <typename Medium, typename Read, typename Write>
std::optional<IoFailure> TransportBase::startThread (std::unique_ptr<Medium> medium, bool withWriteChannel, Read read,
                                                     Write write)
{
    replaceThread (withWriteChannel);

    try
    {
        std::thread ([control = control, receiver = receiver, writes = writeChannel, medium = std::move (medium), read,
                      write]() mutable
                     { runTransportLoop (control, receiver, writes, std::move (medium), read, write); })
            .detach();
    }
    catch (const std::system_error&)
    {
        control->finished();
        return IoFailure { IoFailureKind::Other, std::nullopt };
    }

    return std::nullopt;
}
} // namespace sensorlib
