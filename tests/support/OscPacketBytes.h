#pragma once

#include "outputs/OscContent.h"

#include <vector>

using Bytes = std::vector<std::uint8_t>;

/** The bytes the packet encodes to. */
inline Bytes encode (const OscContent& packet)
{
    Bytes bytes (packet.getEncodedSize());
    bytes.resize (packet.encode (bytes.data(), bytes.size()));
    return bytes;
}
