// Fuzz target for the receiver of the sensor connection library: the first
// byte picks a chunk size; the rest goes through one receiver whole and
// through another in chunks of that size. Framing must not depend on how the
// bytes were cut: both count the same bytes, messages and errors. The two
// receivers live across inputs (a dispatcher thread per input would make
// fuzzing slow); a line feed before each input ends whatever line the last
// one left open.

#include "sensorlink/receiver.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    const std::size_t chunk = 1 + data[0] % 64u * 7u;
    ++data;
    --size;

    static sensorlib::Receiver whole;
    static sensorlib::Receiver chunked;
    const std::uint8_t newline = '\n';
    whole.processBytes (&newline, 1);
    chunked.processBytes (&newline, 1);
    const auto a0 = whole.getStatistics();
    const auto b0 = chunked.getStatistics();

    whole.processBytes (data, size);

    for (std::size_t pos = 0; pos < size; pos += chunk)
        chunked.processBytes (data + pos, std::min (chunk, size - pos));

    const auto& a = whole.getStatistics();
    const auto& b = chunked.getStatistics();

    if (a.dataTotal - a0.dataTotal != size || b.dataTotal - b0.dataTotal != size ||
        a.messageTotal - a0.messageTotal != b.messageTotal - b0.messageTotal ||
        a.errorTotal - a0.errorTotal != b.errorTotal - b0.errorTotal)
        std::abort();

    return 0;
}
