// Fuzz target for the glove's inertial-board decoder: bytes as the OSC I/O
// board forwards them from its serial port. Whatever it recognises must hold
// values that its 16-bit fields can carry, and leave the decoder realigned.

#include "devices/gloves/ImuBoardDecoder.h"

#include <cmath>
#include <cstdlib>

namespace
{
class Checker final : public ImuBoardDecoder::Listener
{
public:
    void quaternionReceived (const float* q) override { check (q, 4, 32768.0f / 10000.0f); }

    void sensorDataReceived (const float* v) override
    {
        check (v, 3, 3276.8f);
        check (v + 3, 6, 32.768f);
    }

    int packets = 0;

private:
    void check (const float* values, int n, float limit)
    {
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (values[i]) || std::abs (values[i]) > limit * 1.0001f)
                std::abort();

        ++packets;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    ImuBoardDecoder decoder;
    Checker checker;
    decoder.addListener (&checker);

    for (std::size_t i = 0; i < size; ++i)
    {
        const auto before = checker.packets;
        decoder.processByte (data[i]);

        // A recognised packet resets the decoder to the start of the next one.
        if (checker.packets != before && ! decoder.isAligned())
            std::abort();
    }

    decoder.removeListener (&checker);
    return 0;
}
