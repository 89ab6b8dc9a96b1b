// Fuzz target for the SLIP receiver: the first byte picks the chunk size in
// which the rest arrives, as a serial port hands over what it has read; every
// frame is decoded as OSC, as the serial transport does.

#include "outputs/OscBundle.h"
#include "outputs/SlipDecoder.h"
#include "outputs/SlipEncoder.h"

#include <cstdlib>
#include <vector>

namespace
{
void decodeFrame (const std::uint8_t* frame, std::size_t size)
{
    if (frame[0] == '#')
    {
        const OscBundle bundle (frame, size);
        bundle.forEachMessage ([] (const OscMessage& m) { (void) m.getNumArguments(); });
    }
    else if (frame[0] == '/')
    {
        const OscMessage message (frame, size);
        (void) message.isValid();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    const std::size_t chunk = 1 + data[0] * 17u;
    ++data;
    --size;

    std::vector<std::vector<std::uint8_t>> frames;
    SlipDecoder decoder (
        [&] (const std::uint8_t* frame, std::size_t n)
        {
            if (n == 0)
                std::abort();

            decodeFrame (frame, n);
            frames.emplace_back (frame, frame + n);
        });

    for (std::size_t pos = 0; pos < size; pos += chunk)
        decoder.process (data + pos, std::min (chunk, size - pos));

    // A frame sent again arrives unchanged.
    for (auto& frame : frames)
    {
        const auto encoded = SlipEncoder::encode (frame.data(), frame.size());
        bool same = false;
        SlipDecoder check ([&] (const std::uint8_t* f, std::size_t n)
                           { same = std::vector<std::uint8_t> (f, f + n) == frame; });
        check.process (encoded.data(), encoded.size());

        if (!same)
            std::abort();
    }

    return 0;
}
