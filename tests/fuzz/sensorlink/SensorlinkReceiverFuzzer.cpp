// Fuzz target for the receiver of the sensor connection library: the first
// byte picks a chunk size; the rest goes through one receiver whole and
// through another in chunks of that size. Framing must not depend on how the
// bytes were cut: both count the same bytes, messages and errors.

#include "receiver.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    const std::size_t chunk = 1 + data[0] % 64u * 7u;
    ++data;
    --size;

    sensorlib::Receiver whole;
    sensorlib::Receiver chunked;
    whole.processBytes (data, size);

    for (std::size_t pos = 0; pos < size; pos += chunk)
        chunked.processBytes (data + pos, std::min (chunk, size - pos));

    const auto& a = whole.getStatistics();
    const auto& b = chunked.getStatistics();

    if (a.dataTotal != size || a.dataTotal != b.dataTotal || a.messageTotal != b.messageTotal ||
        a.errorTotal != b.errorTotal)
        std::abort();

    return 0;
}
