#include "sensorlink/connections/mux_connection.h"

#include <thread>

namespace sensorlib
{
namespace
{
template <typename Fn>
auto withParentDispatcher (TransportCell& parent, Fn fn)
{
    std::lock_guard parentLock (parent.lock);
    auto receiver = parent.transport->getReceiver();
    return fn (receiver->receiver.getDispatcher());
}
} // namespace

std::optional<IoFailure> MuxConnection::open()
{
    replaceThread (true);

    // Registered before open() returns, so that the channel receives from then on.
    const auto id =
        withParentDispatcher (*config.parent,
                              [receiver = receiver, channel = config.channel] (Dispatcher& dispatcher)
                              {
                                  return dispatcher.addMuxCallback (
                                      [receiver, channel] (std::uint8_t itemChannel, std::vector<std::uint8_t> payload)
                                      {
                                          if (itemChannel == channel)
                                              feedReceiver (*receiver, payload.data(), payload.size());
                                      });
                              });

    std::thread (
        [id, parent = config.parent, channel = config.channel, control = control, writes = writeChannel]
        {
            std::vector<std::vector<std::uint8_t>> pending;

            while (! control->closeRequested)
            {
                if (writes->tryReceiveAll (pending))
                {
                    for (auto& bytes : pending)
                    {
                        std::lock_guard parentLock (parent->lock);

                        // Dropped while the parent has nowhere to write (never opened, or a replay).
                        if (auto sender = parent->transport->getWriteSender())
                        {
                            std::vector<std::uint8_t> framed { 0x5E, channel };
                            framed.insert (framed.end(), bytes.begin(), bytes.end());
                            (void) (*sender)->send (std::move (framed));
                        }
                    }
                }

                // Asleep until a buffer is queued or the thread is asked to end.
                control->wakeup.wait (-1);
            }

            // Not waited for: the callback holds only the channel's receiver, and a call of it running now may be
            // closing this very channel from a callback of the child.
            withParentDispatcher (*parent, [id] (Dispatcher& dispatcher) { dispatcher.dropCallback (id); });
            writes->closeReceiving();
            control->finished();
        })
        .detach();

    return std::nullopt;
}
} // namespace sensorlib
