// Fuzz target for the inertial mocap's datagrams: any bytes as the JSON text
// of one UDP datagram. Only a JSON object gives parts, never more than the
// thirteen known keys, each at most once.

#include "devices/other/MocapDatagram.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    MocapDatagram datagram;
    const auto isObject = datagram.parse (reinterpret_cast<const char*> (data), size);

    if (datagram.numParts < 0 || datagram.numParts > MocapDatagram::numKeys || (! isObject && datagram.numParts != 0))
        std::abort();

    unsigned seen = 0;

    for (int i = 0; i < datagram.numParts; ++i)
    {
        const auto bit = 1u << (unsigned) datagram.parts[(std::size_t) i].key;

        if ((seen & bit) != 0)
            std::abort();

        seen |= bit;
    }

    return 0;
}
