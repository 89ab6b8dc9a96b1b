#include "devices/ring/FrameReceiver.h"

#include "devices/ring/Cobs.h"

#include <algorithm>

namespace halo
{
FrameReceiver::FrameReceiver (FrameCallback callback) : onFrame (std::move (callback)) {}

void FrameReceiver::receive (std::span<const std::uint8_t> bytes)
{
    if (! ring.append (bytes))
    {
        // Dropped bytes holding a delimiter held the end of the frame waiting: that
        // frame can never come whole, and kept, it would fill the ring until nothing
        // fits. It goes too, and reading starts again after the last delimiter dropped.
        const auto last = std::find (bytes.rbegin(), bytes.rend(), std::uint8_t { 0 });

        if (last != bytes.rend())
        {
            ring.clear();
            ring.append (bytes.last ((std::size_t) (last - bytes.rbegin())));
        }

        return;
    }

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
