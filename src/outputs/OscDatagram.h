#pragma once

#include "outputs/OscBundle.h"

#include <cstddef>
#include <cstdint>

/**
    What a receiver does with one UDP datagram: decodes it into scratch and
    calls fn (const OscMessage&) with each message it holds, a message that
    fails to decode as an empty one. A bundle's messages follow in wire order
    when bundles are taken, and nothing of it when they are not; other bytes
    give nothing. Once scratch has held messages of the same shape this
    allocates nothing.
*/
template <typename Fn>
void forEachDatagramMessage (const std::uint8_t* data, std::size_t size, OscMessage& scratch, bool takeBundles, Fn&& fn)
{
    if (size == 0)
        return;

    if (data[0] == '/')
    {
        if (scratch.decode (data, size) != OscContent::decoded)
            scratch.clear();

        scratch.timeTag = 0;
        fn (static_cast<const OscMessage&> (scratch));
    }
    else if (data[0] == '#' && takeBundles)
    {
        OscBundle::forEachEncodedMessage (data, size, scratch, fn);
    }
}
