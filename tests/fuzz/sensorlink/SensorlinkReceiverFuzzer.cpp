// Fuzz target for the receiver of the sensor connection library: the first
// byte picks a chunk size; the rest goes through one receiver whole and
// through another in chunks of that size. Framing must not depend on how the
// bytes were cut: both count the same bytes, messages and errors. A third
// receiver takes each chunk as a datagram, whose end ends its line; with the
// first byte's bit 6 set, every other datagram is taken as cut short. It
// must count what a stream counts with a line feed after each datagram's
// last line, where a cut datagram's last line is lost as one error. The
// receivers live across inputs (a dispatcher thread per input would make
// fuzzing slow); a line feed before each input ends whatever line the last
// one left open.

#include "sensorlink/receiver.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
struct Counts
{
    std::uint64_t data, messages, errors;
};

Counts countsOf (const sensorlib::Receiver& r)
{
    const auto s = r.getStatistics();
    return { s.dataTotal, s.messageTotal, s.errorTotal };
}

Counts since (const Counts& before, const sensorlib::Receiver& r)
{
    const auto now = countsOf (r);
    return { now.data - before.data, now.messages - before.messages, now.errors - before.errors };
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    const std::size_t chunk = 1 + data[0] % 64u * 7u;
    const bool cutEveryOther = (data[0] & 0x40) != 0;
    ++data;
    --size;

    static sensorlib::Receiver whole;
    static sensorlib::Receiver chunked;
    static sensorlib::Receiver datagrams;
    static sensorlib::Receiver framed; // the datagrams' bytes as a stream, each ended as its datagram ends
    const std::uint8_t newline = '\n';
    whole.processBytes (&newline, 1);
    chunked.processBytes (&newline, 1);
    const auto a0 = countsOf (whole);
    const auto b0 = countsOf (chunked);
    const auto d0 = countsOf (datagrams);
    const auto f0 = countsOf (framed);

    whole.processBytes (data, size);
    std::uint64_t cuts = 0;
    std::uint64_t framedBytes = 0;

    for (std::size_t pos = 0, index = 0; pos < size; pos += chunk, ++index)
    {
        const auto n = std::min (chunk, size - pos);
        const bool cut = cutEveryOther && index % 2 == 1;
        chunked.processBytes (data + pos, n);
        datagrams.processBytes (data + pos, n);
        (void) datagrams.endDatagram (cut);

        // Up to the last line feed, then the line feed that the datagram's end stands for.
        const auto* last = static_cast<const std::uint8_t*> (memrchr (data + pos, '\n', n));
        const auto complete = last != nullptr ? (std::size_t) (last - (data + pos)) + 1 : 0;
        framed.processBytes (data + pos, cut ? complete : n);
        framedBytes += cut ? complete : n;

        if (cut)
        {
            ++cuts;
        }
        else if (complete < n)
        {
            framed.processBytes (&newline, 1);
            ++framedBytes;
        }
    }

    const auto a = since (a0, whole);
    const auto b = since (b0, chunked);
    const auto d = since (d0, datagrams);
    const auto f = since (f0, framed);

    if (a.data != size || b.data != size || a.messages != b.messages || a.errors != b.errors)
        std::abort();

    if (d.data != size || f.data != framedBytes || d.messages != f.messages || d.errors != f.errors + cuts)
        std::abort();

    return 0;
}
