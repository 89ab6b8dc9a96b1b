#pragma once

#include "sensorlink/connections/transport.h"
#include "sensorlink/timing.h"

#include <array>
#include <thread>

namespace sensorlib
{
/** What a medium's read gave: bytes, nothing this turn, or a failure after which the loop pauses. */
enum class ReadOutcome
{
    Data,
    Nothing,
    Failed,
    Lost, // the peer has gone for good: the thread ends and the transport counts as closed
};

/**
    The loop that every byte-stream transport thread runs: close check, one
    read of up to 2048 bytes fed to the receiver, then every queued buffer
    written in order. `read` fills the buffer and says what happened; `write`
    sends one buffer. When the thread ends, its write channel refuses further
    buffers and the transport reads as closed.
*/
template <typename Read, typename Write>
void runTransportLoop (const std::shared_ptr<ThreadControl>& control, const std::shared_ptr<ReceiverCell>& receiver,
                       const std::shared_ptr<WriteChannel>& writes, Read read, Write write)
{
    std::array<std::uint8_t, 2048> buffer;
    std::vector<std::vector<std::uint8_t>> pending;
    const auto errorPause = getTiming().readErrorPause;

    while (! control->closeRequested)
    {
        std::size_t count = 0;
        const auto outcome = read (buffer.data(), buffer.size(), count);

        if (outcome == ReadOutcome::Data && count > 0)
            feedReceiver (*receiver, buffer.data(), count);
        else if (outcome == ReadOutcome::Failed)
            std::this_thread::sleep_for (errorPause);
        else if (outcome == ReadOutcome::Lost)
            break;

        if (writes != nullptr && writes->tryReceiveAll (pending))
            for (auto& bytes : pending)
                write (bytes);
    }

    if (writes != nullptr)
        writes->closeReceiving();

    control->running = false;
}
} // namespace sensorlib
