#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** Frames bytes for a serial line with SLIP (RFC 1055): END and ESC escaped, one END after the frame. */
class SlipEncoder
{
public:
    static std::vector<std::uint8_t> encode (const void* data, std::size_t size);
};
