#include "devices/ring/FrameReceiver.h"

#include "devices/ring/Cobs.h"

namespace halo
{
FrameReceiver::FrameReceiver (FrameCallback callback) : onFrame (std::move (callback)) {}

void FrameReceiver::receive (std::span<const std::uint8_t> bytes)
{
    if (! ring.append (bytes))
        return;

    for (;;)
    {
        const auto delimiter = ring.find (0);

        if (delimiter == ring.size())
            return;

        ring.copyOut (0, delimiter, frame.data());
        ring.eraseFromStart (delimiter + 1);

        const auto size = cobs::decode ({ frame.data(), delimiter }, frame.data());

        if (size > 0 && onFrame)
            onFrame ({ frame.data(), size });
    }
}
} // namespace halo
